// The frame's actions, menus, toolbar and status bar.
#include <QAction>
#include <QDockWidget>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEnginePage>

#include "ui/fallback_icons.h"
#include "ui/find_bar.h"
#include "ui/key_lock_state.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"

namespace tarvex::ui {

namespace {

// What a command shows: its menu text, its status-bar prompt and its tooltip.
struct CommandText {
    // Menu text, with & marking the mnemonic.
    QString text;
    // Shown in the status bar while the action is hovered.
    QString prompt;
    // When empty, the menu text without its & signs is used.
    QString tip;
};

// An action for command with its status-bar prompt and tooltip.
QAction* makeAction(QWidget* owner, Command command, const CommandText& words) {
    auto* action = new QAction(words.text, owner);
    // The command number in the data is how action() finds this action later.
    action->setData(static_cast<int>(command));
    action->setStatusTip(words.prompt);
    // For example "&Open..." with no tip gives the tooltip "Open...".
    action->setToolTip(words.tip.isEmpty() ? QString(words.text).remove(QLatin1Char('&'))
                                           : words.tip);
    // Adding it to owner makes its shortcuts work in the window even where no menu or toolbar
    // shows it.
    owner->addAction(action);
    return action;
}

}  // namespace

QAction* CMainFrame::action(Command command) const {
    // A linear search by data: the first match wins, and a command with no action yet gives null,
    // so callers must run after that action is made.
    for (QAction* candidate : actions()) {
        if (candidate->data().toInt() == command) {
            return candidate;
        }
    }
    return nullptr;
}

void CMainFrame::createActions() {
    QAction* a = makeAction(this, kCmdNew, {tr("&New"), tr("Create a new document"), tr("New")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(a, &QAction::triggered, this, &CMainFrame::newDocument);

    a = makeAction(this, kCmdOpen, {tr("&Open..."), tr("Open an existing document"), tr("Open")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    a->setIcon(commandIcon(IconKind::Open));
    connect(a, &QAction::triggered, this, &CMainFrame::onFileOpen);

    a = makeAction(this, kCmdClose,
                   {tr("&Close"), tr("Close the active document"), tr("Close")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(a, &QAction::triggered, this, &CMainFrame::closeDocument);

    // The document never writes the file it shows: Save is accepted and does nothing.
    a = makeAction(this, kCmdSave, {tr("&Save"), tr("Save the active document"), tr("Save")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    a = makeAction(this, kCmdPrint,
                   {tr("&Print..."), tr("Print the active document"), tr("Print")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    a->setIcon(commandIcon(IconKind::Print));
    connect(a, &QAction::triggered, this, &CMainFrame::onFilePrint);

    a = makeAction(this, kCmdPrintPreview,
                   {tr("Print Pre&view"), tr("Display full pages"), tr("Print Preview")});
    connect(a, &QAction::triggered, this, &CMainFrame::onPrintPreview);

    a = makeAction(
        this, kCmdPrintSetup,
        {tr("P&rint Setup..."), tr("Change the printer and printing options"), tr("Print Setup")});
    connect(a, &QAction::triggered, this, &CMainFrame::onPrintSetup);

    a = makeAction(this, kCmdExportPdf,
                   {tr("&Export as PDF..."), tr("Save the active document as a PDF file"),
                    tr("Export as PDF")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(a, &QAction::triggered, this, &CMainFrame::onExportPdf);

    a = makeAction(
        this, kCmdExit,
        {tr("E&xit"), tr("Quit the application; prompts to save documents"), tr("Exit")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit closes the window, which passes through closeEvent, so a running print job delays it.
    connect(a, &QAction::triggered, this, &QWidget::close);

    // Undo, Cut, Copy and Paste act where the keyboard is (EditCommands enables them).
    a = makeAction(this, kCmdUndo, {tr("&Undo"), tr("Undo the last action"), tr("Undo")});
    // Each edit command has a second, older shortcut beside the standard one.
    a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    a = makeAction(this, kCmdCut,
                   {tr("Cu&t"), tr("Cut the selection and put it on the Clipboard"), tr("Cut")});
    a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    a = makeAction(this, kCmdCopy,
                   {tr("&Copy"), tr("Copy the selection and put it on the Clipboard"), tr("Copy")});
    a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    a->setIcon(commandIcon(IconKind::Copy));
    a = makeAction(this, kCmdPaste,
                   {tr("&Paste"), tr("Insert Clipboard contents"), tr("Paste")});
    a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});

    a = makeAction(this, kCmdSetting,
                   {tr("&Setting..."), tr("Choose the tag dictionary and the report stylesheet"),
                    tr("Setting")});
    connect(a, &QAction::triggered, this, &CMainFrame::onSetting);

    a = makeAction(this, kCmdFind, {tr("&Find..."), tr("Find text in the report"), tr("Find")});
    a->setShortcut(QKeySequence::Find);
    // Find shows the find bar; Find Next and Find Previous repeat its text through findAgain.
    connect(a, &QAction::triggered, this, [this] { m_pFindBar->activate(); });

    a = makeAction(this, kCmdFindNext,
                   {tr("Find &Next"), tr("Find the next match in the report"), tr("Find Next")});
    a->setShortcut(QKeySequence(Qt::Key_F3));
    connect(a, &QAction::triggered, this, [this] { findAgain(false); });

    a = makeAction(this, kCmdFindPrevious,
                   {tr("Find Pre&vious"), tr("Find the previous match in the report"),
                    tr("Find Previous")});
    a->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(a, &QAction::triggered, this, [this] { findAgain(true); });

    a = makeAction(this, kCmdToggleToolBar,
                   {tr("&Toolbar"), tr("Show or hide the toolbar"), tr("Toggle ToolBar")});
    a->setCheckable(true);
    // Checked to match bars that start visible; the constructor sets the ticks again after a saved
    // layout is restored.
    a->setChecked(true);
    connect(a, &QAction::toggled, this, [this](bool on) { m_pToolBar->setVisible(on); });

    a = makeAction(this, kCmdToggleStatusBar,
                   {tr("&Status Bar"), tr("Show or hide the status bar"), tr("Toggle StatusBar")});
    a->setCheckable(true);
    a->setChecked(true);
    connect(a, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    a = makeAction(this, kCmdZoomIn, {tr("Zoom &In"), tr("Show the report larger"), tr("Zoom In")});
    // Ctrl+= is added because on many keyboards Ctrl++ needs Shift.
    a->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(a, &QAction::triggered, this, [this] {
        // Zoom In and Zoom Out use reciprocal steps, so one of each returns to the start: 1.0
        // becomes 1.25 and then 1.0 again, and 1.0 zoomed out twice becomes 0.64.
        m_pView->zoomBy(1.25);
        updateZoomIndicator();
    });

    a = makeAction(this, kCmdZoomOut,
                   {tr("Zoom &Out"), tr("Show the report smaller"), tr("Zoom Out")});
    a->setShortcut(QKeySequence::ZoomOut);
    connect(a, &QAction::triggered, this, [this] {
        m_pView->zoomBy(1.0 / 1.25);
        updateZoomIndicator();
    });

    a = makeAction(this, kCmdZoomReset,
                   {tr("&Actual Size"), tr("Show the report at its size"), tr("Actual Size")});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(a, &QAction::triggered, this, [this] {
        // Actual Size sets the factor rather than stepping, so any run of steps is undone at once.
        m_pView->setZoomFactor(1.0);
        updateZoomIndicator();
    });

    a = makeAction(this, kCmdAbout,
                   {tr("&About Tarvex..."),
                    tr("Display program information, version number and copyright"), tr("About")});
    a->setIcon(commandIcon(IconKind::About));
    connect(a, &QAction::triggered, this, &CMainFrame::onAbout);

    // RecentFileList::kSize actions are made up front with consecutive command numbers from
    // kCmdRecentFirst; each keeps its index i and opens whatever file is at that position when
    // triggered, so their texts are filled in by updateRecentFileMenu.
    for (int i = 0; i < RecentFileList::kSize; ++i) {
        a = makeAction(this, static_cast<Command>(kCmdRecentFirst + i),
                       {QString(), tr("Open this document"), QString()});
        connect(a, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        m_recentActions.append(a);
    }
    // The placeholder is never added to the window's actions, so action() cannot return it; it is
    // disabled and shown only while the list is empty.
    m_pRecentPlaceholder = new QAction(tr("Recent File"), this);
    m_pRecentPlaceholder->setEnabled(false);
}

// Built only from existing actions and docks, so this runs after createActions, createBrowser,
// createOutline and createImagePane.
void CMainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(action(kCmdNew));
    file->addAction(action(kCmdOpen));
    file->addAction(action(kCmdOpenFolder));
    file->addAction(action(kCmdClose));
    file->addSeparator();
    file->addAction(action(kCmdPrint));
    file->addAction(action(kCmdPrintPreview));
    file->addAction(action(kCmdPrintSetup));
    file->addAction(action(kCmdExportPdf));
    file->addSeparator();
    // The placeholder and the numbered entries share this place; updateRecentFileMenu shows one or
    // the other.
    file->addAction(m_pRecentPlaceholder);
    file->addActions(m_recentActions);
    file->addSeparator();
    file->addAction(action(kCmdExit));
    // Another window may have changed the list since this one last looked.
    connect(file, &QMenu::aboutToShow, this, [this] {
        m_recentFiles.reload();
        updateRecentFileMenu();
    });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(action(kCmdUndo));
    edit->addSeparator();
    edit->addAction(action(kCmdCut));
    edit->addAction(action(kCmdCopy));
    edit->addAction(action(kCmdPaste));
    edit->addSeparator();
    edit->addAction(action(kCmdFind));
    edit->addAction(action(kCmdFindNext));
    edit->addAction(action(kCmdFindPrevious));
    edit->addSeparator();
    edit->addAction(action(kCmdSetting));

    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(action(kCmdToggleToolBar));
    viewMenu->addAction(action(kCmdToggleStatusBar));
    // The docks' own toggle actions keep the ticks in step with the docks.
    viewMenu->addAction(m_pBrowserDock->toggleViewAction());
    viewMenu->addAction(m_pOutlineDock->toggleViewAction());
    viewMenu->addAction(action(kCmdSwitchPane));
    viewMenu->addAction(action(kCmdCompare));
    viewMenu->addAction(m_pImageDock->toggleViewAction());
    viewMenu->addSeparator();
    viewMenu->addAction(action(kCmdZoomIn));
    viewMenu->addAction(action(kCmdZoomOut));
    viewMenu->addAction(action(kCmdZoomReset));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(action(kCmdAbout));
}

void CMainFrame::findAgain(bool backward) {
    // With the find bar hidden or empty there is nothing to repeat, so F3 or Shift+F3 opens the
    // bar instead.
    if (!m_pFindBar->isVisible() || m_pFindBar->text().isEmpty()) {
        m_pFindBar->activate();
        return;
    }
    // backward is true for Find Previous.
    m_pFindBar->findNext(backward);
}

void CMainFrame::createToolBar() {
    m_pToolBar = new QToolBar(tr("Standard"), this);
    // The object name lets the window's saved state put the toolbar back in its place.
    m_pToolBar->setObjectName(QStringLiteral("standardToolBar"));
    m_pToolBar->setMovable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->addAction(action(kCmdOpen));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(action(kCmdCopy));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(action(kCmdPrint));
    m_pToolBar->addAction(action(kCmdAbout));
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    // Closing the bar from its context menu unticks View > Toolbar.
    connect(m_pToolBar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // Skipped while the frame itself is hidden, so hiding the window, which hides the bar too,
        // leaves the tick as it was.
        if (!isHidden()) {
            action(kCmdToggleToolBar)->setChecked(visible);
        }
    });
}

void CMainFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    // The open's progress; the browser's scan bar, added earlier in createBrowser, sits beside it
    // as another permanent widget.
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("openProgress"));
    m_pProgress->setRange(0, 100);
    m_pProgress->setMaximumWidth(160);
    m_pProgress->setTextVisible(false);
    m_pProgress->hide();
    bar->addPermanentWidget(m_pProgress);

    m_pPathLabel = new QLabel(this);
    m_pPathLabel->setObjectName(QStringLiteral("pathIndicator"));
    m_pPathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pPathLabel->setMaximumWidth(420);
    bar->addPermanentWidget(m_pPathLabel);

    m_pZoomLabel = new QLabel(this);
    m_pZoomLabel->setObjectName(QStringLiteral("zoomIndicator"));
    m_pZoomLabel->setAlignment(Qt::AlignCenter);
    // Wide enough for "500%" plus 8 pixels, so the label keeps its width as the zoom changes.
    m_pZoomLabel->setMinimumWidth(m_pZoomLabel->fontMetrics().horizontalAdvance(
                                      QStringLiteral("500%")) + 8);
    bar->addPermanentWidget(m_pZoomLabel);
    updateZoomIndicator();

    new LockIndicators(bar);

    // The message pane shows "Ready" whenever no prompt is up.
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& message) {
        // An empty message comes from clearMessage or from a timed message, such as the
        // five-second ones, running out.
        if (message.isEmpty()) {
            bar->showMessage(tr("Ready"));
        }
    });
    bar->showMessage(tr("Ready"));
}

void CMainFrame::updateZoomIndicator() {
    // Shown as a rounded percent: 1.25 gives "125%", 0.8 gives "80%".
    m_pZoomLabel->setText(tr("%1%").arg(qRound(m_pView->zoomFactor() * 100)));
}

void CMainFrame::updateRecentFileMenu() {
    const QStringList& files = m_recentFiles.files();
    // Entries past the list's end are hidden, not removed, and come back when the list grows.
    m_pRecentPlaceholder->setVisible(files.isEmpty());
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* entry = m_recentActions.at(i);
        entry->setVisible(i < files.size());
        if (i < files.size()) {
            // Long paths are cut in the middle to 400 pixels of the window's font, keeping both
            // ends readable.
            QString shown = fontMetrics().elidedText(QDir::toNativeSeparators(files.at(i)),
                                                     Qt::ElideMiddle, 400);
            // A & in the path is doubled so Qt shows it rather than taking it as a mnemonic; the
            // number prefix then becomes the mnemonic, so index 0 with C:\R&D\a.dcm gives "&1
            // C:\R&&D\a.dcm".
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        }
    }
}

}  // namespace tarvex::ui
