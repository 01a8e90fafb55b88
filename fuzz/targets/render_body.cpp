#include "fuzz_bodies.h"
#include "fuzz_support.h"
#include "render/xslt_render.h"

namespace tarvex::fuzz {

std::string RenderReport(const uint8_t* data, size_t size) {
    const std::string xmlPath = writeScratch("report.xml", data, size);
    static const std::string stylesheet = std::string(TARVEX_SOURCE_DIR) + "/data/SRParser.xsl";
    render::RenderLimits limits;
    limits.timeLimit = std::chrono::milliseconds(3000);
    const render::RenderResult result = render::renderXmlFile(xmlPath, stylesheet, limits);
    if (result.ok && !result.errors.empty() &&
        result.errors.find("did not finish") != std::string::npos) {
        return "a stopped transform was reported as done";
    }
    (void)render::stylesheetHref(xmlPath);
    return {};
}

}  // namespace tarvex::fuzz
