// What a user relies on for each reader and writer beside the survey round trip, checked on one
// input. The libFuzzer targets and the seed test share these; each returns an empty text when
// everything held, else what went wrong.
#pragma once

#include <string>
#include <string_view>

// The attribute file: a file read, saved, read again and saved again gives the same text twice.
std::string CheckAttributeFile(std::string_view input, const std::string& workDir);
// The clip polygon file, also after the polygon editing operations: the same, and nothing
// written is not finite.
std::string CheckClipPolygon(std::string_view input, const std::string& workDir);
// A survey through the plotter export in a view and with switches taken from the input: every
// line of every file is a command the writer makes.
std::string CheckPlotterChain(std::string_view input, const std::string& workDir);
// A survey through the least-squares adjustment: the report holds no "nan", and the adjusted
// survey still saves and reads back the same.
std::string CheckAdjustment(std::string_view input, const std::string& workDir);
// A survey's scans through the profile conversions: polygon and back, undo, the data-file
// block; everything saved reads back.
std::string CheckProfile(std::string_view input, const std::string& workDir);
// Lines typed into the text editor and cells into the grid: whatever the editors write reads
// back as the shot that was typed, and the survey saves the same twice.
std::string CheckEditors(std::string_view input, const std::string& workDir);
