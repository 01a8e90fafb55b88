// Joining the browser's parts and stamping each page: read back with pdftotext.
#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include "print/paper_pdf.h"
#include "testsupport/pdf_text.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::print {
namespace {

// A PDF with one page per text, all of the given orientation, like a part the browser writes.
QByteArray partPdf(const QStringList& pageTexts, QPageLayout::Orientation orientation) {
    // Builds a part whose page layout is the one contentLayout gives for A4, so its pages are A4
    // in the given orientation, as a real part is.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(contentLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                                   QMarginsF(15, 15, 15, 15),
                                                   QPageLayout::Millimeter),
                                       orientation));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    painter.setFont(font);
    // One page per text. A new page is started before every text after the first.
    for (int i = 0; i < pageTexts.size(); ++i) {
        if (i > 0) {
            writer.newPage();
        }
        // Each body text is drawn away from the page edges, so it lands in the body and not in the
        // header or footer bands.
        painter.drawText(QPointF(0, 400), pageTexts[i]);
    }
    painter.end();
    return bytes;
}

// Every header field is distinct, so each one can be found separately in the extracted text.
const RunningHeader kHeader{QStringLiteral("Doe, Jane"), QStringLiteral("PID-4711"),
                            QStringLiteral("1970-01-02"), QStringLiteral("Dose Report"),
                            QStringLiteral("2024-05-06")};

// readPdfText reads from a path, so the bytes go to a scratch file first. A failed write returns
// an empty PdfText.
testing::PdfText readBack(const testing::ScratchDir& dir, const QByteArray& pdf) {
    const QString path = QString::fromStdString(dir.file("paper.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {};
    }
    file.close();
    return testing::readPdfText(path);
}

// Three parts of 2, 1 and 1 pages make 4 pages. The numbers run from 1 to 4 across the part
// borders, and each page keeps its part's body text in order.
TEST(PaperPdf, PartsJoinInOrderAndEveryPageCarriesTheHeaderAndItsNumber) {
    const PaperPdf paper = assemblePaperPdf(
        {partPdf({QStringLiteral("alpha one"), QStringLiteral("alpha two")},
                 QPageLayout::Portrait),
         partPdf({QStringLiteral("beta wide")}, QPageLayout::Landscape),
         partPdf({QStringLiteral("gamma last")}, QPageLayout::Portrait)},
        kHeader, QMarginsF(15, 15, 15, 15));
    ASSERT_TRUE(paper.ok()) << paper.error.toStdString();
    EXPECT_EQ(paper.pageCount, 4);

    testing::ScratchDir dir;
    const testing::PdfText text = readBack(dir, paper.pdf);
    ASSERT_TRUE(text.ok);
    ASSERT_EQ(text.pages.size(), 4U);
    const char* const bodies[] = {"alpha one", "alpha two", "beta wide", "gamma last"};
    for (std::size_t i = 0; i < 4; ++i) {
        const QString& page = text.pageText[i];
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains(QLatin1String(bodies[i])));
        // Example: the third page, which is the first page of the landscape part, must read "Page
        // 3 of 4".
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of 4").arg(i + 1)));
        for (const QString& field : {kHeader.patientName, kHeader.patientId, kHeader.birthDate,
                                     kHeader.title, kHeader.date}) {
            EXPECT_TRUE(page.contains(field)) << field.toStdString();
        }
    }
    // The landscape part keeps its turned paper.
    EXPECT_GT(text.pages[2].width(), text.pages[2].height());
    EXPECT_LT(text.pages[0].width(), text.pages[0].height());
    // Every extracted word, header and body alike, must be at least 8 pt tall, which the 8.5 pt
    // header font meets.
    for (const testing::PdfWord& word : text.words) {
        EXPECT_GE(word.height, 8.0) << word.text.toStdString();
    }
}

// A 200-character name and title cannot fit: the title gets at most half the line and the name the
// rest, so the full name never appears. The footer must still be drawn.
TEST(PaperPdf, LongHeaderFieldsAreShortenedNotRunOffThePage) {
    RunningHeader header = kHeader;
    header.patientName = QString(200, QLatin1Char('N'));
    header.title = QString(200, QLatin1Char('T'));
    const PaperPdf paper = assemblePaperPdf(
        {partPdf({QStringLiteral("body")}, QPageLayout::Portrait)}, header, QMarginsF(15, 15, 15, 15));
    ASSERT_TRUE(paper.ok()) << paper.error.toStdString();
    testing::ScratchDir dir;
    const testing::PdfText text = readBack(dir, paper.pdf);
    ASSERT_TRUE(text.ok);
    EXPECT_FALSE(text.pageText[0].contains(header.patientName));
    EXPECT_TRUE(text.pageText[0].contains(QStringLiteral("Page 1 of 1")));
}

// Parts are made when the test runs: drawing needs the application object.
struct BadParts {
    const char* name;
    std::vector<QByteArray> (*parts)();
};

inline void PrintTo(const BadParts& c, std::ostream* os) { *os << c.name; }

class PaperPdfFailure : public ::testing::TestWithParam<BadParts> {};

// Every bad input must give a message, no PDF and a page count of 0.
TEST_P(PaperPdfFailure, FailsWithAReasonAndNoPdf) {
    const PaperPdf paper = assemblePaperPdf(GetParam().parts(), kHeader, QMarginsF(15, 15, 15, 15));
    EXPECT_FALSE(paper.ok());
    EXPECT_FALSE(paper.error.isEmpty());
    EXPECT_EQ(paper.pageCount, 0);
}

// NoParts yields no pages at all, and NotAPdf cannot be read. In GoodThenTruncated a valid first
// part does not save the call: the whole assembly fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperPdfFailure,
    ::testing::Values(
        BadParts{"NoParts", [] { return std::vector<QByteArray>{}; }},
        BadParts{"NotAPdf",
                 [] { return std::vector<QByteArray>{QByteArray("this is no PDF at all")}; }},
        BadParts{"GoodThenTruncated",
                 [] {
                     // left(300) keeps only the first 300 bytes of a valid part.
                     return std::vector<QByteArray>{
                         partPdf({QStringLiteral("fine")}, QPageLayout::Portrait),
                         partPdf({QStringLiteral("cut")}, QPageLayout::Portrait).left(300)};
                 }}),
    [](const ::testing::TestParamInfo<BadParts>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tarvex::print
