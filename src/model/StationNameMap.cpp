// Station names between the model's four bytes and the longer names of other survey programs.
#include "model/StationNameMap.h"

#include "model/FileIO.h"
#include "model/TextLines.h"

#include <unordered_set>

namespace {

// ASCII letters and digits only, whatever the locale.
bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The string is cut or blank-filled to exactly four bytes, the form in which names are keyed, so
// "A1" and "A1  " are the same station.
std::string Padded(std::string_view s) {
    std::string p(s);
    p.resize(4, ' ');
    return p;
}

} // namespace

std::string EscapedStationName(const str4& name) {
    std::string_view v = name.view();
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    if (v.empty())
        return "_20";
    // Because "_" itself is escaped as _5F, every "_" in the output starts an escape, and the
    // results stay distinct. Four bytes of up to three characters each give at most 12.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlnum(c)) {
            out.push_back(ch);
        } else {
            out.push_back('_');
            // The high nibble comes first, so a blank (0x20) gives "_20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool IsValidOriginalName(std::string_view name, TNameSyntax syntax) {
    if (name.empty())
        return false;
    // For Compass, the name must have at most 12 bytes, each from 0x21 to 0x7E.
    if (syntax == TNameSyntax::Compass) {
        if (name.size() > 12)
            return false;
        for (char ch : name) {
            const auto c = static_cast<unsigned char>(ch);
            if (c <= ' ' || c >= 127)
                return false;
        }
        return true;
    }
    // Survex names are dot-separated parts, each of them non-empty. Since partEmpty starts true,
    // ".a", "a..b" and "a." fail while "a.b-1" passes.
    bool partEmpty = true;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '.') {
            if (partEmpty)
                return false;
            partEmpty = true;
        } else if (IsAlnum(c) || c == '_' || c == '-') {
            partEmpty = false;
        } else {
            return false;
        }
    }
    return !partEmpty;
}

// Both sides are looked up before anything is inserted, so a failed Add changes nothing. The two
// hash maps give the pair's index in the parallel vectors names_ and originals_.
bool TStationNameMap::Add(const str4& name, const std::string& original) {
    const str4 key(Padded(name.view()));
    if (byName_.count(key.Key()) != 0 || byOriginal_.count(original) != 0)
        return false;
    byName_.emplace(key.Key(), names_.size());
    byOriginal_.emplace(original, names_.size());
    names_.push_back(key);
    originals_.push_back(original);
    return true;
}

// The pointer points into originals_ and stays valid only until the map is next changed or
// reassigned.
const std::string* TStationNameMap::OriginalOf(const str4& name) const {
    if (names_.empty())
        return nullptr;
    const str4 key(Padded(name.view()));
    const auto it = byName_.find(key.Key());
    return it == byName_.end() ? nullptr : &originals_[it->second];
}

// Names are stored padded, so the first field is always four bytes, trailing blanks included.
std::string TStationNameMap::FileText() const {
    std::string out;
    out.reserve(names_.size() * 24);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        out.append(names_[i].view());
        out.push_back('\t');
        out.append(originals_[i]);
        out.append("\r\n");
    }
    return out;
}

// Clearing first keeps pairs from an earlier map out of the new one.
bool TStationNameMap::Parse(std::string_view text, std::int64_t& badLine, std::string& reason) {
    *this = TStationNameMap{};
    TLineCursor cursor(text);
    std::string_view line;
    while (cursor.Next(line)) {
        if (line.empty())
            continue;
        const std::size_t tab = line.find('\t');
        // Only the first tab splits the line. A name of 1 to 3 bytes is padded by Add, so "AB" and
        // "AB  " on two lines count as a duplicate.
        const std::string_view name = line.substr(0, tab);
        const std::string_view original =
            tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
        const char* problem = nullptr;
        if (tab == std::string_view::npos)
            problem = "a line needs a four-character name, a tab and the original name";
        else if (name.empty() || name.size() > 4)
            problem = "the model name must have 1 to 4 characters";
        else if (original.empty() || original.find('\t') != std::string_view::npos)
            problem = "the original name must be one field after the tab";
        else if (!Add(str4(name), std::string(original)))
            problem = "a name appears twice";
        // One bad line discards every pair read so far, so a caller never gets a partial map.
        if (problem != nullptr) {
            badLine = cursor.Number();
            reason = problem;
            *this = TStationNameMap{};
            return false;
        }
    }
    return true;
}

std::string NameMapPath(const std::string& dataFile) {
    return ChangeExtension(dataFile, ".map.tsv");
}

// A missing file is not an error and gives true with an empty map. The map is also empty on
// failure, and problem names the file, the line when Parse found it, and the reason.
bool LoadNameMapBeside(const std::string& dataFile, TStationNameMap& map, std::string& problem) {
    map = TStationNameMap{};
    const std::string path = NameMapPath(dataFile);
    if (!FileExists(path))
        return true;
    std::string text, reason;
    std::int64_t line = 0;
    if (ReadWholeFile(path, text, reason) && map.Parse(text, line, reason))
        return true;
    problem = "The station name map " + path;
    if (line > 0)
        problem += " line " + std::to_string(line);
    problem += " was not used: " + reason;
    return false;
}

bool AssignModelNames(const std::vector<std::string>& originals, bool dotted,
                      std::vector<str4>& names, TStationNameMap& map) {
    names.assign(originals.size(), str4{});
    map = TStationNameMap{};
    auto shortForm = [&](const std::string& s) -> std::string_view {
        std::string_view v(s);
        if (dotted) {
            const std::size_t dot = v.rfind('.');
            if (dot != std::string_view::npos)
                v.remove_prefix(dot + 1);
        }
        return v;
    };
    // The keys are views into the caller's strings, and the counts decide which short forms are
    // unique.
    std::unordered_map<std::string_view, std::int32_t> uses;
    uses.reserve(originals.size());
    for (const std::string& s : originals)
        ++uses[shortForm(s)];
    std::unordered_set<std::uint64_t> taken;
    std::vector<bool> direct(originals.size(), false);
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const std::string_view sf = shortForm(originals[i]);
        // In dotted mode, "A.B.12" and "C.12" share "12", so both of them get codes.
        if (!sf.empty() && sf.size() <= 4 && uses[sf] == 1) {
            names[i] = str4(Padded(sf));
            taken.insert(names[i].Key());
            direct[i] = true;
        }
    }
    // Codes count in base 62 with four digits, which gives 62^4 = 14,776,336 codes; code 63 = 1*62
    // + 1 is written "0011".
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::uint32_t kBase = 62;
    constexpr std::uint32_t kCodes = kBase * kBase * kBase * kBase;
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < originals.size(); ++i) {
        if (!direct[i]) {
            str4 code;
            do {
                if (next >= kCodes)
                    return false;
                char text[4];
                std::uint32_t n = next++;
                for (int k = 3; k >= 0; --k, n /= kBase)
                    text[k] = kDigits[n % kBase];
                code = str4(std::string_view(text, 4));
            } while (taken.count(code.Key()) != 0);
            names[i] = code;
        }
        // Stations enter the map in input order, whether they are direct or coded.
        map.Add(names[i], originals[i]);
    }
    return true;
}
