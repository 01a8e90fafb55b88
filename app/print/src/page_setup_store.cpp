/*
 * Saves, loads and checks the user's paper set-up in QSettings under the PageSetup/ keys. Saving
 * writes the paper key, the width and height in millimetres, an orientation word and four
 * space-separated margins, each with six significant digits. Loading parses those values back and
 * rebuilds the QPageLayout. It falls back to defaultPaperLayout when the paper key is absent, when
 * any value is missing or not a number, when the margin count is wrong, or when paperLayoutUsable
 * rejects the result. paperLayoutUsable is the shared check that enough room is left for content.
 */
#include "print/page_setup_store.h"

#include <algorithm>

#include <QPageSize>
#include <QSizeF>
#include <QSettings>

#include "print/running_header.h"

namespace tarvex::print {

namespace {

constexpr double kDefaultMarginMm = 15.0;
// The content area must be at least this wide and this tall, after the header and footer bands are
// taken off.
constexpr double kMinimumContentMm = 50.0;

const QString kPaperKey = QStringLiteral("PageSetup/Paper");
const QString kWidthKey = QStringLiteral("PageSetup/WidthMm");
const QString kHeightKey = QStringLiteral("PageSetup/HeightMm");
const QString kOrientationKey = QStringLiteral("PageSetup/Orientation");
const QString kMarginsKey = QStringLiteral("PageSetup/MarginsMm");

// The ok flag accumulates across calls: once one parse fails it stays false, so a single check
// after a chain of calls catches any failure. Text such as "abc" or "" fails.
double number(const QString& text, bool& ok) {
    bool converted = false;
    const double value = text.trimmed().toDouble(&converted);
    ok = ok && converted;
    return value;
}

}  // namespace

QPageLayout defaultPaperLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm,
                                 kDefaultMarginMm),
                       QPageLayout::Millimeter);
}

bool paperLayoutUsable(const QPageLayout& layout) {
    if (!layout.isValid() || !layout.pageSize().isValid()) {
        return false;
    }
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // Negative margins are rejected outright, even when the remaining room would be enough.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) {
        return false;
    }
    // Both orientations are used (wide tables turn the paper), so both ways must leave room.
    const double shorter = std::min(size.width(), size.height());
    return shorter - m.left() - m.right() >= kMinimumContentMm &&
           shorter - m.top() - m.bottom() - kHeaderBandMm - kFooterBandMm >= kMinimumContentMm;
}

QPageLayout loadPaperLayout(const QSettings& settings) {
    if (!settings.contains(kPaperKey)) {
        return defaultPaperLayout();
    }
    bool ok = true;
    const QSizeF sizeMm(number(settings.value(kWidthKey).toString(), ok),
                        number(settings.value(kHeightKey).toString(), ok));
    const QStringList margins =
        settings.value(kMarginsKey).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The size is checked before the margins are parsed. A zero or negative width or height never
    // reaches the layout.
    if (!ok || margins.size() != 4 || sizeMm.width() <= 0 || sizeMm.height() <= 0) {
        return defaultPaperLayout();
    }
    const QMarginsF marginsMm(number(margins[0], ok), number(margins[1], ok),
                              number(margins[2], ok), number(margins[3], ok));
    const QString orientationText = settings.value(kOrientationKey).toString();
    if (!ok || (orientationText != QLatin1String("portrait") &&
                orientationText != QLatin1String("landscape"))) {
        return defaultPaperLayout();
    }
    // A named paper keeps its name when the stored size is that paper's.
    const QPageSize size(sizeMm, QPageSize::Millimeter, settings.value(kPaperKey).toString(),
                         QPageSize::FuzzyMatch);
    // The layout starts with zero margins. The stored margins are applied afterwards so that they
    // are not checked against the printer's limits.
    QPageLayout layout(size,
                       orientationText == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);  // any margin the user chose is kept as chosen
    layout.setMargins(marginsMm);
    // Switching back restores the usual margin limits for any later edits of the layout.
    layout.setMode(QPageLayout::StandardMode);
    // A layout that parses correctly can still be rejected here when its margins leave too little
    // room.
    return paperLayoutUsable(layout) ? layout : defaultPaperLayout();
}

// Any orientation other than landscape is saved as "portrait". The margins are saved relative to
// the chosen orientation.
void savePaperLayout(QSettings& settings, const QPageLayout& layout) {
    const QSizeF sizeMm = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    settings.setValue(kPaperKey, layout.pageSize().key());
    // With six significant digits, 210 is written as "210" and 12.5 as "12.5", which reads back
    // exactly.
    settings.setValue(kWidthKey, QString::number(sizeMm.width(), 'g', 6));
    settings.setValue(kHeightKey, QString::number(sizeMm.height(), 'g', 6));
    settings.setValue(kOrientationKey, layout.orientation() == QPageLayout::Landscape
                                           ? QStringLiteral("landscape")
                                           : QStringLiteral("portrait"));
    settings.setValue(kMarginsKey, QStringLiteral("%1 %2 %3 %4")
                                       .arg(m.left(), 0, 'g', 6)
                                       .arg(m.top(), 0, 'g', 6)
                                       .arg(m.right(), 0, 'g', 6)
                                       .arg(m.bottom(), 0, 'g', 6));
}

}  // namespace tarvex::print
