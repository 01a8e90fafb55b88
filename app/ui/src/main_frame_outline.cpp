// The frame's side of the outline: the dock beside the report, F6 between outline and page,
// and the find bar's matches marked in the outline.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTreeWidget>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/tarvex_view.h"

namespace tarvex::ui {

void CMainFrame::createOutline() {
    m_pOutline = new OutlineDock(m_pView, this);
    m_pOutlineDock = new QDockWidget(tr("Outline"), this);
    m_pOutlineDock->setObjectName(QStringLiteral("outlineDock"));
    m_pOutlineDock->setWidget(m_pOutline);
    m_pOutlineDock->toggleViewAction()->setText(tr("Out&line"));
    m_pOutlineDock->toggleViewAction()->setStatusTip(tr("Show or hide the report's outline"));
    addDockWidget(Qt::LeftDockWidgetArea, m_pOutlineDock);

    auto* pane = new QAction(tr("Switch &Pane"), this);
    pane->setData(static_cast<int>(kCmdSwitchPane));
    pane->setStatusTip(tr("Move the keyboard between the outline and the report"));
    pane->setShortcut(QKeySequence(Qt::Key_F6));
    addAction(pane);
    connect(pane, &QAction::triggered, this, &CMainFrame::switchPane);

    connect(m_pFindBar, &FindBar::searched, this,
            [this](int matches) { m_pOutline->markMatches(matches > 0 ? m_pFindBar->text() : QString()); });
}

void CMainFrame::switchPane() {
    if (m_pOutline->isAncestorOf(QApplication::focusWidget())) {
        m_pView->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    m_pOutlineDock->show();
    m_pOutline->tree()->setFocus(Qt::ShortcutFocusReason);
}

}  // namespace tarvex::ui
