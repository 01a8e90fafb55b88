// The PDF that goes on paper: the browser's PDF parts (each laid out with contentLayout, in
// reading order) joined into one document, every page stamped with the running header and
// "Page N of M". The stamp is text drawn into a PDF of its own and laid over each page as a form,
// so the report's text and the stamp's both stay selectable.
#pragma once

#include <vector>

#include <QByteArray>
#include <QMarginsF>
#include <QString>

#include "print/running_header.h"

namespace tarvex::print {

struct PaperPdf {
    QByteArray pdf;      // empty on failure
    int pageCount = 0;
    QString error;       // why it failed
    [[nodiscard]] bool ok() const { return !pdf.isEmpty(); }
};

// parts: PDF files in memory; marginsMm: the paper's margins, inside which the bands lie.
// A part that is not a PDF fails the whole (with its reason); no part, or no page, fails too.
[[nodiscard]] PaperPdf assemblePaperPdf(const std::vector<QByteArray>& parts,
                                        const RunningHeader& header, const QMarginsF& marginsMm);

}  // namespace tarvex::print
