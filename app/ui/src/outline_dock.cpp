/*
 * Builds an outline of a report's items on a worker thread and keeps that tree and the report's
 * web page in step. showDocument reads the file into detached tree items, and the UI thread
 * installs them only if no clear or newer document has bumped m_generation meanwhile. Choosing an
 * entry runs page script that marks and scrolls to its element. When the page scrolls, the tree
 * selects the item at the page's top after a short pause.
 */
#include "ui/outline_dock.h"

#include <algorithm>

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "dcm/dataset_view.h"
#include "documents/content_outline.h"

namespace tarvex::ui {

namespace {

// An entry's path: the key of m_entries and the suffix of the page's 'item-' element ids.
constexpr int kPathRole = Qt::UserRole + 1;
// Only entries marked here, other than the root, are offered Fold and Unfold in the context menu.
constexpr int kContainerRole = Qt::UserRole + 2;
// Pause after the last page scroll before the tree follows it.
constexpr int kFollowDelayMs = 150;

// The page's side: marking, folding and finding items by their anchors. Installed once per
// page (the functions stay on window.tarvexOutline).
const char* const kPageScript = R"JS(
(function () {
  if (window.tarvexOutline) { return; }
  var style = document.createElement('style');
  style.textContent =
    '.tarvex-marked { outline: 2px solid #e8a000; background: rgba(255, 200, 0, 0.15); }' +
    '.tarvex-folded > *:not(:first-child) { display: none !important; }' +
    '.tarvex-folded > :first-child::after { content: " \u25B8"; color: #888; }';
  document.head.appendChild(style);
  function find(path) {
    var parts = path.split('.');
    while (parts.length) {
      var el = document.getElementById('item-' + parts.join('.'));
      if (el) { return el; }
      parts.pop();
    }
    return null;
  }
  window.tarvexOutline = {
    goTo: function (path) {
      var el = find(path);
      if (!el) { return ''; }
      document.querySelectorAll('.tarvex-marked').forEach(function (m) { m.classList.remove('tarvex-marked'); });
      for (var p = el.parentElement; p; p = p.parentElement) {
        if (p.tagName === 'DETAILS') { p.open = true; }
        p.classList.remove('tarvex-folded');
      }
      el.classList.add('tarvex-marked');
      el.scrollIntoView({block: 'start'});
      return el.id.substring(5);
    },
    fold: function (path, on) {
      var el = find(path);
      if (!el) { return false; }
      el.classList.toggle('tarvex-folded', on);
      return true;
    },
    unfoldAll: function () {
      document.querySelectorAll('.tarvex-folded').forEach(function (m) { m.classList.remove('tarvex-folded'); });
    },
    top: function () {
      var items = document.querySelectorAll('[id^="item-"]');
      var best = '';
      for (var i = 0; i < items.length; ++i) {
        var r = items[i].getBoundingClientRect();
        if (r.height === 0) { continue; }
        if (r.top > 8) { break; }
        best = items[i].id.substring(5);
      }
      return best || (items.length ? items[0].id.substring(5) : '');
    },
    holding: function (text) {
      text = text.toLowerCase();
      var found = [];
      if (!text) { return ''; }
      document.querySelectorAll('[id^="item-"]').forEach(function (el) {
        if (el.textContent.toLowerCase().indexOf(text) < 0) { return; }
        var inner = el.querySelectorAll('[id^="item-"]');
        for (var i = 0; i < inner.length; ++i) {
          if (inner[i].textContent.toLowerCase().indexOf(text) >= 0) { return; }
        }
        found.push(el.id.substring(5));
      });
      return found.join('\n');
    }
  };
})();
)JS";

// Makes a single-quoted JavaScript string literal; backslashes are doubled first so that those
// added before quotes are not doubled again, e.g. a'b becomes 'a\'b'.
QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Any other status, or a handle that gives no data set, leaves the outline empty, which itemsOf
// turns into Items without a root.
documents::ContentOutline buildFrom(const std::string& path) {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    documents::ContentOutline outline;
    const DCMStatus status = DCM_ReadFile(path.c_str(), &list);
    if (list.object != nullptr) {
        // A file that ends early still has the items read before its end.
        if (status == 0 || status == 1118) {
            if (const auto set = dcm::DataSetView::FromHandle(&list)) {
                outline = documents::buildOutline(*set);
            }
        }
        (void)DCM_DestroyElemList(&list);
    }
    return outline;
}

}  // namespace

// The outline's entries, made on the reading thread apart from any view: an item added to a
// view one at a time tells it of every change (seconds for 100,000 items on the UI thread);
// the view takes the whole tree at once.
struct OutlineDock::Items {
    std::unique_ptr<QTreeWidgetItem> root;  // null: not a structured report, no outline
    // Each entry by its path; the items are owned by the tree under root.
    QHash<QString, QTreeWidgetItem*> entries;
    int depth = 0;  // levels unfolded at first
    // Set when the outline stopped short; populate then adds a note with the item count.
    bool truncated = false;
    std::size_t items = 0;
};

namespace {

// An outline with no root path, or with no items and no root value type, gives Items whose root
// stays null.
std::shared_ptr<OutlineDock::Items> itemsOf(const documents::ContentOutline& outline) {
    auto made = std::make_shared<OutlineDock::Items>();
    if (outline.root.path.empty() || (outline.items == 0 && outline.root.valueType.empty())) {
        return made;
    }
    made->depth = documents::expandDepth(outline);
    made->truncated = outline.truncated;
    made->items = outline.items;
    std::function<QTreeWidgetItem*(const documents::OutlineEntry&)> add =
        [&](const documents::OutlineEntry& e) {
            auto* item = new QTreeWidgetItem;
            const QString path = QString::fromStdString(e.path);
            const QString label = QString::fromStdString(e.label());
            item->setText(0, label);
            item->setToolTip(0, label);
            item->setData(0, kPathRole, path);
            item->setData(0, kContainerRole, e.valueType == "CONTAINER");
            made->entries.insert(path, item);
            QList<QTreeWidgetItem*> children;
            children.reserve(static_cast<qsizetype>(e.children.size()));
            for (const documents::OutlineEntry& child : e.children) {
                children.append(add(child));
            }
            item->addChildren(children);
            return item;
        };
    // root owns the whole tree; the pointers in entries point into it.
    made->root.reset(add(outline.root));
    return made;
}

}  // namespace

OutlineDock::OutlineDock(QWebEngineView* view, QWidget* parent) : QWidget(parent), m_view(view) {
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("outlineTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->header()->setStretchLastSection(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
    // Clicking the entry already chosen goes to it again (the page may have moved since).
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        goTo(item->data(0, kPathRole).toString());
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &OutlineDock::showContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setSingleShot(true);
    m_scrollTimer->setInterval(kFollowDelayMs);
    connect(m_scrollTimer, &QTimer::timeout, this, &OutlineDock::syncWithPage);
    // Each scroll restarts the timer, so syncWithPage runs once scrolling has paused.
    connect(m_view->page(), &QWebEnginePage::scrollPositionChanged, m_scrollTimer,
            qOverload<>(&QTimer::start));
}

// Threads already freed leave null pointers; the others are disconnected first, so their finished
// handler no longer reaches this dock, and are then waited for.
OutlineDock::~OutlineDock() {
    for (const QPointer<QThread>& build : m_builds) {
        if (build) {
            disconnect(build, nullptr, this, nullptr);
            build->wait();
        }
    }
}

// Blocks the UI thread until every running build ends; their finished handlers still run later
// from the event loop.
void OutlineDock::stopReading() {
    // A file read cannot be cut short: wait for it to end.
    for (const QPointer<QThread>& build : std::as_const(m_builds)) {
        if (build) {
            build->wait();
        }
    }
}

// Threads already freed, or finished and awaiting deleteLater, do not count.
bool OutlineDock::isReading() const {
    return std::any_of(m_builds.cbegin(), m_builds.cend(),
                       [](const QPointer<QThread>& build) { return build && !build->isFinished(); });
}

// Bumping m_generation makes any build or match reply still under way be ignored when it arrives.
void OutlineDock::clear() {
    ++m_generation;
    m_path.clear();
    m_tree->clear();
    m_entries.clear();
}

// Earlier builds keep running to their end; only a build whose generation still matches gets its
// result shown.
void OutlineDock::showDocument(const QString& path) {
    clear();
    m_path = path;
    const int generation = m_generation;
    // The worker fills this shared slot, and the finished handler, run on the UI thread, reads it.
    auto result = std::make_shared<std::shared_ptr<Items>>();
    const std::string file = path.toStdString();
    QThread* build = QThread::create([file, result] { *result = itemsOf(buildFrom(file)); });
    connect(build, &QThread::finished, this, [this, build, generation, result] {
        m_builds.removeAll(build);
        build->deleteLater();
        if (generation == m_generation) {
            if (*result) {
                populate(**result);
            }
        }
    });
    m_builds.append(build);
    build->start(QThread::LowPriority);
}

// The tree takes the root and the entries move in; outlineReady reports the entry count, 0 when
// the report has no outline.
void OutlineDock::populate(Items& items) {
    m_tree->clear();
    m_entries.clear();
    if (!items.root) {
        emit outlineReady(0);
        return;
    }
    m_tree->addTopLevelItem(items.root.release());
    // expandToDepth(0) opens only the top level, so depth 1 shows the root's children and depth 2
    // also theirs.
    m_tree->expandToDepth(items.depth - 1);
    m_entries = std::move(items.entries);
    if (items.truncated) {
        // The note is a top-level row that cannot be selected and has no path, so it is neither in
        // entries nor counted.
        auto* more = new QTreeWidgetItem(m_tree);
        more->setText(0, tr("(the outline shows the first %1 items)").arg(items.items));
        more->setFlags(Qt::ItemIsEnabled);
    }
    emit outlineReady(static_cast<int>(m_entries.size()));
}

// The install script goes before every call, so the helpers exist even on a page loaded since the
// last call; its guard makes repeats do nothing. A callback receives the script's last value
// asynchronously.
void OutlineDock::runOnPage(const QString& script, const std::function<void(const QVariant&)>& done) {
    const QString whole = QString::fromLatin1(kPageScript) + script;
    if (done) {
        m_view->page()->runJavaScript(whole, done);
    } else {
        m_view->page()->runJavaScript(whole);
    }
}

// m_following is set while syncWithPage selects an entry, so following the page does not scroll it
// back.
void OutlineDock::onCurrentChanged(QTreeWidgetItem* current) {
    if (current == nullptr || m_following) {
        return;
    }
    const QString path = current->data(0, kPathRole).toString();
    if (!path.isEmpty()) {
        goTo(path);
    }
}

void OutlineDock::goTo(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    // On the page, goTo falls back to the nearest anchored ancestor: for path 1.3.2 it tries
    // item-1.3.2, then item-1.3, then item-1; it then opens enclosing details, removes folding
    // above, moves the mark and scrolls the element to the top.
    runOnPage(QStringLiteral("window.tarvexOutline.goTo(%1)").arg(quoted(path)));
}

// Folding hides all but the first child of the found element; a path with no anchor on the page
// changes nothing.
void OutlineDock::foldSection(const QString& path, bool fold) {
    runOnPage(QStringLiteral("window.tarvexOutline.fold(%1, %2)")
                  .arg(quoted(path), fold ? QStringLiteral("true") : QStringLiteral("false")));
}

void OutlineDock::unfoldAll() {
    runOnPage(QStringLiteral("window.tarvexOutline.unfoldAll()"));
}

// The page answers with the last visible item whose top is within 8 pixels of the view's top, or
// the first item if none is; the guard drops a reply arriving after the dock is gone.
void OutlineDock::syncWithPage() {
    if (m_entries.isEmpty()) {
        return;
    }
    const QPointer<OutlineDock> self(this);
    runOnPage(QStringLiteral("window.tarvexOutline.top()"), [self](const QVariant& result) {
        if (!self) {
            return;
        }
        QTreeWidgetItem* item = self->m_entries.value(result.toString());
        if (item == nullptr || item == self->m_tree->currentItem()) {
            return;
        }
        self->m_following = true;
        self->m_tree->setCurrentItem(item);
        self->m_tree->scrollToItem(item);
        self->m_following = false;
    });
}

// All highlights are cleared at once; the page then names, case-insensitively, only the innermost
// items holding the text, since an item whose nested item also holds it is skipped. Each match's
// ancestors are expanded so it can be seen.
void OutlineDock::markMatches(const QString& text) {
    for (QTreeWidgetItem* item : std::as_const(m_entries)) {
        QFont font = item->font(0);
        font.setBold(false);
        item->setFont(0, font);
        item->setBackground(0, QBrush());
    }
    if (text.isEmpty() || m_entries.isEmpty()) {
        return;
    }
    const QPointer<OutlineDock> self(this);
    // A reply from before a clear or new document is dropped by its generation.
    const int generation = m_generation;
    runOnPage(QStringLiteral("window.tarvexOutline.holding(%1)").arg(quoted(text)),
              [self, generation](const QVariant& result) {
                  if (!self || generation != self->m_generation) {
                      return;
                  }
                  const QStringList paths = result.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                  for (const QString& path : paths) {
                      QTreeWidgetItem* item = self->m_entries.value(path);
                      if (item == nullptr) {
                          continue;
                      }
                      QFont font = item->font(0);
                      font.setBold(true);
                      item->setFont(0, font);
                      item->setBackground(0, QColor(255, 230, 150));
                      for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
                          up->setExpanded(true);
                      }
                  }
              });
}

// Bold is the mark markMatches sets, so this lists the matched paths, sorted.
QStringList OutlineDock::markedPaths() const {
    QStringList paths;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it.value()->font(0).bold()) {
            paths.append(it.key());
        }
    }
    paths.sort();
    return paths;
}

// Only a container that is not the root gets Fold and Unfold; Unfold All is always offered.
void OutlineDock::showContextMenu(const QPoint& at) {
    QTreeWidgetItem* item = m_tree->itemAt(at);
    QMenu menu(this);
    if (item != nullptr && item->data(0, kContainerRole).toBool() && item->parent() != nullptr) {
        const QString path = item->data(0, kPathRole).toString();
        menu.addAction(tr("&Fold Section"), this, [this, path] { foldSection(path, true); });
        menu.addAction(tr("&Unfold Section"), this, [this, path] { foldSection(path, false); });
        menu.addSeparator();
    }
    menu.addAction(tr("Unfold &All Sections"), this, &OutlineDock::unfoldAll);
    menu.exec(m_tree->viewport()->mapToGlobal(at));
}

}  // namespace tarvex::ui
