// The main window: menu, toolbar, status bar and the report view around the one document.
//
// The frame only shows and forwards: opening goes to the report loader, which runs the
// document's steps off the UI thread and hands the page to the view; the Setting command's
// storing and reloading goes to the application core. The title, the page and the commands
// that act on the page (Export, Print) always belong to the same report: they change
// together when a page is handed to the view, and a failed open changes none of them.
#pragma once

#include <memory>
#include <thread>

#include <QMainWindow>

#include "appcore/tarvex_doc.h"
#include "ui/commands.h"
#include "ui/recent_file_list.h"

class QDockWidget;
class QLabel;
class QProgressBar;
class QToolBar;

namespace tarvex::ui {

class CTarvexView;
class DocumentBrowser;
class OutlineDock;
class VersionLookup;
class EditCommands;
class FindBar;
class ImagePane;
class PaperJob;
class ReportLoader;
class ReportPaper;

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    enum class Mode {
        Window,  // the user's window: recent files, layout and folders are remembered
        Batch,   // --pdf / --print: nothing is remembered, the user's settings stay untouched
    };
    explicit CMainFrame(Mode mode = Mode::Window, QWidget* parent = nullptr);
    ~CMainFrame() override;

    [[nodiscard]] CTarvexView* view() const { return m_pView; }
    [[nodiscard]] const app::CTarvexDoc& document() const { return m_doc; }
    [[nodiscard]] const RecentFileList& recentFiles() const { return m_recentFiles; }
    [[nodiscard]] FindBar* findBar() const { return m_pFindBar; }
    [[nodiscard]] ReportLoader* loader() const { return m_pLoader; }
    // The action of a command (menu, toolbar or shortcut), or nullptr.
    [[nodiscard]] QAction* action(Command command) const;

    // Starts opening path in the background. When its page is handed to the view, the
    // document, title and recent-file list follow it; when it fails, its message is shown
    // and nothing else changes. A newer open, New or Close drops an open still running.
    // A folder or a DICOMDIR is listed in the document browser instead (see openFolder).
    void openDocument(const QString& path);
    // Lists the documents below a folder, or those a DICOMDIR names, in the browser beside the
    // report; the scan runs in the background with its progress in the status bar.
    void openFolder(const QString& path);
    [[nodiscard]] DocumentBrowser* browser() const { return m_pBrowser; }
    [[nodiscard]] QDockWidget* browserDock() const { return m_pBrowserDock; }
    [[nodiscard]] OutlineDock* outline() const { return m_pOutline; }
    [[nodiscard]] QDockWidget* outlineDock() const { return m_pOutlineDock; }
    // F6: the keyboard goes from the outline to the page, or from anywhere else to the outline.
    void switchPane();
    // The earlier version of the report shown, as the browser's list knows it (empty: none).
    [[nodiscard]] const QString& previousVersion() const { return m_strPrevious; }
    // View > Compare with Previous: both versions side by side, the changes marked.
    void onCompareWithPrevious();
    // New and Close: the empty, untitled document with an empty page.
    void newDocument();
    void closeDocument();

    // Commands.
    void onFileOpen();
    void onFileOpenFolder();
    void onFilePrint();
    void onPrintPreview();
    void onPrintSetup();
    void onExportPdf();
    void onSetting();
    void onAbout();

    // Paper output: print, preview, export and the page set-up they share.
    [[nodiscard]] ReportPaper* paper() const { return m_pPaper; }

    // The image pane (a dock, hidden until a picture of the report is clicked).
    [[nodiscard]] ImagePane* imagePane() const { return m_pImagePane; }
    [[nodiscard]] QDockWidget* imageDock() const { return m_pImageDock; }
    // Opens the picture at a picture address of the report on screen in the image pane.
    void openPicture(const QUrl& url);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // main_frame_menus.cpp
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void updateRecentFileMenu();
    void updateZoomIndicator();

    // main_frame_browse.cpp
    void createBrowser();
    void onBrowseFinished(const QString& text, bool ok);

    // main_frame_outline.cpp
    void createOutline();
    void findPreviousVersion(const QString& path, bool loaded);
    // The page names previous as its earlier version; Compare with Previous opens both.
    void linkPreviousVersion(const QString& previous);
    // Before the dictionary changes: the outline, the browser's scan and the look-up of the
    // earlier version stop reading files. True when the browser's scan was cut short.
    bool stopDocumentReaders();
    // After it changed: a scan cut short starts again.
    void resumeDocumentReaders(bool rescan);
    // main_frame_images.cpp
    void createImagePane();

    // main_frame_open.cpp
    void connectLoader();
    void onOpenFailed(const QString& path, const QString& message);
    void onPageHandedOver(const QString& path);
    void onPageLoaded(const QString& path, bool ok);
    void onOpenProgress(const QString& path, int percent, const QString& what);
    void endProgress();
    void clearDocument();
    void updateDocumentActions();

    void updateTitle();
    void openRecentFile(int index);
    void findAgain(bool backward);
    void onPaperJobStarted(PaperJob* job);

    Mode m_mode;
    QToolBar* m_pToolBar = nullptr;
    CTarvexView* m_pView = nullptr;
    FindBar* m_pFindBar = nullptr;
    ReportLoader* m_pLoader = nullptr;
    EditCommands* m_pEdit = nullptr;
    app::CTarvexDoc m_doc;
    RecentFileList m_recentFiles;
    QString m_strRecentOpening;  // the recent entry being opened; dropped when it fails
    ReportPaper* m_pPaper = nullptr;
    ImagePane* m_pImagePane = nullptr;
    QDockWidget* m_pImageDock = nullptr;
    QList<QAction*> m_recentActions;
    QAction* m_pRecentPlaceholder = nullptr;
    QLabel* m_pPathLabel = nullptr;
    QLabel* m_pZoomLabel = nullptr;
    QProgressBar* m_pProgress = nullptr;
    DocumentBrowser* m_pBrowser = nullptr;
    OutlineDock* m_pOutline = nullptr;
    QDockWidget* m_pOutlineDock = nullptr;
    QString m_strPrevious;  // the earlier version of the report shown, when known
    VersionLookup* m_pVersions = nullptr;  // looks for it outside the browser's list
    QDockWidget* m_pBrowserDock = nullptr;
    QProgressBar* m_pScanProgress = nullptr;
    QString m_strBrowsing;  // the folder or DICOMDIR being scanned
    bool m_bClosePending = false;  // closing waits for the running print job
    bool m_bPageLoading = false;   // a page was handed to the view and is still loading
    // Compiles the stylesheet while the window comes up; last, so it is joined first.
    std::jthread m_stylesheetAhead;
};

}  // namespace tarvex::ui
