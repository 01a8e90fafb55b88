/*
 * Joins the PDF parts of a report into one document with qpdf and stamps every page with the
 * running header and the page number. assemblePaperPdf reads each part into its own QPDF, kept
 * alive in sources, and appends its pages to an empty document. It measures each page's media box
 * and asks drawPageMarks for a stamp PDF of matching sizes. Each stamp page is then copied in as a
 * form XObject and drawn over its page. The result gets document info and is written to memory,
 * and every failure leaves only an error message.
 */
#include "print/paper_pdf.h"

#include <exception>
#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "page_marks.h"

namespace tarvex::print {

namespace {

// setSuppressWarnings keeps qpdf from printing warnings about damaged input. The description names
// the input in qpdf's error messages, which end up in the user's error text.
std::unique_ptr<QPDF> readPdf(const QByteArray& bytes, const char* description) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processMemoryFile(description, bytes.constData(), static_cast<size_t>(bytes.size()));
    return pdf;
}

// Example: an A4 portrait media box of [0 0 595.28 841.89] gives 595.28 × 841.89 pt. A landscape
// part gives a width greater than its height.
QSizeF pageSizePt(QPDFPageObjectHelper& page) {
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    return {box.urx - box.llx, box.ury - box.lly};
}

// Lays the stamp page over page, below nothing and above everything the page draws.
void overlay(QPDF& target, QPDFPageObjectHelper& page, QPDFPageObjectHelper& stamp) {
    // The stamp page becomes a form XObject, and copyForeignObject brings it and everything it
    // refers to into the target file.
    QPDFObjectHandle form = target.copyForeignObject(stamp.getFormXObjectForPage());
    // Passing true makes qpdf copy an inherited or shared resource dictionary onto this page, so
    // the added XObject touches no other page.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.getKey("/XObject").isDictionary()) {
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    }
    int suffix = 1;
    // Picks a name starting with /Fx that is not yet used in these resources, beginning with /Fx1.
    const std::string name = resources.getUniqueResourceName("/Fx", suffix);
    resources.getKey("/XObject").replaceKey(name, form);
    // The page's own drawing keeps its graphics state to itself; the stamp starts clean, at the
    // page's origin (both pages have the same size).
    page.addPageContents(target.newStream("q\n"), true);
    page.addPageContents(target.newStream("\nQ\nq\n" + name + " Do\nQ\n"), false);
}

// Example: title "Dose Report" and name "Doe, Jane" give "Dose Report - Doe, Jane". With no title,
// the name alone is used. Any existing /Info is replaced.
void setDocumentInfo(QPDF& pdf, const RunningHeader& header) {
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    QString title = header.title;
    if (!header.patientName.isEmpty()) {
        title += (title.isEmpty() ? QString() : QStringLiteral(" - ")) + header.patientName;
    }
    if (!title.isEmpty()) {
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
    }
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Tarvex"));
    pdf.getTrailer().replaceKey("/Info", info);
}

}  // namespace

PaperPdf assemblePaperPdf(const std::vector<QByteArray>& parts, const RunningHeader& header,
                          const QMarginsF& marginsMm) {
    PaperPdf result;
    try {
        QPDF joined;
        // emptyPDF gives a valid file with no pages to append to.
        joined.emptyPDF();
        QPDFPageDocumentHelper joinedPages(joined);
        // Pages copied from a part read their data from it until the joined file is written.
        std::vector<std::unique_ptr<QPDF>> sources;
        for (const QByteArray& part : parts) {
            sources.push_back(readPdf(part, "report part"));
            for (QPDFPageObjectHelper& page :
                 QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
                // Passing false appends each page at the end, so the parts and their pages keep
                // their order.
                joinedPages.addPage(page, false);
            }
        }
        // Reading the pages again from joined yields handles that belong to the joined file, not
        // to the parts.
        std::vector<QPDFPageObjectHelper> pages = joinedPages.getAllPages();
        if (pages.empty()) {
            result.error = QStringLiteral("The report has no pages.");
            return result;
        }

        std::vector<QSizeF> sizes;
        sizes.reserve(pages.size());
        for (QPDFPageObjectHelper& page : pages) {
            sizes.push_back(pageSizePt(page));
        }
        // The sizes go in page order, so stamp i matches page i. An empty result means
        // drawPageMarks could not paint.
        const QByteArray marks = drawPageMarks(sizes, header, marginsMm);
        if (marks.isEmpty()) {
            result.error = QStringLiteral("The page headers could not be drawn.");
            return result;
        }
        const std::unique_ptr<QPDF> stamps = readPdf(marks, "page headers");
        std::vector<QPDFPageObjectHelper> stampPages =
            QPDFPageDocumentHelper(*stamps).getAllPages();
        if (stampPages.size() != pages.size()) {
            result.error = QStringLiteral("The page headers do not match the pages.");
            return result;
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            overlay(joined, pages[i], stampPages[i]);
        }
        setDocumentInfo(joined, header);

        QPDFWriter writer(joined);
        writer.setOutputMemory();
        // qpdf_o_generate packs objects into object streams, which makes the written file smaller.
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // The bytes are copied out of qpdf's buffer into the returned QByteArray.
        result.pdf = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                                static_cast<qsizetype>(buffer->getSize()));
        result.pageCount = static_cast<int>(pages.size());
    } catch (const std::exception& failure) {
        // Resetting clears any bytes and page count already set, so a failure carries only the
        // message.
        result = PaperPdf{};
        result.error = QStringLiteral("The PDF could not be assembled: %1")
                           .arg(QString::fromUtf8(failure.what()));
    }
    return result;
}

}  // namespace tarvex::print
