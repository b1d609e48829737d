// Station name rules: escaping for export, model names for import, the map file.
#include "model/StationNameMap.h"
#include "support/TestSupport.h"

#include <set>

TEST(StationNameMap, EscapingIsValidAndOneToOne) {
    // Trailing spaces are dropped; a space, an underscore or any byte not allowed in a name
    // becomes an underscore followed by its two hexadecimal digits, as " " gives "_201" after "A".
    // Since the underscore itself is escaped, no escaped name can equal an unescaped one.
    EXPECT_EQ(EscapedStationName(str4("A1  ")), "A1");
    EXPECT_EQ(EscapedStationName(str4("A 1")), "A_201");
    EXPECT_EQ(EscapedStationName(str4("A_1")), "A_5F1");
    EXPECT_EQ(EscapedStationName(str4("\xD8ST")), "_D8ST");
    // An all-blank name still yields a name: a single escaped space.
    EXPECT_EQ(EscapedStationName(str4("    ")), "_20");
    EXPECT_EQ(EscapedStationName(str4("....")), "_2E_2E_2E_2E");
    // Every pair of bytes in a two-byte name: distinct names, valid in both formats.
    std::set<std::string> seen;
    // Byte 0 is skipped as a first character; the second byte steps by 7 through the whole range.
    for (int a = 1; a < 256; ++a)
        for (int b = 0; b < 256; b += 7) {
            const char text[2] = {static_cast<char>(a), static_cast<char>(b)};
            std::string_view v(text, 2);
            while (!v.empty() && v.back() == ' ')
                v.remove_suffix(1);
            const std::string e = EscapedStationName(str4(v));
            ASSERT_TRUE(IsValidOriginalName(e, TNameSyntax::Survex)) << e;
            ASSERT_TRUE(IsValidOriginalName(e, TNameSyntax::Compass)) << e;
            ASSERT_TRUE(seen.insert(e).second) << e;
        }
}

TEST(StationNameMap, ImportRuleKeepsShortUniqueNamesAndNumbersTheRest) {
    const std::vector<std::string> originals = {"cave.1",    "cave.entrance", "other.1",
                                                "deep.0001", "x.0000",        "top"};
    std::vector<str4> names;
    TStationNameMap map;
    // With true a dot separates parts and only the last part is a candidate; the false call below
    // keeps dots in the name.
    ASSERT_TRUE(AssignModelNames(originals, true, names, map));
    // "1" is shared, "entrance" is long: numbered in order, skipping the taken "0000"/"0001".
    EXPECT_EQ(names[0], str4("0002"));
    EXPECT_EQ(names[1], str4("0003"));
    EXPECT_EQ(names[2], str4("0004"));
    EXPECT_EQ(names[3], str4("0001"));
    EXPECT_EQ(names[4], str4("0000"));
    // Short unique names are padded to four characters.
    EXPECT_EQ(names[5], str4("top "));
    // Compass names are whole: dots are part of them.
    ASSERT_TRUE(AssignModelNames({"A.1", "B.1"}, false, names, map));
    EXPECT_EQ(names[0], str4("A.1 "));
    EXPECT_EQ(names[1], str4("B.1 "));
}

TEST(StationNameMap, FileRoundTripAndBrokenLines) {
    TStationNameMap map;
    ASSERT_TRUE(map.Add(str4("a"), "cave.a"));
    ASSERT_TRUE(map.Add(str4("0000"), "cave.long_name"));
    EXPECT_FALSE(map.Add(str4("a   "), "other")); // the same four-character name
    EXPECT_FALSE(map.Add(str4("b"), "cave.a"));   // the same original
    const std::string text = map.FileText();
    // Each entry is written in the order added: the padded four-character name, a tab, the
    // original, CRLF.
    EXPECT_EQ(text, "a   \tcave.a\r\n0000\tcave.long_name\r\n");
    TStationNameMap back;
    std::int64_t line = 0;
    std::string reason;
    ASSERT_TRUE(back.Parse(text, line, reason)) << reason;
    ASSERT_NE(back.OriginalOf(str4("a")), nullptr);
    EXPECT_EQ(*back.OriginalOf(str4("a")), "cave.a");

    // A line without a tab, a name longer than four characters, an empty original and a repeated
    // name each fail the whole parse and leave the map empty, even after good lines.
    for (const char* bad : {"a\tx\r\nnotab\r\n", "abcde\tx\r\n", "a\t\r\n", "a\tx\r\na\ty\r\n"}) {
        TStationNameMap m;
        EXPECT_FALSE(m.Parse(bad, line, reason)) << bad;
        EXPECT_TRUE(m.Empty());
    }
    // The map file sits beside the survey, with ".map.tsv" in place of the survey's extension.
    EXPECT_EQ(NameMapPath("dir/cave.grt"), "dir/cave.map.tsv");
}
