// Writer of survey data files in the reader's format, with the stamp on header line 3.
#pragma once

#include "model/CaveModel.h"
#include "model/ReadingUnits.h"
#include "model/TextClock.h"

#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr const char* kProgramVersion = "4.023";

struct TWriteResult {
    bool Ok = false;
    std::string Reason;  // why the write failed (the old file is untouched)
    std::string Message; // on success: "N lines saved in: FILE ! "
};

// A shot the file cannot hold: its line would read back as something else or not at all.
struct TUnwritableShot : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's whole text as WriteSurveyFile would store it. Updates cave.SurveyInfo
// (the stamp of an earlier write is dropped from it). Throws TUnwritableShot rather than write a
// reading that is not finite in the file's units or a from-station that starts another line.
std::string SurveyFileText(TKviste& cave, const std::string& headerLine2, const TextClock& clock);

// Whether a from-station name can start a shot's line: one whose first character makes the line
// a comment, an instrument, a scan or a photo list is refused with the reason.
bool FromNameWritable(std::string_view name, std::string& reason);
// Whether the reading v is written as a finite number that reads back finite with instrument ins;
// asRead then receives the value read back (v itself unless the instrument's conversion cannot
// carry v exactly).
bool ReadingWritable(TReadingKind kind, const TInstrument& ins, double v, double* asRead = nullptr);

// Writes the cave to fileName atomically: an old file is replaced only once the new one is
// complete.
TWriteResult WriteSurveyFile(const std::string& fileName, TKviste& cave,
                             const std::string& headerLine2, const TextClock& clock);
