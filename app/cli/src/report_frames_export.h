// The frames a report refers to, as PNG files with the report's graphics drawn on them.
#pragma once

#include <string>

#include "png_export.h"
#include "reportimages/report_pictures.h"

namespace tarvex::cli {

// Writes OUTPUTSTEM.SOPINSTANCEUID.png for each referenced frame found (for a frame of a
// multi-frame image OUTPUTSTEM.SOPINSTANCEUID.FRAME.png, FRAME 1-based), full size, every
// graphic of the report that refers to the frame drawn on it. A UID is a file name part only
// when it is digits and dots; any other character becomes '_', so no name from the report
// leaves the output folder. References that give no picture fail the file, one line each.
[[nodiscard]] PngOutcome exportReportFrames(const reportimages::ReportPictures& pictures,
                                            const std::string& outputStem);

// The file name part a UID gives (see above).
[[nodiscard]] std::string uidFileNamePart(const std::string& uid);

}  // namespace tarvex::cli
