// Runs Survex's cavern on a file and reads back its station positions (tests skip without it).
#pragma once

#include "model/FileIO.h"
#include "model/Geometry.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

inline bool HaveCavern() {
    return std::system("command -v cavern >/dev/null 2>&1 && command -v dump3d >/dev/null 2>&1") ==
           0;
}

struct TCavernRun {
    bool Ok = false;
    std::string Output;                 // cavern's messages
    std::map<std::string, TVec3> Nodes; // named stations, metres (the file holds centimetres)
    bool Clean() const {
        return Ok && Output.find("warning") == std::string::npos &&
               Output.find("error") == std::string::npos;
    }
};

// Station positions as dump3d prints them: "NODE x y z [name] ...".
inline std::map<std::string, TVec3> ReadDumpNodes(const std::string& dump) {
    std::map<std::string, TVec3> nodes;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("NODE ", 0) != 0)
            continue;
        std::istringstream f(line.substr(5));
        TVec3 p;
        std::string name;
        f >> p.X >> p.Y >> p.Z >> name;
        if (name.size() > 2)
            nodes[name.substr(1, name.size() - 2)] = p;
    }
    return nodes;
}

// cavern on file (".svx" or ".dat"), its output in dir.
inline TCavernRun RunCavern(const std::string& file, const std::string& dir) {
    TCavernRun run;
    const std::string messages = JoinPath(dir, "cavern.txt");
    const std::string dump = JoinPath(dir, "dump.txt");
    const std::string threeD = JoinPath(dir, "out.3d");
    const std::string command = "cavern --quiet --no-auxiliary-files --output='" + threeD + "' '" +
                                file + "' >'" + messages + "' 2>&1 && dump3d '" + threeD + "' >'" +
                                dump + "' 2>/dev/null";
    run.Ok = std::system(command.c_str()) == 0;
    std::string reason, text;
    ReadWholeFile(messages, run.Output, reason);
    if (!run.Ok || !ReadWholeFile(dump, text, reason))
        return run;
    run.Nodes = ReadDumpNodes(text);
    return run;
}

inline double Distance(const TVec3& a, const TVec3& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                     (a.Z - b.Z) * (a.Z - b.Z));
}
