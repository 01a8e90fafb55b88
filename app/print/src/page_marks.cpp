/*
 * Builds an in-memory PDF that holds only the running header and the page footers, with one page
 * for each report page and each page matching that page's size. drawPageMarks opens a QPdfWriter
 * on a QBuffer and sets the layout before each new page. It passes every page to MarkPainter.
 * MarkPainter converts the margins from millimetres to points once. On each page it draws the
 * title and date at the right and the bold patient name, ID and birth date at the left, then a
 * grey rule, then "Page n of m" at the bottom right.
 */
#include "page_marks.h"

#include <algorithm>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tarvex::print {

namespace {

// There are 72 points per inch and 25.4 mm per inch, so a 15 mm margin becomes 15 × 72 / 25.4 ≈
// 42.52 pt.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Never below 8 pt on paper; the name stands out in bold.
constexpr double kMarkPointSize = 8.5;
// The rule sits this far above the end of the header band, and the footer text starts this far
// below the start of the footer band.
constexpr double kRuleGapMm = 2.5;
const QColor kRuleColour(0x9a, 0xa3, 0xad);
const QColor kInk(0x1d, 0x23, 0x2b);

// ExactMatch keeps a size close to a standard paper at its measured points instead of snapping it
// to that paper. Zero margins let the painter reach the whole page.
QPageLayout pageOf(const QSizeF& sizePt) {
    return QPageLayout(QPageSize(sizePt, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// "ID 123   born 1970-01-01" from the fields that are there.
QString patientDetails(const RunningHeader& header) {
    QStringList parts;
    if (!header.patientId.isEmpty()) {
        parts << QStringLiteral("ID %1").arg(header.patientId);
    }
    if (!header.birthDate.isEmpty()) {
        parts << QStringLiteral("born %1").arg(header.birthDate);
    }
    // Returns an empty string when both fields are empty and a single part when only one is set.
    return parts.join(QStringLiteral("   "));
}

// When either part is empty, plain concatenation yields the other part alone, with no stray
// separator.
QString documentDetails(const RunningHeader& header) {
    if (header.title.isEmpty() || header.date.isEmpty()) {
        return header.title + header.date;
    }
    return header.title + QStringLiteral(" \u00b7 ") + header.date;
}

// Keeps references to the painter and the header, so both must outlive it. The fonts are set up
// once and reused for every page.
class MarkPainter {
public:
    MarkPainter(QPainter& painter, const RunningHeader& header, const QMarginsF& marginsMm)
        : m_painter(painter),
          m_header(header),
          m_margins(marginsMm * kPointsPerMm),
          m_regular(QStringLiteral("DejaVu Sans")),
          m_bold(m_regular) {
        m_regular.setPointSizeF(kMarkPointSize);
        m_bold.setPointSizeF(kMarkPointSize);
        m_bold.setBold(true);
    }

    void draw(const QSizeF& pagePt, int pageNumber, int pageCount) {
        const double left = m_margins.left();
        const double right = pagePt.width() - m_margins.right();
        // Clamped to 1 pt so the elision widths below stay positive even when the margins meet or
        // cross on a narrow page.
        const double width = std::max(right - left, 1.0);
        // Example: with a 15 mm top margin the rule lies at 42.52 + (kHeaderBandMm − 2.5) × 2.835
        // pt from the top of the page.
        const double ruleY = m_margins.top() + (kHeaderBandMm - kRuleGapMm) * kPointsPerMm;
        // The text box ends 1 pt above the rule, so bottom-aligned text sits on it without
        // touching it.
        const QRectF line(left, m_margins.top(), width, ruleY - m_margins.top() - 1.0);

        // The document on the right (up to half the line), the patient on the left.
        m_painter.setPen(kInk);
        // The widths are measured for the painter's own device, so they are in the same point
        // units that the painter draws in.
        const QFontMetricsF regular(m_regular, m_painter.device());
        const QString document =
            regular.elidedText(documentDetails(m_header), Qt::ElideRight, width * 0.5);
        m_painter.setFont(m_regular);
        m_painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, document);
        // This is what remains for the patient after the document text and a 12 pt gap. For
        // example, a 510 pt line with 200 pt of document text leaves 298 pt.
        double room = width - regular.horizontalAdvance(document) - 12.0;

        const QFontMetricsF bold(m_bold, m_painter.device());
        const QString name = bold.elidedText(m_header.patientName, Qt::ElideRight, room);
        m_painter.setFont(m_bold);
        m_painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, name);
        // The 9 pt gap separates the name from the details. An empty name takes no width, so the
        // details start at the left margin.
        const double nameWidth = name.isEmpty() ? 0.0 : bold.horizontalAdvance(name) + 9.0;
        room -= nameWidth;
        // The ID and birth date are dropped entirely when the name has used up the room.
        if (room > 0) {
            const QString details =
                regular.elidedText(patientDetails(m_header), Qt::ElideRight, room);
            m_painter.setFont(m_regular);
            // Shifting the box's left edge by nameWidth starts the details right after the name,
            // still aligned to the same baseline.
            m_painter.drawText(line.adjusted(nameWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom,
                               details);
        }

        m_painter.setPen(QPen(kRuleColour, 0.5));
        m_painter.drawLine(QPointF(left, ruleY), QPointF(right, ruleY));

        // The footer box starts kRuleGapMm below the start of the footer band and ends at the
        // bottom margin.
        const double footerTop =
            pagePt.height() - m_margins.bottom() - (kFooterBandMm - kRuleGapMm) * kPointsPerMm;
        const QRectF footer(left, footerTop, width, pagePt.height() - m_margins.bottom() - footerTop);
        m_painter.setPen(kInk);
        m_painter.setFont(m_regular);
        m_painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                           QStringLiteral("Page %1 of %2").arg(pageNumber).arg(pageCount));
    }

private:
    QPainter& m_painter;
    const RunningHeader& m_header;
    QMarginsF m_margins;  // points
    QFont m_regular;
    QFont m_bold;
};

}  // namespace

QByteArray drawPageMarks(const std::vector<QSizeF>& pageSizesPt, const RunningHeader& header,
                         const QMarginsF& marginsMm) {
    // An empty result here matches the result when painting fails. The caller treats an empty
    // array as failure.
    if (pageSizesPt.empty()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one painter unit is one point
        writer.setCreator(QStringLiteral("Tarvex"));
        // The first page's layout must be set before begin(). Later pages change size through
        // setPageLayout before newPage.
        writer.setPageLayout(pageOf(pageSizesPt.front()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return {};
        }
        MarkPainter marks(painter, header, marginsMm);
        const int count = static_cast<int>(pageSizesPt.size());
        for (int i = 0; i < count; ++i) {
            const QSizeF& size = pageSizesPt[static_cast<std::size_t>(i)];
            if (i > 0) {
                // The layout is set before newPage so that the new page takes this size. A
                // landscape page of the report gets a landscape stamp.
                writer.setPageLayout(pageOf(size));
                writer.newPage();
            }
            // Page numbers start at 1 and the total is the full page count, e.g. "Page 3 of 4".
            marks.draw(size, i + 1, count);
        }
        painter.end();
    }
    return bytes;
}

}  // namespace tarvex::print
