// One DICOM file to one XML report: the step the document's open and tarvex-convert share.
#pragma once

#include <string>

namespace tarvex::app {

struct ConversionOutcome {
    bool ok = false;
    // On failure the viewer's message: "Read Dicom SR File error - <status text>: <what the
    // reader found, and where>" or "cannot convert elemlist to xml file - <the converter's
    // messages>".
    std::string message;
};

// Reads dicomPath with the toolkit and saves the XML document at xmlPath. A file already at
// xmlPath is removed first, so a failed save never leaves an older report standing in for
// this one: the outcome is a failure unless a fresh file was saved. Needs a registered
// lookup callback (see app_session.h).
[[nodiscard]] ConversionOutcome convertToXml(const std::string& dicomPath,
                                             const std::string& xmlPath);

}  // namespace tarvex::app
