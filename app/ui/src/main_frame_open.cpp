// The frame's side of opening and closing a report: progress while the loader works, and
// the document, title, recent list and page commands changing together when a page is
// handed to the view.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/message_sink.h"
#include "ui/document_browser.h"
#include "ui/image_pane.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"

namespace tarvex::ui {

void CMainFrame::connectLoader() {
    connect(m_pLoader, &ReportLoader::progress, this, &CMainFrame::onOpenProgress);
    connect(m_pLoader, &ReportLoader::failed, this, &CMainFrame::onOpenFailed);
    connect(m_pLoader, &ReportLoader::pageHandedOver, this, &CMainFrame::onPageHandedOver);
    connect(m_pLoader, &ReportLoader::loaded, this, &CMainFrame::onPageLoaded);
}

void CMainFrame::openDocument(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    if (isBrowsable(path)) {
        openFolder(path);
        return;
    }
    m_strRecentOpening.clear();
    m_pLoader->open(path);
}

void CMainFrame::newDocument() {
    clearDocument();
}

void CMainFrame::closeDocument() {
    clearDocument();
}

void CMainFrame::clearDocument() {
    m_pLoader->cancel();
    endProgress();
    m_doc.newDocument();
    m_pView->clearPage();
    m_pOutline->clear();
    m_pImagePane->clear();
    m_bPageLoading = false;
    m_pPathLabel->clear();
    m_pPathLabel->setToolTip(QString());
    updateTitle();
    updateDocumentActions();
}

void CMainFrame::onOpenProgress(const QString& /*path*/, int percent, const QString& what) {
    m_pProgress->setValue(percent);
    m_pProgress->show();
    statusBar()->showMessage(what);
}

void CMainFrame::endProgress() {
    m_pProgress->hide();
    statusBar()->clearMessage();
}

void CMainFrame::onOpenFailed(const QString& path, const QString& message) {
    endProgress();
    if (path == m_strRecentOpening) {
        m_recentFiles.remove(path);
        updateRecentFileMenu();
    }
    m_strRecentOpening.clear();
    // Which file failed, and why, in the viewer's own words.
    const QString text =
        message + QStringLiteral("\n\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    platform::showMessage(text.toStdString(), platform::MessageIcon::Warning);
}

void CMainFrame::onPageHandedOver(const QString& path) {
    m_strRecentOpening.clear();
    m_doc.setPathName(path.toStdString());
    m_pImagePane->clear();  // its image belonged to the report replaced
    if (m_mode == Mode::Window) {
        m_recentFiles.add(path);
        updateRecentFileMenu();
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    m_pPathLabel->setText(
        m_pPathLabel->fontMetrics().elidedText(shown, Qt::ElideMiddle, m_pPathLabel->maximumWidth()));
    m_pPathLabel->setToolTip(shown);
    m_bPageLoading = true;
    m_pOutline->showDocument(path);
    updateTitle();
    updateDocumentActions();  // off until the page has loaded
}

void CMainFrame::onPageLoaded(const QString& /*path*/, bool ok) {
    endProgress();
    m_bPageLoading = false;
    updateDocumentActions();
    updateZoomIndicator();
    if (!ok) {
        statusBar()->showMessage(tr("The page could not be loaded."), 5000);
        return;
    }
    // The keyboard goes to the report: PgDn, arrows and Ctrl+End scroll it at once; unless
    // the user is walking the document browser's list with the arrows.
    if (!m_pBrowser->isAncestorOf(QApplication::focusWidget())) {
        m_pView->setFocus(Qt::OtherFocusReason);
    }
}

void CMainFrame::updateDocumentActions() {
    // A page still loading cannot be printed or exported yet.
    const bool report = m_pView->showsReport() && !m_bPageLoading;
    for (const Command command : {kCmdExportPdf, kCmdPrint, kCmdPrintPreview}) {
        if (QAction* page = action(command)) {
            page->setEnabled(report);
        }
    }
}

}  // namespace tarvex::ui
