// Compass survey data (".dat"): the writer of one survey and the reader behind the import.
#pragma once

#include "model/CaveModel.h"
#include "model/SurvexExport.h"

#include <string>
#include <vector>

// The file's text: one survey with the format's header, lengths in feet, angles in degrees,
// passage dimensions at the to-station, comments after each shot. stamp is "dd.mm.yyyy ..."
// and gives the survey date.
std::string CompassText(const TKviste& cave, const TInterchangeOptions& options,
                        const std::string& stamp, std::vector<std::string>& notices);
TExportResult WriteCompassFile(const std::string& fileName, const TKviste& cave,
                               const TInterchangeOptions& options, const std::string& stamp);
