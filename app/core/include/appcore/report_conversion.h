// One DICOM file to one XML report: the step the document's open and tarvex-convert share.
#pragma once

#include <functional>
#include <string>

namespace tarvex::app {

struct ConversionOutcome {
    bool ok = false;
    // The file ends early: the report was saved from what was read, and its XML is marked so
    // that the rendered page carries the band that says it is incomplete.
    bool incomplete = false;
    // On failure the viewer's message: "Read Dicom SR File error - <status text>: <what the
    // reader found, and where>" or "cannot convert elemlist to xml file - <the converter's
    // messages>". For an incomplete file, the same first form ("DICOM file incomplete: ...").
    std::string message;
    bool stopped = false;  // proceed said no: nothing was written
};

// Reads dicomPath with the toolkit and saves the XML document at xmlPath. A file already at
// xmlPath is removed first, so a failed save never leaves an older report standing in for
// this one: the outcome is a failure unless a fresh file was saved. A file that ends early is
// converted as far as it was read (ok and incomplete). Needs a registered lookup callback (see
// app_session.h).
// proceed, when given, is asked between reading and converting; false stops there.
[[nodiscard]] ConversionOutcome convertToXml(const std::string& dicomPath,
                                             const std::string& xmlPath,
                                             const std::function<bool()>& proceed = {});

}  // namespace tarvex::app
