// What every printed page repeats: who the report is about and which document it is, above the
// content, and "Page N of M" below it.
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

namespace tarvex::print {

struct RunningHeader {
    QString patientName;
    QString patientId;
    QString birthDate;
    QString title;
    QString date;
};

// Height of the header band at the top and of the footer band at the bottom, inside the paper's
// margins, in millimetres. The browser lays the report out between the two bands.
inline constexpr double kHeaderBandMm = 11.0;
inline constexpr double kFooterBandMm = 8.0;

// The layout the browser lays content out in for paper with the given orientation: the paper's
// size and margins, the top and bottom margins grown by the bands.
[[nodiscard]] QPageLayout contentLayout(const QPageLayout& paper,
                                        QPageLayout::Orientation orientation);

// The paper's margins in millimetres (left, top, right, bottom).
[[nodiscard]] QMarginsF paperMarginsMm(const QPageLayout& paper);

}  // namespace tarvex::print
