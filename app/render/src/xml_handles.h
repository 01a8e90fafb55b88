// Owning handles for the libxml2 and libxslt objects of one transform.
#pragma once

#include <memory>

#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

namespace tarvex::render::detail {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct StylesheetFree {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct TransformFree {
    void operator()(xsltTransformContext* ctxt) const { xsltFreeTransformContext(ctxt); }
};
struct SecurityFree {
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using StylesheetPtr = std::unique_ptr<xsltStylesheet, StylesheetFree>;
using TransformPtr = std::unique_ptr<xsltTransformContext, TransformFree>;
using SecurityPtr = std::unique_ptr<xsltSecurityPrefs, SecurityFree>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

}  // namespace tarvex::render::detail
