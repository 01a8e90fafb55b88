#include "report_frames_export.h"

#include "reportimages/annotate.h"
#include "reportimages/png_file.h"

namespace tarvex::cli {

std::string uidFileNamePart(const std::string& uid) {
    std::string part = uid.empty() ? std::string("_") : uid;
    for (char& ch : part) {
        if ((ch < '0' || ch > '9') && ch != '.') {
            ch = '_';
        }
    }
    // "." and ".." are digits and dots too: never a name of their own ("_" and "_.").
    if (part.find_first_not_of('.') == std::string::npos) {
        part.front() = '_';
    }
    return part;
}

PngOutcome exportReportFrames(const reportimages::ReportPictures& pictures,
                              const std::string& outputStem) {
    const reportimages::ReportFrames report = pictures.referencedFrames();
    std::string problems;
    // Built with appends only: g++ 12 at -O3 flags "literal + string" with a false -Wrestrict.
    auto note = [&problems](const std::string& line) {
        if (!problems.empty()) {
            problems += "; ";
        }
        problems += line;
    };
    for (const std::string& problem : report.problems) {
        note(problem);
    }
    for (const reportimages::FramePicture& wanted : report.frames) {
        std::string name = outputStem;
        name += '.';
        name += uidFileNamePart(wanted.sopInstanceUid);
        if (wanted.frames > 1) {
            name += '.';
            name += std::to_string(wanted.frame + 1);
        }
        name += ".png";
        const reportimages::FrameSource::Result decoded =
            pictures.frames().frame(wanted.file, wanted.frame);
        if (!decoded.frame) {
            std::string line = "image ";
            line += wanted.sopInstanceUid;
            line += ": ";
            line += decoded.error;
            note(line);
            continue;
        }
        imaging::DisplayFrame drawn = reportimages::toRgb(*decoded.frame);
        for (const reportimages::Drawing& drawing : wanted.drawings) {
            reportimages::drawShape(drawn, drawing.shape, reportimages::kGraphicColour);
        }
        std::string error;
        if (!reportimages::writePngFile(name, drawn, error)) {
            note(error);
        }
    }
    if (report.frames.empty() && problems.empty()) {
        note("the report refers to no image");
    }
    return {problems.empty(), problems};
}

}  // namespace tarvex::cli
