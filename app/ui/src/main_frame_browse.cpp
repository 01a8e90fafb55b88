// The frame's side of the document browser: File > Open Folder..., the dock beside the report,
// the scan's progress in the status bar, and the chosen document shown in the view.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>
#include <QWebEngineSettings>

#include "platform/message_sink.h"
#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui/window_memory.h"

namespace tarvex::ui {

// Open Folder is made here rather than in createActions; its data lets action(kCmdOpenFolder) find
// it, so this must run before createMenus.
void CMainFrame::createBrowser() {
    auto* open = new QAction(tr("Open &Folder..."), this);
    open->setData(static_cast<int>(kCmdOpenFolder));
    open->setStatusTip(tr("List the documents of a folder or a DICOMDIR"));
    open->setToolTip(tr("Open Folder"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addAction(open);
    connect(open, &QAction::triggered, this, &CMainFrame::onFileOpenFolder);

    // An encapsulated PDF document is shown by the engine's own PDF viewer.
    m_pView->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    m_pView->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);

    m_pBrowser = new DocumentBrowser(this);
    m_pBrowserDock = new QDockWidget(tr("Documents"), this);
    // Qt's saved window state identifies docks by their object name.
    m_pBrowserDock->setObjectName(QStringLiteral("documentBrowserDock"));
    m_pBrowserDock->setWidget(m_pBrowser);
    m_pBrowserDock->toggleViewAction()->setText(tr("&Documents"));
    m_pBrowserDock->toggleViewAction()->setStatusTip(tr("Show or hide the document browser"));
    addDockWidget(Qt::TopDockWidgetArea, m_pBrowserDock);
    // The dock starts hidden; openFolder shows and raises it.
    m_pBrowserDock->hide();

    m_pScanProgress = new QProgressBar(this);
    m_pScanProgress->setObjectName(QStringLiteral("scanProgress"));
    // The bar runs in percent, appears with the first progress report and is hidden again by
    // onBrowseFinished.
    m_pScanProgress->setRange(0, 100);
    m_pScanProgress->setMaximumWidth(120);
    m_pScanProgress->setTextVisible(false);
    m_pScanProgress->hide();
    statusBar()->addPermanentWidget(m_pScanProgress);

    connect(m_pBrowser, &DocumentBrowser::progress, this, [this](int percent, const QString& text) {
        m_pScanProgress->setValue(percent);
        m_pScanProgress->show();
        statusBar()->showMessage(text);
    });
    connect(m_pBrowser, &DocumentBrowser::scanFinished, this, &CMainFrame::onBrowseFinished);
    connect(m_pBrowser, &DocumentBrowser::documentChosen, this,
            [this](const QString& path) { openDocument(path); });
    // A listed entry that cannot be opened is not opened; its path and problem go to the status
    // bar.
    connect(m_pBrowser, &DocumentBrowser::problemChosen, this,
            [this](const QString& path, const QString& problem) {
                statusBar()->showMessage(
                    tr("%1: %2").arg(QDir::toNativeSeparators(path), problem));
            });
}

void CMainFrame::onFileOpenFolder() {
    const QString path = QFileDialog::getExistingDirectory(this, tr("Open Folder"),
                                                           lastFolder(Chooser::Open));
    if (!path.isEmpty()) {
        // rememberFolder is given a file inside the folder, as elsewhere, so /scans/day1/. makes
        // /scans/day1 itself the remembered folder.
        rememberFolder(Chooser::Open, QDir(path).filePath(QStringLiteral(".")));
        openFolder(path);
    }
}

void CMainFrame::openFolder(const QString& path) {
    // The absolute path is kept so it compares equal with the recent-file entry it may have come
    // from and with the one added on success.
    m_strBrowsing = QFileInfo(path).absoluteFilePath();
    m_pBrowserDock->show();
    m_pBrowserDock->raise();
    m_pBrowser->scan(m_strBrowsing);
}

void CMainFrame::onBrowseFinished(const QString& text, bool ok) {
    m_pScanProgress->hide();
    statusBar()->showMessage(text);
    if (!ok) {
        // A failed folder leaves the recent list only when it was opened from that list;
        // m_strRecentOpening is cleared either way so a later failure is not mistaken for it.
        if (m_strBrowsing == m_strRecentOpening) {
            m_recentFiles.remove(m_strBrowsing);
            updateRecentFileMenu();
        }
        m_strRecentOpening.clear();
        // The message goes through the platform sink, which main sets to message boxes only in
        // window mode.
        platform::showMessage(text.toStdString(), platform::MessageIcon::Warning);
        return;
    }
    // Batch runs add nothing to the recent list.
    if (m_mode == Mode::Window) {
        m_recentFiles.add(m_strBrowsing);
        updateRecentFileMenu();
    }
    // Focus moves to the list so the keyboard can pick a document at once.
    m_pBrowser->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarvex::ui
