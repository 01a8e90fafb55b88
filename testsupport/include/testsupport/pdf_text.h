// What a PDF says, read back with poppler's pdftotext (poppler-utils): the text of each page,
// and each word with its page and box, so tests can check text, page sizes and type sizes.
// Header-only, for the Qt test programs.
#pragma once

#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace tarvex::testing {

struct PdfWord {
    int page = 0;  // from 0
    double height = 0;  // points
    QString text;
};

struct PdfText {
    bool ok = false;             // pdftotext ran and read the file
    std::vector<QSizeF> pages;   // page sizes in points
    std::vector<QString> pageText;  // words of each page joined by spaces
    std::vector<PdfWord> words;
};

// Runs pdftotext -bbox on path; ok is false when it is missing or the file is no PDF.
inline PdfText readPdfText(const QString& path) {
    PdfText result;
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                   QStringLiteral("-")});
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return result;
    }
    QXmlStreamReader xml(process.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            result.pages.emplace_back(attributes.value(QLatin1String("width")).toDouble(),
                                      attributes.value(QLatin1String("height")).toDouble());
            result.pageText.emplace_back();
        } else if (xml.name() == QLatin1String("word") && !result.pages.empty()) {
            PdfWord word;
            word.page = static_cast<int>(result.pages.size()) - 1;
            word.height = attributes.value(QLatin1String("yMax")).toDouble() -
                          attributes.value(QLatin1String("yMin")).toDouble();
            word.text = xml.readElementText();
            QString& text = result.pageText.back();
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word.text;
            result.words.push_back(word);
        }
    }
    result.ok = !xml.hasError() && !result.pages.empty();
    return result;
}

// The whole text in the order it was drawn (pdftotext -raw), ligatures spelt out; empty when
// pdftotext fails.
inline QString readPdfRawText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                   QStringLiteral("-")});
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    const std::pair<QChar, const char*> ligatures[] = {{QChar(0xFB00), "ff"},
                                                       {QChar(0xFB01), "fi"},
                                                       {QChar(0xFB02), "fl"},
                                                       {QChar(0xFB03), "ffi"},
                                                       {QChar(0xFB04), "ffl"}};
    for (const auto& [glyph, letters] : ligatures) {
        text.replace(glyph, QLatin1String(letters));
    }
    return text.simplified();
}

}  // namespace tarvex::testing
