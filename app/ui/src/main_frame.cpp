/*
 * Builds the main window around the report view and carries out its open, print, export, settings,
 * close and drag-and-drop commands. The constructor creates the view and find bar, the
 * ReportLoader that fills the view, then the actions, docks, menus and bars, and last the
 * ReportPaper that prints and exports. openDocument hands paths to the loader, and ReportPaper's
 * printed and pdfSaved signals report each job's outcome in the status bar or a message box. A
 * running paper job turns away new jobs and defers closing: closeEvent sets m_bClosePending, and
 * the job's result handler calls close() again.
 */
#include "ui/main_frame.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "appcore/app_session.h"
#include "appcore/image_folders.h"
#include "appcore/open_pipeline.h"
#include "edit_commands.h"
#include "ui/about_dlg.h"
#include "ui/fallback_icons.h"
#include "print/page_setup_store.h"
#include "ui/find_bar.h"
#include "ui/paper_job.h"
#include "ui/print_preview_dialog.h"
#include "ui/report_loader.h"
#include "ui/report_paper.h"
#include "ui/setting_dlg.h"
#include "ui/tarvex_view.h"
#include "ui/window_memory.h"

namespace tarvex::ui {

namespace {

// The first local file among the dropped URLs, or an empty string.
QString droppedFile(const QMimeData* data) {
    // A drag of text or other data without URLs yields no file, so the drag is refused.
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // Only the first local file counts: remote URLs are skipped and further files are ignored, so
    // a web link followed by /data/a.dcm yields /data/a.dcm.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

}  // namespace

CMainFrame::CMainFrame(Mode mode, QWidget* parent) : QMainWindow(parent), m_mode(mode) {
    // The first open's transform then finds the stylesheet compiled (12-15 ms a thread).
    m_stylesheetAhead = std::jthread([stylesheet = app::readSettings().stylesheetPath] {
        app::prepareStylesheetAhead(stylesheet);
    });
    setWindowIcon(commandIcon(IconKind::Application));
    setAcceptDrops(true);

    auto* centre = new QWidget(this);
    m_pView = new CTarvexView(centre);
    m_pFindBar = new FindBar(m_pView, centre);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pView, 1);
    layout->addWidget(m_pFindBar);
    setCentralWidget(centre);
    // The browser's own widget would take dropped files; the frame opens them instead.
    m_pView->installEventFilter(this);

    m_doc.setView(m_pView);
    m_pLoader = new ReportLoader(m_pView, this);
    createImagePane();  // before the menus: View lists it
    // createMenus and createToolBar fetch actions with action(), which gives null for a command
    // not yet made, so the actions, the browser's Open Folder action and the docks must exist
    // before them.
    createActions();
    createBrowser();
    createOutline();
    createMenus();
    createToolBar();
    createStatusBar();
    // Must follow createActions, or action() would hand EditCommands null pointers.
    m_pEdit = new EditCommands(m_pView,
                               {action(kCmdUndo), action(kCmdCut), action(kCmdCopy),
                                action(kCmdPaste)},
                               this);
    connectLoader();
    updateRecentFileMenu();
    updateTitle();
    updateDocumentActions();
    // A default size; in window mode restoreWindowLayout runs after it, while the batch frame
    // keeps it.
    resize(900, 700);
    if (m_mode == Mode::Window) {
        restoreWindowLayout(*this);
        // The View menu's ticks follow the bars as they were restored.
        action(kCmdToggleToolBar)->setChecked(!m_pToolBar->isHidden());
        action(kCmdToggleStatusBar)->setChecked(!statusBar()->isHidden());
    }

    // The print, preview and export commands below ask jobRunning() on this object before starting
    // another job.
    m_pPaper = new ReportPaper(m_pView, this);
    connect(m_pPaper, &ReportPaper::jobStarted, this, &CMainFrame::onPaperJobStarted);
    connect(m_pPaper, &ReportPaper::printed, this, [this](bool ok, const QString& error) {
        // When closeEvent deferred a close for this job, the window closes now instead of
        // reporting the result.
        if (m_bClosePending) {
            close();
        } else if (ok) {
            statusBar()->showMessage(tr("The report was sent to the printer."), 5000);
        } else {
            QMessageBox::warning(this, windowTitle(),
                                 tr("The report could not be printed.\n%1").arg(error));
        }
    });
    connect(m_pPaper, &ReportPaper::pdfSaved, this,
            [this](const QString& path, bool ok, const QString& error) {
                // As for printing, a pending close comes before the result message.
                if (m_bClosePending) {
                    close();
                } else if (ok) {
                    statusBar()->showMessage(
                        tr("Saved %1").arg(QDir::toNativeSeparators(path)), 5000);
                } else {
                    QMessageBox::warning(this, windowTitle(), error);
                }
            });
}

// Destroying the std::jthread member joins it, so destruction waits for a stylesheet preparation
// still under way.
CMainFrame::~CMainFrame() = default;

void CMainFrame::updateTitle() {
    setWindowTitle(tr("%1 - Tarvex").arg(QString::fromStdString(m_doc.title())));
}

void CMainFrame::openRecentFile(int index) {
    // The list is reread first because another window may have changed it; index then refers to
    // the fresh list, and value() gives an empty string for an index past its end, which ends
    // here.
    m_recentFiles.reload();
    updateRecentFileMenu();
    const QString path = m_recentFiles.files().value(index);
    if (path.isEmpty()) {
        return;
    }
    openDocument(path);
    // An entry that no longer opens leaves the list, as the framework does.
    m_strRecentOpening = path;
}

void CMainFrame::onFileOpen() {
    // The start folder is the last one used by an Open chooser, else the current document's
    // folder, else the dialog's own default.
    QString folder = lastFolder(Chooser::Open);
    if (folder.isEmpty() && !m_doc.pathName().empty()) {
        folder = QFileInfo(QString::fromStdString(m_doc.pathName())).absolutePath();
    }
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open"), folder,
        tr("All Files (*);;DICOM files (*.dcm *.DCM *.dicom *.dic);;XML reports (*.xml);;"
           "HTML reports (*.html *.htm)"));
    if (!path.isEmpty()) {
        rememberFolder(Chooser::Open, path);
        openDocument(path);
    }
}

void CMainFrame::onPaperJobStarted(PaperJob* job) {
    // Long reports take a while: the status bar follows the job.
    connect(job, &PaperJob::progress, this, [this](const QString& step, int done, int total) {
        // done counts finished steps from zero, so the shown number is the current step: done 0 of
        // total 12 shows "(1 of 12)".
        statusBar()->showMessage(tr("%1... (%2 of %3)").arg(step).arg(done + 1).arg(total));
    });
    // Clearing the message lets the status bar's messageChanged handler put "Ready" back.
    connect(job, &PaperJob::finished, this, [this] { statusBar()->clearMessage(); });
}

void CMainFrame::onFilePrint() {
    if (!m_pView->showsReport()) {
        return;
    }
    // Only one paper job at a time; a second request gets a five-second status message.
    if (m_pPaper->jobRunning()) {
        statusBar()->showMessage(tr("A print job is still running."), 5000);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The dialog starts from the stored layout, and the layout and printer left in it are what
    // print() receives.
    printer.setPageLayout(m_pPaper->paperLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print"));
    if (dialog.exec() == QDialog::Accepted) {
        // The outcome arrives later through the printed handler connected in the constructor.
        static_cast<void>(m_pPaper->print(printTargetOf(printer), printer.pageLayout()));
    }
}

void CMainFrame::onPrintPreview() {
    if (m_pPaper->jobRunning()) {
        statusBar()->showMessage(tr("A print job is still running."), 5000);
        return;
    }
    PrintPreviewDialog dialog(m_pPaper, this);
    if (dialog.start()) {
        dialog.exec();
    }
}

void CMainFrame::onPrintSetup() {
    // Paper, orientation and margins for printing and PDF export alike; kept in the settings.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(m_pPaper->paperLayout());
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Setup"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A rejected layout leaves the stored one, shared by printing and PDF export, untouched.
    if (!print::paperLayoutUsable(printer.pageLayout())) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The margins leave no room for the report; the page set-up was "
                                "not changed."));
        return;
    }
    // Later print dialogs, PDF export and batch printing read this layout back through
    // paperLayout().
    m_pPaper->setPaperLayout(printer.pageLayout());
}

void CMainFrame::onExportPdf() {
    if (!m_pView->showsReport()) {
        return;
    }
    if (m_pPaper->jobRunning()) {
        statusBar()->showMessage(tr("A print job is still running."), 5000);
        return;
    }
    // The last suffix is swapped for .pdf: /data/ct.report.dcm gives ct.report.pdf; with no
    // document path the name stays empty.
    const QString proposed = QFileInfo(QString::fromStdString(m_doc.pathName())).completeBaseName();
    const QString name = proposed.isEmpty() ? QString() : proposed + QStringLiteral(".pdf");
    const QString folder = lastFolder(Chooser::Export);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export as PDF"), folder.isEmpty() ? name : QDir(folder).filePath(name),
        tr("PDF files (*.pdf)"));
    if (!path.isEmpty()) {
        rememberFolder(Chooser::Export, path);
        // The outcome arrives through the pdfSaved handler connected in the constructor.
        static_cast<void>(m_pPaper->exportPdf(path));
    }
}

void CMainFrame::onSetting() {
    // folders is kept to compare with the user's choice after the dialog closes.
    const app::ReportSettings current = app::readSettings();
    CSettingDlg dialog(this);
    dialog.setDictionaryPath(QString::fromStdString(current.dictionaryPath));
    dialog.setStylesheetPath(QString::fromStdString(current.stylesheetPath));
    const std::vector<std::string> folders = app::readImageFolders();
    QStringList shown;
    for (const std::string& folder : folders) {
        shown.append(QString::fromStdString(folder));
    }
    dialog.setImageFolders(shown);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The worker reads the settings and the dictionary: let it finish its step first.
    const QString reopen = m_pLoader->isBusy() ? m_pLoader->pendingPath()
                                               : QString::fromStdString(m_doc.pathName());
    // The loader is cancelled and waited for, then pictures and document readers stopped, so
    // nothing reads the dictionary, stylesheet or image folders while they change below.
    m_pLoader->cancel();
    m_pLoader->waitUntilIdle();
    m_pView->stopPictures();  // its pictures are drawn from files read with the dictionary
    // The returned flag is handed back to resumeDocumentReaders once the new settings are in
    // place.
    const bool rescan = stopDocumentReaders();
    app::applySettings(
        {dialog.dictionaryPath().toStdString(), dialog.stylesheetPath().toStdString()});
    std::vector<std::string> chosen;
    for (const QString& folder : dialog.imageFolders()) {
        chosen.push_back(folder.toStdString());
    }
    // The folders are written only when the list differs in content or order; the write's result
    // is discarded.
    if (chosen != folders) {
        (void)app::writeImageFolders(chosen);
    }
    resumeDocumentReaders(rescan);
    // The report on screen is shown again with the new dictionary, stylesheet and folders.
    if (!reopen.isEmpty()) {
        openDocument(reopen);
    }
}

void CMainFrame::onAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The engine still renders into the printer: the window goes when the job is done.
    if (m_pPaper->jobRunning()) {
        // The close is ignored and remembered; the printed or pdfSaved handler calls close() again
        // when the job ends, which comes back here.
        m_bClosePending = true;
        statusBar()->showMessage(tr("Closing after the print job..."));
        event->ignore();
        return;
    }
    m_pLoader->cancel();
    // Only a window-mode frame stores its layout; the hidden batch frame leaves the saved layout
    // as it was.
    if (m_mode == Mode::Window) {
        saveWindowLayout(*this);
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting only drags that carry a local file makes the cursor show that anything else cannot
    // be dropped.
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    openDocument(path);
}

// Installed on the view and, through ChildAdded, on each widget child it later gains, so a file
// dropped anywhere over the browser reaches the frame's own drag handlers.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            // The browser creates its drawing widget late; watch it as well.
            if (auto* child = static_cast<QChildEvent*>(event)->child();
                child != nullptr && child->isWidgetType()) {
                // The new child is filtered too, and its own later children come through this same
                // case.
                child->installEventFilter(this);
            }
            break;
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            // Returning true keeps the watched widget from handling the drag itself.
            return true;
        case QEvent::DragMove:
            // Each drag move is accepted or refused by the same local-file test as the drag's
            // entry.
            event->setAccepted(
                !droppedFile(static_cast<QDragMoveEvent*>(event)->mimeData()).isEmpty());
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarvex::ui
