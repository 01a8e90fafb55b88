// The page set-up (paper size, orientation, margins) that printing and PDF export both use, kept
// in the settings under "PageSetup". A missing or unusable entry gives the default: A4 portrait
// with 15 mm margins.
#pragma once

#include <QPageLayout>

class QSettings;

namespace tarvex::print {

[[nodiscard]] QPageLayout defaultPaperLayout();

// True when layout leaves room for the report between its margins and the header and footer
// bands (at least 50 mm each way).
[[nodiscard]] bool paperLayoutUsable(const QPageLayout& layout);

[[nodiscard]] QPageLayout loadPaperLayout(const QSettings& settings);
void savePaperLayout(QSettings& settings, const QPageLayout& layout);

}  // namespace tarvex::print
