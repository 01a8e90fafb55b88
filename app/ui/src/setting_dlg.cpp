/*
 * A modal dialog for the dictionary file, the XSL stylesheet and a list of image folders. The
 * setters fill the stored members and the widgets together. accept copies the widgets back into
 * the members, but only once both paths pass their checks; Cancel leaves the members as the
 * setters left them. Each file dialog restores the process's current directory afterwards.
 */
#include "ui/setting_dlg.h"

#include <optional>
#include <string>
#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "appcore/setting_check.h"
#include "platform/message_sink.h"
#include "ui/window_memory.h"

namespace tarvex::ui {

CSettingDlg::CSettingDlg(QWidget* parent)
    : QDialog(parent),
      m_pDictionaryEdit(new QLineEdit(this)),
      m_pStylesheetEdit(new QLineEdit(this)),
      m_pImageFolderList(new QListWidget(this)) {
    setWindowTitle(tr("Setting"));
    setModal(true);

    auto* ok = new QPushButton(tr("Ok"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* browseDictionary = new QPushButton(tr("..."), this);
    auto* browseStylesheet = new QPushButton(tr("..."), this);
    ok->setDefault(true);
    // Enter presses Ok wherever the keyboard is, also right after a browse: the "..." buttons
    // never become the default button.
    for (QPushButton* button : {cancel, browseDictionary, browseStylesheet}) {
        button->setAutoDefault(false);
    }
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    browseDictionary->setObjectName(QStringLiteral("dictionaryBrowse"));
    browseStylesheet->setObjectName(QStringLiteral("stylesheetBrowse"));
    m_pDictionaryEdit->setObjectName(QStringLiteral("dictionaryEdit"));
    m_pStylesheetEdit->setObjectName(QStringLiteral("stylesheetEdit"));
    auto* addFolder = new QPushButton(tr("Add..."), this);
    auto* removeFolder = new QPushButton(tr("Remove"), this);
    addFolder->setAutoDefault(false);
    removeFolder->setAutoDefault(false);
    addFolder->setObjectName(QStringLiteral("imageFolderAdd"));
    removeFolder->setObjectName(QStringLiteral("imageFolderRemove"));
    m_pImageFolderList->setObjectName(QStringLiteral("imageFolderList"));
    // Extended selection lets Remove delete several folders at once.
    m_pImageFolderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is kept to about six text lines high.
    m_pImageFolderList->setMaximumHeight(m_pImageFolderList->fontMetrics().height() * 6);
    for (QPushButton* small : {browseDictionary, browseStylesheet}) {
        // Each browse button is as wide as "...." plus 16 pixels.
        small->setFixedWidth(small->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    }
    // At least 40 average characters wide; the stylesheet box shares the grid column, so it widens
    // with it.
    m_pDictionaryEdit->setMinimumWidth(m_pDictionaryEdit->fontMetrics().averageCharWidth() * 40);

    connect(ok, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingDlg::reject);
    connect(browseDictionary, &QPushButton::clicked, this, [this] {
        browseInto(m_pDictionaryEdit,
                   tr("Dictionaries (*.txt *.TXT *.mdb *.MDB);;Text dictionaries (*.txt *.TXT);;"
                      "Access databases (*.mdb *.MDB);;All files (*)"));
    });
    connect(browseStylesheet, &QPushButton::clicked, this, [this] {
        browseInto(m_pStylesheetEdit,
                   tr("XSL stylesheets (*.xsl *.XSL *.xslt);;All files (*)"));
    });
    connect(addFolder, &QPushButton::clicked, this, &CSettingDlg::addImageFolder);
    connect(removeFolder, &QPushButton::clicked, this, [this] {
        // Deleting a list item removes it from the widget. Nothing is stored until accept.
        qDeleteAll(m_pImageFolderList->selectedItems());
    });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("DICOM Dictionary:"), this), 0, 0);
    grid->addWidget(m_pDictionaryEdit, 0, 1);
    grid->addWidget(browseDictionary, 0, 2);
    grid->addWidget(new QLabel(tr("XSL File:"), this), 1, 0);
    grid->addWidget(m_pStylesheetEdit, 1, 1);
    grid->addWidget(browseStylesheet, 1, 2);
    auto* folderButtons = new QVBoxLayout;
    folderButtons->addWidget(addFolder);
    folderButtons->addWidget(removeFolder);
    folderButtons->addStretch();
    grid->addWidget(new QLabel(tr("Image folders:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_pImageFolderList, 2, 1);
    grid->addLayout(folderButtons, 2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Tab order: the buttons first, then the dictionary row, then the stylesheet row.
    setTabOrder(ok, cancel);
    setTabOrder(cancel, browseDictionary);
    setTabOrder(browseDictionary, m_pDictionaryEdit);
    setTabOrder(m_pDictionaryEdit, m_pStylesheetEdit);
    setTabOrder(m_pStylesheetEdit, browseStylesheet);
    // The folder list and its two buttons come after the stylesheet row.
    setTabOrder(browseStylesheet, m_pImageFolderList);
    setTabOrder(m_pImageFolderList, addFolder);
    setTabOrder(addFolder, removeFolder);
}

// The member is the value that remains if the dialog is cancelled.
void CSettingDlg::setDictionaryPath(const QString& path) {
    m_strDictionaryPath = path;
    m_pDictionaryEdit->setText(path);
}

void CSettingDlg::setStylesheetPath(const QString& path) {
    m_strStylesheetPath = path;
    m_pStylesheetEdit->setText(path);
}

void CSettingDlg::setImageFolders(const QStringList& folders) {
    m_imageFolders = folders;
    m_pImageFolderList->clear();
    m_pImageFolderList->addItems(folders);
}

// Both checks run while the array is built, before any problem is shown. Only the first problem
// found is reported: its box gets focus with its text selected, and nothing is stored.
void CSettingDlg::accept() {
    // What the user sees in the boxes at Ok is what gets stored, once each path really loads.
    const QString dictionary = m_pDictionaryEdit->text().trimmed();
    const QString stylesheet = m_pStylesheetEdit->text().trimmed();
    const std::pair<QLineEdit*, std::optional<std::string>> checks[] = {
        {m_pDictionaryEdit, app::checkDictionaryFile(dictionary.toStdString())},
        {m_pStylesheetEdit, app::checkStylesheetFile(stylesheet.toStdString())},
    };
    for (const auto& [edit, problem] : checks) {
        if (problem) {
            platform::showMessage(*problem, platform::MessageIcon::Warning);
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    m_strDictionaryPath = dictionary;
    m_strStylesheetPath = stylesheet;
    // The folder list is rebuilt from the rows in their shown order.
    m_imageFolders.clear();
    for (int row = 0; row < m_pImageFolderList->count(); ++row) {
        m_imageFolders.append(m_pImageFolderList->item(row)->text());
    }
    QDialog::accept();
}

// Picks a folder and adds its absolute path unless a row has exactly that text. A cancelled dialog
// returns an empty string and adds nothing.
void CSettingDlg::addImageFolder() {
    const QString folder = QDir::currentPath();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Image folder"));
    QDir::setCurrent(folder);
    if (chosen.isEmpty()) {
        return;
    }
    const QString absolute = QDir(chosen).absolutePath();
    if (m_pImageFolderList->findItems(absolute, Qt::MatchExactly).isEmpty()) {
        m_pImageFolderList->addItem(absolute);
    }
}

// The chosen file is remembered for later dialogs and shown with native separators. An empty
// choice leaves the box unchanged.
void CSettingDlg::browseInto(QLineEdit* edit, const QString& filter) {
    const QString folder = QDir::currentPath();
    const QFileInfo current(edit->text().trimmed());
    // The empty check is needed because the folder of an empty path is the current directory,
    // which exists. For example, a box holding C:/x/dict.txt, where C:/x exists, starts the dialog
    // in C:/x.
    const QString start = current.absoluteDir().exists() && !edit->text().trimmed().isEmpty()
                        ? current.absolutePath()
                        : lastFolder(Chooser::Setting);
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Read from ..."), start, filter);
    QDir::setCurrent(folder);
    if (!chosen.isEmpty()) {
        rememberFolder(Chooser::Setting, chosen);
        edit->setText(QDir::toNativeSeparators(chosen));
    }
}

}  // namespace tarvex::ui
