// Station names between the model's four bytes and the longer names of other survey programs.
#pragma once

#include "model/Str4.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The name written for a model station when no map gives one: trailing blanks dropped, every
// byte outside A-Z, a-z and 0-9 written as "_" and two upper-case hex digits ("A 1" -> "A_201",
// "A_1" -> "A_5F1"). An empty name is "_20". The result is at most 12 characters, valid as a
// station name in both interchange formats, and different names give different results.
std::string EscapedStationName(const str4& name);

// Which original names an export may write as they are.
enum class TNameSyntax {
    Survex,  // dot-separated parts of letters, digits, "_" and "-"
    Compass, // 1 to 12 printable characters without blanks
};
bool IsValidOriginalName(std::string_view name, TNameSyntax syntax);

// Four-character model name <-> original name, one to one.
class TStationNameMap {
public:
    bool Empty() const { return originals_.empty(); }
    std::size_t Size() const { return names_.size(); }
    // False when either side is already taken by another pair.
    bool Add(const str4& name, const std::string& original);
    // The original name of a model name (compared padded to four bytes), or nullptr.
    const std::string* OriginalOf(const str4& name) const;
    const std::vector<str4>& Names() const { return names_; }
    const std::vector<std::string>& Originals() const { return originals_; }

    // The map file: one line per station, the four-character name, a tab, the original name.
    std::string FileText() const;
    // False with the 1-based line and what is wrong; the map is left empty then.
    bool Parse(std::string_view text, std::int64_t& badLine, std::string& reason);

private:
    std::vector<str4> names_;
    std::vector<std::string> originals_;
    std::unordered_map<std::uint64_t, std::size_t> byName_;
    std::unordered_map<std::string, std::size_t> byOriginal_;
};

// The map file beside a data file: "CAVE.grt" -> "CAVE.map.tsv".
std::string NameMapPath(const std::string& dataFile);
// Reads the map beside dataFile into map (left empty when there is none). False, with what is
// wrong, when a map is there but cannot be used.
bool LoadNameMapBeside(const std::string& dataFile, TStationNameMap& map, std::string& problem);

// Gives every original name of an imported file its model name, by one rule:
//  1. the short form of a name is its last dot-separated part (Compass names are whole);
//  2. a short form of 1 to 4 bytes that no other station shares is the model name, filled to
//     four bytes with blanks;
//  3. every other station, in order of first appearance, takes the next free code of four
//     characters from "0000", "0001", ... "zzzz" (digits, then A-Z, then a-z), skipping codes
//     that rule 2 gave.
// False when there are more stations than codes.
bool AssignModelNames(const std::vector<std::string>& originals, bool dotted,
                      std::vector<str4>& names, TStationNameMap& map);
