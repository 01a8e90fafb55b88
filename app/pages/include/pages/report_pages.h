// The HTML page of a DICOM report, made from its element list in memory: the converter builds
// the XML report and the stylesheet transforms it, without writing the XML to disk and reading
// it back.
//
// A large report is made in parts when its stylesheet knows how (the report stylesheet's
// report-part parameter): first the frame, everything around the root's content items, then
// runs of those items, transformed on several threads while the next runs are built, and
// joined in order (page_assembly.h: the items, and each run's share of sections made from all
// items, such as a table above them). Memory then holds a few runs at a time, not the whole
// report, and the first piece of the page is out long before the last. The page is byte for
// byte the one the whole report gives. A stylesheet that does not cut the report (the frame
// comes back without its "report-items" comment) gets the whole report instead.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dcm/dcm_api.h"
#include "render/xslt_render.h"

namespace tarvex::pages {

struct PageRequest {
    std::string stylesheetPath;
    render::StylesheetParams params;  // given to every transform
    render::RenderLimits limits;      // for each transform
    // Also write the XML report here, as DCMXMLConv_ListToFile writes it; empty: no file.
    std::string xmlPath;
    // Transforms running at once; 0: one per core this process may use.
    int workers = 0;
    // Reports with fewer content items (at every level) are transformed whole.
    std::size_t partsFrom = 3000;
    // Content items the first run and each later run hold at least: a small first run puts the
    // start of the page out quickly.
    std::size_t firstRunItems = 400;
    std::size_t runItems = 2500;
    // Set for a file that ends early: what the reader found. The XML report carries it and the
    // page starts with the band that says the report is incomplete.
    std::optional<std::string> incomplete;
    // Asked before each run of a report made in parts; false stops the page there (the outcome
    // is then stopped, not ok). Empty: never stop.
    std::function<bool()> proceed;
};

struct PageOutcome {
    bool ok = false;
    // When !ok: the viewer's message for a conversion or save that failed ("cannot convert
    // elemlist to xml file - ..."), or the transform's messages.
    std::string message;
    bool conversionFailed = false;  // the message is about the conversion or the XML file
    bool inParts = false;           // the page was made in parts
    // From makePageOfFile: the file ends early, and the page (ok) holds what was read; message
    // then says what the reader found ("Read Dicom SR File error - DICOM file incomplete: ...").
    bool incomplete = false;
    bool stopped = false;  // proceed said no: the pieces given are all there will be
};

// Receives the page piece by piece, in order, on the calling thread. Pieces already given stay
// given when the outcome is a failure: the caller then shows the message instead.
using PieceSink = std::function<void(std::string_view piece)>;

// Makes the page of the data set in list (a handle of kind 2 the caller keeps; its elements are
// back in place when this returns). Needs a registered lookup callback.
[[nodiscard]] PageOutcome makePage(DCMHandle* list, const PageRequest& request,
                                   const PieceSink& sink);

// Reads dicomPath with the toolkit and makes its page. A file the toolkit cannot read fails with
// the viewer's message "Read Dicom SR File error - <status text>: <detail>"; a file that ends
// early gives the page of what was read (see PageOutcome::incomplete).
[[nodiscard]] PageOutcome makePageOfFile(const std::string& dicomPath, const PageRequest& request,
                                         const PieceSink& sink);

class ReportFile;
// The same for a file its caller has read already (to look at the report before its page is
// made); the list's elements are back in place when this returns.
[[nodiscard]] PageOutcome makePageOfReport(ReportFile& file, const PageRequest& request,
                                           const PieceSink& sink);

}  // namespace tarvex::pages
