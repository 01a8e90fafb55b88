// One DICOM file to one XML report: the step the document's open and tarvex-convert share.
#pragma once

#include <functional>
#include <string>

namespace tarvex::app {

struct ConversionOutcome {
    bool ok = false;
    // On failure the viewer's message: "Read Dicom SR File error - <status text>" or
    // "cannot convert elemlist to xml file - <the converter's messages>".
    std::string message;
    bool stopped = false;  // proceed said no: nothing was written
};

// Reads dicomPath with the toolkit and saves the XML document at xmlPath. A file already at
// xmlPath is removed first, so a failed save never leaves an older report standing in for
// this one: the outcome is a failure unless a fresh file was saved. Needs a registered
// lookup callback (see app_session.h).
// proceed, when given, is asked between reading and converting; false stops there.
[[nodiscard]] ConversionOutcome convertToXml(const std::string& dicomPath,
                                             const std::string& xmlPath,
                                             const std::function<bool()>& proceed = {});

}  // namespace tarvex::app
