#include "render/library_versions.h"

#include <cstdlib>

#include <libxml/xmlversion.h>
#include <libxslt/xsltconfig.h>
#include <libxslt/xsltutils.h>

namespace tarvex::render {

namespace {

// 20914 -> "2.9.14": the libraries give their versions as major*10000 + minor*100 + micro.
std::string dotted(long number) {
    return std::to_string(number / 10000) + "." + std::to_string(number / 100 % 100) + "." +
           std::to_string(number % 100);
}

}  // namespace

std::string libxml2Version() {
    return dotted(std::strtol(xmlParserVersion, nullptr, 10));
}

std::string libxsltVersion() {
    return dotted(xsltLibxsltVersion);
}

}  // namespace tarvex::render
