#include "appcore/open_pipeline.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "appcore/encapsulated_page.h"
#include "appcore/ini_profile.h"
#include "appcore/report_conversion.h"
#include "platform/file_system.h"
#include "render/xslt_render.h"

namespace tarvex::app {

namespace {

constexpr const char* kStylesheetCopyName = "SRParser.xsl";

bool endsWithNoCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(c))) != suffix[i]) {
            return false;
        }
    }
    return true;
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stylesheet is copied beside the report's XML, except when the copy there already holds
// its bytes: a fresh copy has a new modification time, and the stylesheet compiled for the
// last open would then be compiled again (12-15 ms on each transform thread).
bool copyStylesheet(const std::string& from, const std::string& to, std::string& reason) {
    std::error_code error;
    const bool copyThere =
        std::filesystem::symlink_status(to, error).type() == std::filesystem::file_type::regular;
    std::string unused;
    if (copyThere && platform::canReadRegularFile(from, unused) &&
        std::filesystem::file_size(to, error) == std::filesystem::file_size(from, error) &&
        !error && wholeFile(to) == wholeFile(from)) {
        return true;
    }
    return platform::copyFileReplacing(from, to, reason);
}

// A report saved as HTML (by tarvex-convert or a browser) needs no conversion or stylesheet.
bool isHtmlReport(const std::string& path) {
    return endsWithNoCase(path, ".html") || endsWithNoCase(path, ".htm");
}

PreparedReport failure(std::string message) {
    return {PreparedReport::Outcome::Failed, std::move(message), {}, {}};
}

PreparedReport stopped() {
    return {PreparedReport::Outcome::Stopped, {}, {}, {}};
}

PreparedReport ready(std::string pagePath) {
    return {PreparedReport::Outcome::Ready, {}, std::move(pagePath), {}};
}

}  // namespace

PreparedReport prepareReport(const std::string& path, const OpenGate& gate,
                             Conversion conversion) {
    const auto proceed = [&gate](OpenStep step) { return !gate || gate(step); };
    if (path.empty()) {
        return ready({});
    }
    if (!proceed(OpenStep::Preparing)) {
        return stopped();
    }
    std::string reason;
    // The check the document framework makes before an open.
    if (!platform::canReadRegularFile(path, reason)) {
        return failure("Cannot open " + path + " - " + reason);
    }
    if (isHtmlReport(path)) {
        // Shown from where it is, so that what sits beside it (pictures, CSS) is found.
        return ready(path);
    }
    std::string temp;
    if (!platform::privateTempFolder(temp, reason)) {
        return failure("Cannot use the temporary folder - " + reason);
    }
    std::string stylesheet;
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Read("General", "XMLFileName", stylesheet);
    }
    if (stylesheet.empty() ||
        !copyStylesheet(stylesheet, temp + kStylesheetCopyName, reason)) {
        return failure("invalidate xsl file.");
    }

    const std::string target = temp + platform::fileNameOfPath(path);
    if (path.find(".xml") != std::string::npos) {
        if (!platform::copyFileReplacing(path, target, reason)) {
            return failure("invalidate xsl file.");
        }
        return ready(target);
    }

    if (!proceed(OpenStep::Reading)) {
        return stopped();
    }
    // An encapsulated PDF or CDA document is shown as itself, not as a converted report.
    if (const std::optional<EncapsulatedPage> page = prepareEncapsulatedPage(path, target)) {
        return page->ok ? ready(page->pagePath) : failure(page->message);
    }
    const std::string xmlPath = target + ".xml";
    if (conversion == Conversion::Later) {
        PreparedReport later = ready(xmlPath);
        later.dicomPath = path;
        return later;
    }
    const ConversionOutcome outcome =
        convertToXml(path, xmlPath, [&proceed] { return proceed(OpenStep::Converting); });
    if (outcome.stopped) {
        return stopped();
    }
    if (!outcome.ok) {
        return failure(outcome.message);
    }
    return ready(xmlPath);
}

void prepareStylesheetAhead(const std::string& stylesheet) {
    std::string temp;
    std::string reason;
    if (stylesheet.empty() || !platform::privateTempFolder(temp, reason) ||
        !copyStylesheet(stylesheet, temp + kStylesheetCopyName, reason)) {
        return;
    }
    // Compiling it is what counts; the compiled stylesheet stays for the transforms after.
    static_cast<void>(render::stripsAllWhiteSpace(temp + kStylesheetCopyName));
}

}  // namespace tarvex::app
