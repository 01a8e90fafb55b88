/*
 * Derives the layout for drawing report content: the paper's page size and margins, with
 * kHeaderBandMm added to the top and kFooterBandMm to the bottom so the stamped bands stay empty,
 * in the orientation the caller chooses.
 */
#include "print/running_header.h"

namespace tarvex::print {

QPageLayout contentLayout(const QPageLayout& paper, QPageLayout::Orientation orientation) {
    const QMarginsF margins = paperMarginsMm(paper);
    QPageLayout layout(paper.pageSize(), orientation,
                       QMarginsF(margins.left(), margins.top() + kHeaderBandMm, margins.right(),
                                 margins.bottom() + kFooterBandMm),
                       QPageLayout::Millimeter);
    return layout;
}

QMarginsF paperMarginsMm(const QPageLayout& paper) {
    return paper.margins(QPageLayout::Millimeter);
}

}  // namespace tarvex::print
