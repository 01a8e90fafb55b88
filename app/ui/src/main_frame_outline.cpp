// The frame's side of the outline: the dock beside the report, F6 between outline and page,
// and the find bar's matches marked in the outline.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QTreeWidget>
#include <QWebEnginePage>

#include "documents/document_summary.h"
#include "ui/compare_dialog.h"
#include "ui/document_browser.h"

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "version_lookup.h"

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

    auto* compare = new QAction(tr("&Compare with Previous"), this);
    compare->setData(static_cast<int>(kCmdCompare));
    compare->setStatusTip(tr("Show this report beside its earlier version, the changes marked"));
    compare->setEnabled(false);
    addAction(compare);
    connect(compare, &QAction::triggered, this, &CMainFrame::onCompareWithPrevious);
    m_pVersions = new VersionLookup(this);
    connect(m_pVersions, &VersionLookup::finished, this, [this](const QString& path, const QString& previous) {
        // The answer counts only while its report is the one shown.
        if (!previous.isEmpty() && path == QString::fromStdString(m_doc.pathName()) &&
            m_strPrevious.isEmpty()) {
            linkPreviousVersion(previous);
        }
    });
    connect(m_pLoader, &ReportLoader::pageHandedOver, this,
            [this](const QString& path) { findPreviousVersion(path, false); });
    connect(m_pLoader, &ReportLoader::loaded, this,
            [this](const QString& path, bool ok) { findPreviousVersion(path, ok); });
    // The page's link to the earlier version changes the address's fragment on every click.
    connect(m_pView, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        if (url.fragment().startsWith(QLatin1String("tarvex-compare"))) {
            onCompareWithPrevious();
        }
    });

    connect(m_pFindBar, &FindBar::searched, this,
            [this](int matches) { m_pOutline->markMatches(matches > 0 ? m_pFindBar->text() : QString()); });
}

void CMainFrame::findPreviousVersion(const QString& path, bool loaded) {
    if (!loaded) {
        m_pVersions->stop();
        m_strPrevious.clear();
        action(kCmdCompare)->setEnabled(false);
        // The summary is read once the page is there, so that the link can go into it.
        return;
    }
    const documents::DocumentSummary summary = documents::readDocumentSummary(path.toStdString());
    std::vector<std::string> versions = summary.predecessors;
    versions.insert(versions.end(), summary.identical.begin(), summary.identical.end());
    for (const std::string& uid : versions) {
        const QString found = m_pBrowser->pathOfInstance(uid);
        if (!found.isEmpty() && found != path) {
            linkPreviousVersion(found);
            return;
        }
    }
    // Not in the browser's list (or no folder is browsed): the report's folder, its DICOMDIR and
    // the image folders are searched in the background.
    if (!versions.empty()) {
        m_pVersions->start(path, std::move(versions));
    }
}

void CMainFrame::linkPreviousVersion(const QString& previous) {
    m_strPrevious = previous;
    action(kCmdCompare)->setEnabled(true);
    // A line at the top of the page names the earlier version and opens the comparison.
    const QString name = QFileInfo(m_strPrevious).fileName();
    QString quotedName = name;
    quotedName.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    m_pView->page()->runJavaScript(QStringLiteral(
        "(function () {"
        "  if (document.getElementById('tarvex-versions')) { return; }"
        "  var line = document.createElement('div');"
        "  line.id = 'tarvex-versions';"
        "  line.style.cssText = 'padding:4px 8px;background:#eef4ff;border-bottom:1px solid #bcd;font:13px sans-serif';"
        "  line.appendChild(document.createTextNode('Earlier version: '));"
        "  var link = document.createElement('a');"
        "  link.href = '#';"
        "  link.textContent = '%1 (compare)';"
        "  link.onclick = function (e) { e.preventDefault(); location.hash = 'tarvex-compare-' + Date.now(); };"
        "  line.appendChild(link);"
        "  document.body.insertBefore(line, document.body.firstChild);"
        "})();").arg(quotedName));
}

void CMainFrame::onCompareWithPrevious() {
    const QString current = QString::fromStdString(m_doc.pathName());
    if (m_strPrevious.isEmpty() || current.isEmpty()) {
        return;
    }
    CompareDialog dialog(m_strPrevious, current, this);
    dialog.exec();
}

bool CMainFrame::stopDocumentReaders() {
    m_pOutline->stopReading();
    m_pVersions->stop();  // the report shown again looks for its earlier version again
    return m_pBrowser->interruptScan();
}

void CMainFrame::resumeDocumentReaders(bool rescan) {
    if (rescan) {
        m_pBrowser->scan(m_pBrowser->source());
    }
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
