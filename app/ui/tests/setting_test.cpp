/*
 * Drives the Setting dialog through CMainFrame::onSetting and checks what Ok, Cancel, the "..."
 * browse button and the image folder list do to the stored settings, the INI file, the loaded
 * dictionary and the report on screen. runSetting queues a callback that finds the modal
 * CSettingDlg while onSetting runs it, so each test can fill the boxes and press a button; a
 * second timer closes any modal widget still open after 20 s. The SettingTest fixture saves the
 * report settings and image folders in SetUp and writes them back in TearDown, then drains
 * collected messages, so one test's changes do not reach the next. patientNameTagName asks the
 * toolkit for the name of (0010,0010), which shows whether a new dictionary was loaded.
 */
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/image_folders.h"
#include "dcm/dcm_api.h"
#include "testsupport/shared_dir.h"
#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/report_loader.h"
#include "ui/setting_dlg.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

// An unreadable or missing file gives an empty array, so a before/after comparison of the INI
// treats "no file" as empty content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The toolkit's name for (0010,0010) as the registered dictionary gives it.
std::string patientNameTagName() {
    // The buffer starts zeroed and the lookup's return value is discarded, so the name is whatever
    // the lookup wrote, read up to the first zero byte.
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    static_cast<void>(DCM_LookupTag(0x00100010U, name.data(), &vr));
    return std::string(name.data());
}

// Runs the Setting command; while its dialog is up, edit() fills it and presses a button.
template <typename Edit>
bool runSetting(CMainFrame& frame, Edit edit) {
    // seen stays false if the active modal widget is not a CSettingDlg, so the callers'
    // ASSERT_TRUE fails when some other dialog, or none, came up.
    bool seen = false;
    // A zero-delay timer only fires once an event loop runs, which here is the modal loop that
    // onSetting starts for its dialog.
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        edit(*dialog);
    });
    // A dialog that never shows up would block here: close whatever is modal after a while.
    QTimer::singleShot(20'000, &frame, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    // Returns only when the dialog has closed, after edit has pressed its button or the fallback
    // timer has closed it.
    frame.onSetting();
    return seen;
}

// Looks a box up by object name and returns null if no line edit has that name.
QLineEdit* edit(CSettingDlg& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

class SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Snapshot taken before the test touches anything, so TearDown can write back exactly
        // these values.
        original = app::readSettings();
        originalFolders = app::readImageFolders();
    }
    void TearDown() override {
        app::applySettings(original);
        static_cast<void>(app::writeImageFolders(originalFolders));
        // Messages raised by the test are thrown away, so a later test counts only its own.
        static_cast<void>(testing::takeMessages());
    }
    app::ReportSettings original;
    std::vector<std::string> originalFolders;
};

// A minimal stylesheet whose output names the element count; its fixed wording "Typed stylesheet
// shows" is what the reload test looks for on the page.
constexpr char kSmallStylesheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\"><html><body><p>Typed stylesheet shows "
    "<xsl:value-of select=\"count(//*)\"/> elements</p></body></html></xsl:template>"
    "</xsl:stylesheet>";

// Returns the path even when the file could not be opened, so a failed write shows up later as a
// failed load rather than here.
QString writeScratch(const QString& name, const QByteArray& content) {
    const QString path = testing::scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

TEST_F(SettingTest, OkStoresTheTypedPathsReloadsTheDictionaryAndShowsTheReportAgain) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    // The dictionary file registers (0010,0010) under the name "Typed Dictionary Name".
    const QString dictionary = writeScratch(
        QStringLiteral("typed-dictionary.txt"),
        "[RegUID]\n[RegDcmElem]\n\"0010\",\"0010\",\"Typed Dictionary Name\",\"PN\",\"1\",\"\",0\n");
    const QString stylesheet = writeScratch(QStringLiteral("typed.xsl"), kSmallStylesheet);
    // Precondition: the name in use must not already contain "Typed", or the check after Ok could
    // not tell that the dictionary was reloaded.
    ASSERT_EQ(patientNameTagName().find("Typed"), std::string::npos);

    CMainFrame frame;
    frame.show();
    ASSERT_EQ(testing::openAndWait(
                  frame, testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"))),
              testing::Opened::Loaded);
    // The spy must exist before Ok, because Ok starts the report's reload and its loaded signal
    // could otherwise come unrecorded.
    QSignalSpy loaded(frame.loader(), &ReportLoader::loaded);
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        // The dialog opens with what the INI holds.
        EXPECT_EQ(edit(dialog, "dictionaryEdit")->text(),
                  QString::fromStdString(original.dictionaryPath));
        edit(dialog, "dictionaryEdit")->setText(dictionary);
        edit(dialog, "stylesheetEdit")->setText(stylesheet);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    }));

    // Read back from the stored settings and also searched in the raw INI, so both the settings
    // API and the file itself are checked.
    const app::ReportSettings stored = app::readSettings();
    EXPECT_EQ(stored.dictionaryPath, dictionary.toStdString());
    EXPECT_EQ(stored.stylesheetPath, stylesheet.toStdString());
    const QByteArray ini = readAll(testing::iniPath());
    EXPECT_TRUE(ini.contains("typed-dictionary.txt")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("typed.xsl")) << ini.toStdString();
    // The toolkit now names the tag from the reloaded dictionary.
    EXPECT_NE(patientNameTagName().find("Typed"), std::string::npos) << patientNameTagName();
    // The report on screen was made again, through the new stylesheet.
    ASSERT_TRUE(loaded.wait(30'000));
    EXPECT_TRUE(testing::pageText(frame.view()).contains(QStringLiteral("Typed stylesheet shows")));
    // The title still names the same document, showing that the reload showed the same file again.
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("sample-sr.dcm - Tarvex"));
}

// One bad-path case: which box gets the path, the scratch file behind it, and the text the error
// message must contain.
struct RefusedCase {
    const char* name;
    const char* box;      // the edit box at fault
    const char* file;     // scratch file name
    const char* content;  // nullptr: the file is missing
    const char* problem;  // what the message says
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Derives from SettingTest so each refused case also gets the saved settings and folders written
// back.
class SettingRefusalTest : public SettingTest, public ::testing::WithParamInterface<RefusedCase> {};

// A path that does not load is refused at Ok: the message names it, the dialog stays open on
// the box at fault, and nothing is written or reloaded.
TEST_P(SettingRefusalTest, BadPathKeepsTheDialogOpenAndStoresNothing) {
    const RefusedCase& c = GetParam();
    // Any file left from an earlier run is removed first, so the cases whose content is nullptr
    // really point at a missing file; writeScratch returns this same path for the others.
    QString path = testing::scratchDir() + QLatin1Char('/') + QString::fromLatin1(c.file);
    QFile::remove(path);
    if (c.content != nullptr) {
        path = writeScratch(QString::fromLatin1(c.file), c.content);
    }
    // Snapshots of the INI bytes and the tag name, compared after the refusal to prove nothing was
    // written or reloaded.
    const QByteArray iniBefore = readAll(testing::iniPath());
    const std::string nameBefore = patientNameTagName();
    // Drained so that only the refusal's message is counted.
    static_cast<void>(testing::takeMessages());

    CMainFrame frame;
    bool stayedOpen = false;
    bool focusOnTheBox = false;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        dialog.show();
        edit(dialog, c.box)->setText(path);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // A refused Ok must leave the dialog visible and not accepted.
        stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        // hasFocus is false while the dialog's window is not active, so the check also accepts the
        // box being the dialog's focus widget.
        focusOnTheBox = edit(dialog, c.box)->hasFocus() || dialog.focusWidget() == edit(dialog, c.box);
        // Closing the dialog lets onSetting return and runSetting finish.
        dialog.reject();
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focusOnTheBox);
    const std::vector<std::string> messages = testing::takeMessages();
    // Exactly one message: it must name the path and say what is wrong with it.
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_NE(messages[0].find(path.toStdString()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.problem), std::string::npos) << messages[0];
    EXPECT_EQ(readAll(testing::iniPath()), iniBefore);
    EXPECT_EQ(patientNameTagName(), nameBefore);
}

// Two dictionary cases and two stylesheet cases: a missing file, and a file that exists but does
// not load.
const RefusedCase kRefused[] = {
    {"MissingDictionary", "dictionaryEdit", "missing.txt", nullptr, "No such file or directory"},
    {"AccessFileThatIsNoDatabase", "dictionaryEdit", "fake.mdb", "plain text",
     "Connect to Database error."},
    {"MissingStylesheet", "stylesheetEdit", "missing.xsl", nullptr, "No such file or directory"},
    {"StylesheetThatDoesNotCompile", "stylesheetEdit", "broken.xsl", "<xsl:stylesheet unclosed",
     "is not a working XSL stylesheet"},
};

// Cases are reported under their names, which must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Paths, SettingRefusalTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SettingTest, CancelWritesNothingAndKeepsTheDictionary) {
    const std::string nameBefore = patientNameTagName();
    CMainFrame frame;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        // A path that does not exist; since Cancel is pressed, nothing is checked, stored or
        // reloaded.
        edit(dialog, "dictionaryEdit")->setText(QStringLiteral("/nowhere/other.txt"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }));
    const app::ReportSettings after = app::readSettings();
    EXPECT_EQ(after.dictionaryPath, original.dictionaryPath);
    EXPECT_EQ(after.stylesheetPath, original.stylesheetPath);
    EXPECT_EQ(patientNameTagName(), nameBefore);
}

// "..." offers the stylesheet files first and puts the chosen one into its box; the process's
// current folder stays; Enter right after is Ok (the "..." button is never the default one).
TEST_F(SettingTest, BrowseFillsTheBoxAndEnterThenMeansOk) {
    // Put in a subfolder of the scratch folder, so the picker has to be moved to that folder to
    // find it.
    const QString chosen = testing::scratchDir() + QStringLiteral("/browsed/chosen.xsl");
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSmallStylesheet);
    file.close();
    // Recorded so the test can prove that choosing a file in the picker leaves the process's
    // current folder where it was.
    const QString folderBefore = QDir::currentPath();

    CMainFrame frame;
    QString title;
    QStringList filters;
    QString stylesheetShown;
    QString dictionaryShown;
    bool acceptedByEnter = false;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        dialog.show();
        // Queued from within the settings dialog's callback; it fires inside the modal loop of the
        // file picker that the browse click opens, so it can read the picker's title and filters
        // and then accept a file.
        QTimer::singleShot(0, &dialog, [&] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (picker == nullptr) {
                return;
            }
            title = picker->windowTitle();
            filters = picker->nameFilters();
            picker->setDirectory(QFileInfo(chosen).absolutePath());
            picker->selectFile(chosen);
            // Calls the picker's accept slot directly, so the picker closes and click() returns
            // with the chosen path already in the box.
            QMetaObject::invokeMethod(picker, "accept", Qt::DirectConnection);
        });
        auto* browse = dialog.findChild<QPushButton*>(QStringLiteral("stylesheetBrowse"));
        // With the browse button focused, the Return sent below reaches it first; the test passes
        // only if that Return ends up accepting the dialog instead of browsing again.
        browse->setFocus();
        browse->click();
        stylesheetShown = edit(dialog, "stylesheetEdit")->text();
        dictionaryShown = edit(dialog, "dictionaryEdit")->text();
        QTest::keyClick(browse, Qt::Key_Return);
        // Accepted here can only come from Ok, since Cancel and the browse button do not accept
        // the dialog.
        acceptedByEnter = dialog.result() == QDialog::Accepted;
        if (!acceptedByEnter) {
            dialog.reject();
        }
    }));
    EXPECT_EQ(title, QStringLiteral("Read from ..."));
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("XSL stylesheets")))
        << filters.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stylesheetShown, chosen);
    // Browsing for the stylesheet must leave the dictionary box at its stored value.
    EXPECT_EQ(dictionaryShown, QString::fromStdString(original.dictionaryPath));
    EXPECT_EQ(QDir::currentPath(), folderBefore);
    EXPECT_TRUE(acceptedByEnter);
    EXPECT_EQ(app::readSettings().stylesheetPath, chosen.toStdString());
}

// Returns the list widget's rows in display order, which the tests compare with the stored folder
// order.
QStringList listed(CSettingDlg& dialog) {
    QStringList folders;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("imageFolderList"));
    for (int row = 0; row < list->count(); ++row) {
        folders.append(list->item(row)->text());
    }
    return folders;
}

// Add... while the folder picker is up: picks folder.
void addFolder(CSettingDlg& dialog, const QString& folder) {
    // Selects the folder itself in the picker and accepts it, so the Add click returns with the
    // folder already chosen.
    QTimer::singleShot(0, &dialog, [folder] {
        if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            picker->setDirectory(folder);
            picker->selectFile(folder);
            QMetaObject::invokeMethod(picker, "accept", Qt::DirectConnection);
        }
    });
    dialog.findChild<QPushButton*>(QStringLiteral("imageFolderAdd"))->click();
}

TEST_F(SettingTest, ImageFoldersAreAddedOnceRemovedAndStoredOnlyOnOk) {
    const QString kept = testing::scratchDir() + QStringLiteral("/images-kept");
    const QString dropped = testing::scratchDir() + QStringLiteral("/images-dropped");
    const QString added = testing::scratchDir() + QStringLiteral("/images-added");
    for (const QString& folder : {kept, dropped, added}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // Starts from a stored list of two folders; the call must return 1 before the dialog reads the
    // list.
    ASSERT_EQ(app::writeImageFolders({kept.toStdString(), dropped.toStdString()}), 1);
    const QString folderBefore = QDir::currentPath();

    CMainFrame frame;
    // Cancel: whatever was changed in the list is not stored.
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        // The dialog opens with the stored folders, in stored order.
        EXPECT_EQ(listed(dialog), (QStringList{kept, dropped}));
        addFolder(dialog, added);
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }));
    EXPECT_EQ(app::readImageFolders(),
              (std::vector<std::string>{kept.toStdString(), dropped.toStdString()}));

    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        addFolder(dialog, added);
        // Adding a folder that is already listed leaves the list unchanged, so it ends as kept,
        // dropped, added.
        addFolder(dialog, kept);  // listed already
        EXPECT_EQ(listed(dialog), (QStringList{kept, dropped, added}));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("imageFolderList"));
        // Row 1 is the dropped folder; it is removed, and Ok then stores kept and added.
        list->item(1)->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("imageFolderRemove"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    }));
    EXPECT_EQ(app::readImageFolders(),
              (std::vector<std::string>{kept.toStdString(), added.toStdString()}));
    // The folders reach the INI file under the ImageFolders key.
    EXPECT_TRUE(readAll(testing::iniPath()).contains("ImageFolders="));
    EXPECT_EQ(QDir::currentPath(), folderBefore);
}

// The outline and the document browser read files with the dictionary on threads of their own:
// Ok waits for them before it reloads it (a reload under a read frees what the read looks
// up), and a scan cut short starts again and lists what an uninterrupted scan lists.
TEST_F(SettingTest, ReloadWaitsForTheOutlineAndTheBrowserThatReadFiles) {
    // Needs the shared SR corpus; the outline reads one file from it and the browser scans the
    // whole folder.
    TARVEX_REQUIRE_SHARED(corpus, "corpus/sr");
    const QString folder = QString::fromStdString(corpus.string());
    const QString largest = folder + QStringLiteral("/openrem__RF-RDSR-Philips_Azurion.dcm");
    ASSERT_TRUE(QFileInfo::exists(largest)) << largest.toStdString();
    constexpr int kWaitMs = 120'000;

    CMainFrame frame;
    OutlineDock* outline = frame.outline();
    DocumentBrowser* browser = frame.browser();
    // Spies are made before any work starts, so no early signal is missed.
    QSignalSpy ready(outline, &OutlineDock::outlineReady);
    QSignalSpy scanned(browser, &DocumentBrowser::scanFinished);
    // What each gives when nothing interrupts it.
    outline->showDocument(largest);
    ASSERT_TRUE(ready.wait(kWaitMs));
    // Baselines from runs that nothing interrupts: the outline's entry count and the browser's
    // visible row count.
    const int entries = ready.last().first().toInt();
    ASSERT_GT(entries, 100);
    browser->scan(folder);
    ASSERT_TRUE(scanned.wait(kWaitMs));
    const int documents = browser->visibleRows();
    ASSERT_GT(documents, 10);

    // Three rounds, each starting both reads again and pressing Ok while they run.
    for (int round = 0; round < 3; ++round) {
        ready.clear();
        scanned.clear();
        outline->showDocument(largest);
        browser->scan(folder);
        // Precondition: the outline must still be reading when Ok is pressed, or the round would
        // not test the wait.
        ASSERT_TRUE(outline->isReading());
        ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
            // The same dictionary path is entered again; Ok still reloads the dictionary.
            edit(dialog, "dictionaryEdit")->setText(QString::fromStdString(original.dictionaryPath));
            dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        }));
        // No report is open, so nothing was opened again: the outline's read is over.
        EXPECT_FALSE(outline->isReading());
        // The signal may already have come during Ok, so the test waits only when nothing has been
        // recorded yet.
        if (ready.isEmpty()) {
            ASSERT_TRUE(ready.wait(kWaitMs));
        }
        // The outline started again lists as many entries as the uninterrupted read.
        EXPECT_EQ(ready.last().first().toInt(), entries);
        if (scanned.isEmpty()) {
            ASSERT_TRUE(scanned.wait(kWaitMs));
        }
        // The scan's second argument must be true, and its row count must equal the baseline's.
        EXPECT_TRUE(scanned.last().at(1).toBool());
        EXPECT_EQ(browser->visibleRows(), documents);
    }
}

}  // namespace
}  // namespace tarvex::ui
