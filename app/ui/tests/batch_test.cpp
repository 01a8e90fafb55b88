// The program itself: --pdf writes a PDF with the report's text, a bad file ends it with its
// message.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessRun run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    ProcessRun result;
    if (!process.waitForFinished(90'000)) {
        process.kill();
        process.waitForFinished(5'000);
        result.err = QStringLiteral("timed out");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

const QString kProgram = QStringLiteral(TARVEX_GUI_PROGRAM);

TEST(BatchTest, PdfHoldsTheReportText) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const QString pdf = testing::scratchDir() + QStringLiteral("/sample.pdf");
    const ProcessRun made =
        run(kProgram, {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), pdf,
                       testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const ProcessRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Imaging Measurement Report")))
        << text.out.left(2000).toStdString();
}

TEST(BatchTest, HtmlReportPrintsToPdfWithPageNumbers) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const QString html = testing::scratchDir() + QStringLiteral("/saved report.HTM");
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Saved Report</title></head><body><p>Findings were "
               "unremarkable.</p></body></html>");
    file.close();
    const QString pdf = testing::scratchDir() + QStringLiteral("/saved.pdf");
    const ProcessRun made =
        run(kProgram, {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), pdf, html});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const ProcessRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Findings were unremarkable.")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Saved Report")));
}

TEST(BatchTest, FileThatFailsToOpenEndsTheProgramAfterItsMessage) {
    const QString bad = testing::scratchDir() + QStringLiteral("/bad-input.dcm");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not DICOM at all");
    file.close();
    const QString pdf = testing::scratchDir() + QStringLiteral("/never.pdf");

    const ProcessRun failed = run(
        kProgram, {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), pdf, bad});
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Read Dicom SR File error - ")))
        << failed.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(BatchTest, VersionAndUsage) {
    const ProcessRun version = run(kProgram, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Tarvex Version 1.0"));

    const ProcessRun wrong = run(kProgram, {QStringLiteral("--pdf")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Usage: tarvex"))) << wrong.err.toStdString();
}

TEST(BatchTest, WindowWithoutDisplayEndsWithAMessageInsteadOfHanging) {
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        headless.remove(QString::fromLatin1(name));
    }
    const ProcessRun refused = run(
        kProgram, {testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"))}, headless);
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--pdf"))) << refused.err.toStdString();
}

}  // namespace
}  // namespace tarvex::ui
