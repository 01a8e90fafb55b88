#include <array>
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
#include <QTimer>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/image_folders.h"
#include "dcm/dcm_api.h"
#include "ui/main_frame.h"
#include "ui/setting_dlg.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The toolkit's name for (0010,0010) as the registered dictionary gives it.
std::string patientNameTagName() {
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    static_cast<void>(DCM_LookupTag(0x00100010U, name.data(), &vr));
    return std::string(name.data());
}

// Runs the Setting command; while its dialog is up, edit() fills it and presses a button.
template <typename Edit>
bool runSetting(CMainFrame& frame, Edit edit) {
    bool seen = false;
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
    frame.onSetting();
    return seen;
}

QLineEdit* edit(CSettingDlg& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

class SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        original = app::readSettings();
        originalFolders = app::readImageFolders();
    }
    void TearDown() override {
        app::applySettings(original);
        static_cast<void>(app::writeImageFolders(originalFolders));
        static_cast<void>(testing::takeMessages());
    }
    app::ReportSettings original;
    std::vector<std::string> originalFolders;
};

TEST_F(SettingTest, OkStoresTheTypedPathsAndReloadsTheDictionary) {
    const QString dictionary = testing::scratchDir() + QStringLiteral("/typed-dictionary.txt");
    QFile file(dictionary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[RegUID]\n[RegDcmElem]\n\"0010\",\"0010\",\"Typed Dictionary "
        "Name\",\"PN\",\"1\",\"\",0\n");
    file.close();
    const QString stylesheet = testing::scratchDir() + QStringLiteral("/typed.xsl");
    ASSERT_EQ(patientNameTagName().find("Typed"), std::string::npos);

    CMainFrame frame;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        // The dialog opens with what the INI holds.
        EXPECT_EQ(edit(dialog, "dictionaryEdit")->text(),
                  QString::fromStdString(original.dictionaryPath));
        edit(dialog, "dictionaryEdit")->setText(dictionary);
        edit(dialog, "stylesheetEdit")->setText(stylesheet);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    }));

    const app::ReportSettings stored = app::readSettings();
    EXPECT_EQ(stored.dictionaryPath, dictionary.toStdString());
    EXPECT_EQ(stored.stylesheetPath, stylesheet.toStdString());
    const QByteArray ini = readAll(testing::iniPath());
    EXPECT_TRUE(ini.contains("typed-dictionary.txt")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("typed.xsl")) << ini.toStdString();
    // The toolkit now names the tag from the reloaded dictionary.
    EXPECT_NE(patientNameTagName().find("Typed"), std::string::npos) << patientNameTagName();
}

TEST_F(SettingTest, CancelWritesNothingAndKeepsTheDictionary) {
    const std::string nameBefore = patientNameTagName();
    CMainFrame frame;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        edit(dialog, "dictionaryEdit")->setText(QStringLiteral("/nowhere/other.txt"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }));
    const app::ReportSettings after = app::readSettings();
    EXPECT_EQ(after.dictionaryPath, original.dictionaryPath);
    EXPECT_EQ(after.stylesheetPath, original.stylesheetPath);
    EXPECT_EQ(patientNameTagName(), nameBefore);
}

TEST_F(SettingTest, BrowseButtonPutsTheChosenFileIntoItsBoxAndKeepsTheCurrentFolder) {
    const QString chosen = testing::scratchDir() + QStringLiteral("/browsed/chosen.xsl");
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folderBefore = QDir::currentPath();

    CMainFrame frame;
    QString title;
    QString stylesheetShown;
    QString dictionaryShown;
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (picker == nullptr) {
                return;
            }
            title = picker->windowTitle();
            picker->setDirectory(QFileInfo(chosen).absolutePath());
            picker->selectFile(chosen);
            QMetaObject::invokeMethod(picker, "accept", Qt::DirectConnection);
        });
        dialog.findChild<QPushButton*>(QStringLiteral("stylesheetBrowse"))->click();
        stylesheetShown = edit(dialog, "stylesheetEdit")->text();
        dictionaryShown = edit(dialog, "dictionaryEdit")->text();
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }));
    EXPECT_EQ(title, QStringLiteral("Read from ..."));
    EXPECT_EQ(stylesheetShown, chosen);
    EXPECT_EQ(dictionaryShown, QString::fromStdString(original.dictionaryPath));
    EXPECT_EQ(QDir::currentPath(), folderBefore);
}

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
    ASSERT_EQ(app::writeImageFolders({kept.toStdString(), dropped.toStdString()}), 1);
    const QString folderBefore = QDir::currentPath();

    CMainFrame frame;
    // Cancel: whatever was changed in the list is not stored.
    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        EXPECT_EQ(listed(dialog), (QStringList{kept, dropped}));
        addFolder(dialog, added);
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }));
    EXPECT_EQ(app::readImageFolders(),
              (std::vector<std::string>{kept.toStdString(), dropped.toStdString()}));

    ASSERT_TRUE(runSetting(frame, [&](CSettingDlg& dialog) {
        addFolder(dialog, added);
        addFolder(dialog, kept);  // listed already
        EXPECT_EQ(listed(dialog), (QStringList{kept, dropped, added}));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("imageFolderList"));
        list->item(1)->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("imageFolderRemove"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    }));
    EXPECT_EQ(app::readImageFolders(),
              (std::vector<std::string>{kept.toStdString(), added.toStdString()}));
    EXPECT_TRUE(readAll(testing::iniPath()).contains("ImageFolders="));
    EXPECT_EQ(QDir::currentPath(), folderBefore);
}

}  // namespace
}  // namespace tarvex::ui
