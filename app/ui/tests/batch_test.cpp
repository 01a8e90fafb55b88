// The program itself: --pdf writes a PDF with the report's text, a bad file ends it with its
// message; several instances at once keep to their own temporary folders.
#include <tuple>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "ui_test_env.h"

#include <sys/stat.h>

namespace tarvex::ui {
namespace {

// Result of one child run: exitCode stays -1 when the run timed out and is -2 when it crashed.
struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 90 seconds; after that the child is killed, given 5 seconds to go, and reported with
// "timed out" in err and exit code -1.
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
    // A crash gets -2, so it cannot be taken for one of the program's own exit codes 0, 1 or 2.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Path of the program under test, given by the build.
const QString kProgram = QStringLiteral(TARVEX_GUI_PROGRAM);

// An empty string when pdftotext fails, so text checks on the result fail instead of passing by
// chance.
QString pdfText(const QString& pdf) {
    const ProcessRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    return text.exitCode == 0 ? text.out : QString();
}

// The viewers' private folders below root ("tarvex-XXXXXX").
QStringList privateFolders(const QString& root) {
    // Only folders with the viewer's prefix count, so other entries under root are ignored.
    return QDir(root).entryList({QStringLiteral("tarvex-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Converts the sample report with --pdf, then reads the PDF back with pdftotext and looks for the
// report's title.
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

// A window showing a report while two --pdf runs convert reports of the same name at once:
// every process works in a folder of its own, nothing leaks onto stderr, and each folder goes
// with its process. (Instances once shared one folder: a report being rewritten by one was read
// half-written by another.)
TEST(BatchTest, InstancesAtOnceKeepToTheirOwnTemporaryFolders) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    // Removing XDG_RUNTIME_DIR and pointing TMPDIR at root leads the test to expect every
    // instance's private folder under root, where it can watch them.
    const QString root = testing::scratchDir() + QStringLiteral("/tmp-instances");
    ASSERT_TRUE(QDir().mkpath(root));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), root);

    const QString sample = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
    // The other report carries the same file name, so both would write the same names.
    QString other = testing::scratchDir() + QStringLiteral("/other/sample-sr.dcm");
    QString otherTitle = QStringLiteral("Imaging Measurement Report");
    // The corpus report is used when it is present, and then the second PDF must hold that
    // report's title instead.
    const QString japanese = QDir(QStringLiteral(TARVEX_SHARED_DIR))
                                 .filePath(QStringLiteral("corpus/sr/openrem__RF-RDSR-Philips_Allura.dcm"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
    QFile::remove(other);
    if (QFile::exists(japanese)) {
        ASSERT_TRUE(QFile::copy(japanese, other));  // the ISO 2022 report that once hung
        otherTitle = QStringLiteral("X-Ray Radiation Dose Report");
    } else {
        ASSERT_TRUE(QFile::copy(sample, other));
    }

    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(kProgram, {QStringLiteral("--ini"), testing::iniPath(), sample});
    ASSERT_TRUE(window.waitForStarted());
    QString windowFolder;
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to a minute for the private folder that holds the window's
    // converted report.
    while (windowFolder.isEmpty() && clock.elapsed() < 60'000) {
        for (const QString& name : privateFolders(root)) {
            if (QFile::exists(root + QLatin1Char('/') + name + QStringLiteral("/sample-sr.dcm.xml"))) {
                windowFolder = root + QLatin1Char('/') + name;
            }
        }
        QTest::qWait(50);
    }
    ASSERT_FALSE(windowFolder.isEmpty()) << "the window never converted its report";
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(windowFolder).constData(), &info), 0);
    // The window's private folder must be open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    const QString windowReport = windowFolder + QStringLiteral("/sample-sr.dcm.xml");
    // Kept to show later that the batch runs never rewrote the window's file.
    const QDateTime windowReportTime = QFileInfo(windowReport).lastModified();

    const QString pdfA = testing::scratchDir() + QStringLiteral("/instance-a.pdf");
    const QString pdfB = testing::scratchDir() + QStringLiteral("/instance-b.pdf");
    QProcess first;
    QProcess second;
    // Both runs are started before either is waited for, so they convert at the same time.
    for (auto [process, pdf, input] : {std::tuple{&first, pdfA, sample},
                                       std::tuple{&second, pdfB, other}}) {
        process->setProcessEnvironment(environment);
        process->start(kProgram,
                       {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), pdf,
                        input});
    }
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(120'000)) << "an instance hung";
        EXPECT_EQ(process->exitCode(), 0);
        // Any text on stderr fails the test, even when the exit code is 0.
        EXPECT_EQ(QString::fromLocal8Bit(process->readAllStandardError()), QString())
            << "stderr is quiet when nothing is wrong";
    }
    EXPECT_TRUE(pdfText(pdfA).contains(QStringLiteral("Imaging Measurement Report")));
    EXPECT_TRUE(pdfText(pdfB).contains(otherTitle)) << pdfText(pdfB).left(500).toStdString();

    // The window's own files were never touched; the batch runs' folders are gone.
    EXPECT_EQ(QFileInfo(windowReport).lastModified(), windowReportTime);
    // Only the window's folder may be left once both batch runs have ended.
    EXPECT_EQ(privateFolders(root), QStringList{QFileInfo(windowFolder).fileName()});

    // A window asked to end (as a session logging out does) takes its folder along.
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(60'000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    EXPECT_TRUE(privateFolders(root).isEmpty()) << privateFolders(root).join(' ').toStdString();
}

// --pdf and --print are not the user's session: the recent-file list stays as it was.
TEST(BatchTest, PdfLeavesTheRecentFileListAlone) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    // The same organization and application names as the viewer's settings, so the test reads and
    // writes the file the program uses.
    QSettings stored(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Tarvex"));
    stored.remove(QStringLiteral("Recent File List"));
    stored.remove(QStringLiteral("Window"));
    stored.setValue(QStringLiteral("Recent File List/File1"), QStringLiteral("/r/kept.dcm"));
    stored.sync();
    const QString bad = testing::scratchDir() + QStringLiteral("/bad-for-list.dcm");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not DICOM");
    file.close();

    // One good and one unreadable input; the results are ignored, since only the settings matter
    // here.
    for (const QString& input :
         {testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm")), bad}) {
        static_cast<void>(run(kProgram, {QStringLiteral("--ini"), testing::iniPath(),
                                         QStringLiteral("--pdf"),
                                         testing::scratchDir() + QStringLiteral("/list.pdf"),
                                         input}));
    }
    stored.sync();
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(),
              QStringLiteral("/r/kept.dcm"));
    // Neither run may add a recent file or save a window layout.
    EXPECT_FALSE(stored.contains(QStringLiteral("Recent File List/File2")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Window/Geometry")));
}

// An HTML file with an upper-case .HTM extension and a space in its name must print its text, its
// title and a page number footer.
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

// Unreadable input must end with exit code 1 and the read error on stderr, and leave no PDF
// behind.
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

// --version prints only the version and exits 0; --pdf without its arguments exits 2 with the
// usage text.
TEST(BatchTest, VersionAndUsage) {
    const ProcessRun version = run(kProgram, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Tarvex Version 1.0"));

    const ProcessRun wrong = run(kProgram, {QStringLiteral("--pdf")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Usage: tarvex"))) << wrong.err.toStdString();
}

// All three variables that hasDisplay checks are removed, so a window run must exit 2 and point to
// --pdf instead of waiting for a display.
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
