// The main window: menu, toolbar, status bar and the report view around the one document.
//
// The frame only shows and forwards: opening goes to the document (which points the view at the
// page it made), the Setting command's storing and reloading to the application core.
#pragma once

#include <memory>

#include <QMainWindow>

#include "appcore/tarvex_doc.h"
#include "ui/commands.h"
#include "ui/recent_file_list.h"

class QLabel;
class QToolBar;

namespace tarvex::ui {

class CTarvexView;
class FindBar;
class PaperJob;
class ReportPaper;

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    [[nodiscard]] CTarvexView* view() const { return m_pView; }
    [[nodiscard]] const app::CTarvexDoc& document() const { return m_doc; }
    [[nodiscard]] const RecentFileList& recentFiles() const { return m_recentFiles; }
    [[nodiscard]] FindBar* findBar() const { return m_pFindBar; }
    // The action of a command (menu, toolbar or shortcut), or nullptr.
    [[nodiscard]] QAction* action(Command command) const;

    // Opens path as the document; on success the title and the recent-file list follow it.
    // false: the document showed why and the previous document stays current.
    bool openDocument(const QString& path);
    void newDocument();

    // Commands.
    void onFileOpen();
    void onFilePrint();
    void onPrintPreview();
    void onPrintSetup();
    void onExportPdf();
    void onSetting();
    void onAbout();

    // Paper output: print, preview, export and the page set-up they share.
    [[nodiscard]] ReportPaper* paper() const { return m_pPaper; }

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
    void updateLockIndicators();

    void updateTitle();
    void openRecentFile(int index);
    void onPaperJobStarted(PaperJob* job);

    QToolBar* m_pToolBar = nullptr;
    CTarvexView* m_pView = nullptr;
    FindBar* m_pFindBar = nullptr;
    app::CTarvexDoc m_doc;
    RecentFileList m_recentFiles;
    ReportPaper* m_pPaper = nullptr;
    QList<QAction*> m_recentActions;
    QAction* m_pRecentPlaceholder = nullptr;
    QLabel* m_pCapIndicator = nullptr;
    QLabel* m_pNumIndicator = nullptr;
    QLabel* m_pScrlIndicator = nullptr;
    bool m_bClosePending = false;  // closing waits for the running print job
};

}  // namespace tarvex::ui
