#include "appcore/open_pipeline.h"

#include "appcore/ini_profile.h"
#include "appcore/report_conversion.h"
#include "platform/file_system.h"

namespace tarvex::app {

namespace {

constexpr const char* kStylesheetCopyName = "SRParser.xsl";

PreparedReport failure(std::string message) {
    return {PreparedReport::Outcome::Failed, std::move(message), {}};
}

PreparedReport stopped() {
    return {PreparedReport::Outcome::Stopped, {}, {}};
}

PreparedReport ready(std::string pagePath) {
    return {PreparedReport::Outcome::Ready, {}, std::move(pagePath)};
}

}  // namespace

PreparedReport prepareReport(const std::string& path, const OpenGate& gate) {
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
    std::string temp;
    if (!platform::privateTempFolder(temp, reason)) {
        return failure("Cannot use the temporary folder - " + reason);
    }
    std::string stylesheet;
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Read("General", "XMLFileName", stylesheet);
    }
    if (stylesheet.empty() ||
        !platform::copyFileReplacing(stylesheet, temp + kStylesheetCopyName, reason)) {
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
    const std::string xmlPath = target + ".xml";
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

}  // namespace tarvex::app
