// Draws the running header and the page numbers into a PDF of their own, one page per page of
// the report, each of the same size, nothing else on them.
#pragma once

#include <vector>

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>

#include "print/running_header.h"

namespace tarvex::print {

// pageSizesPt: the report's page sizes in points, in order.
[[nodiscard]] QByteArray drawPageMarks(const std::vector<QSizeF>& pageSizesPt,
                                       const RunningHeader& header, const QMarginsF& marginsMm);

}  // namespace tarvex::print
