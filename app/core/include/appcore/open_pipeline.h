// The steps of one open, from the path the user chose to the file the page is made from,
// without showing anything: the window runs them off its UI thread and shows the outcome
// itself, the document runs them in place (tarvex_doc.h).
//
// The page of a DICOM file is TEMP/<file name>.xml, converted from it; a path containing
// ".xml" is copied to TEMP/<file name> and shown as it is; an HTML report (".html", ".htm")
// is shown from where it is. TEMP is the process's private
// temporary folder, where every open first puts a copy of the configured stylesheet (INI
// General/XMLFileName) under the name "SRParser.xsl", the name the report's xml-stylesheet
// instruction gives. Any failure fails the open, so the window keeps the report it shows,
// its title and its commands together; that includes a stylesheet that cannot be copied
// ("invalidate xsl file."), which the classic viewer let pass as a success without a page.
#pragma once

#include <functional>
#include <string>

namespace tarvex::app {

// The steps of an open in their order, as progress names them.
enum class OpenStep { Preparing, Reading, Converting, Rendering };

// Asked before each step; false stops the open there (a newer open or Close took over).
using OpenGate = std::function<bool(OpenStep)>;

// Where a DICOM file is converted: here, into the XML report the page is then made from, or
// later, by makePageInPieces (report_page.h), which writes the same XML report on the way.
enum class Conversion { Here, Later };

struct PreparedReport {
    enum class Outcome { Ready, Failed, Stopped };
    Outcome outcome = Outcome::Failed;
    std::string message;   // Failed: the viewer's message
    std::string pagePath;  // Ready: the file to show; empty when the path was empty
    // Ready with Conversion::Later, for a DICOM file: the file; pagePath is then where its XML
    // report goes (not yet written), beside the stylesheet's copy. Empty otherwise.
    std::string dicomPath;
};

// Runs the open of path up to the file its page is made from. Needs the INI store and a
// registered lookup callback (app_session.h). Thread: any one thread at a time; the
// dictionary must not be reloaded meanwhile.
[[nodiscard]] PreparedReport prepareReport(const std::string& path, const OpenGate& gate = {},
                                           Conversion conversion = Conversion::Here);

// Copies the stylesheet to where opened reports are made and compiles it there, so that the
// first open finds it compiled. For a thread started with the window: any thread, also while an
// open runs; failures are left for the open to report.
void prepareStylesheetAhead(const std::string& stylesheet);

}  // namespace tarvex::app
