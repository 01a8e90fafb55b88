// The outline beside the report: the content tree (containers, then items with their value in
// short), unfolded to a sensible depth and kept in step with the page. Choosing an entry
// scrolls the page to its item and marks it there; scrolling the page selects the entry of the
// item at the top; the entries whose items hold what the find bar found are marked; a
// section of the page can be folded and unfolded from an entry's context menu.
//
// The tree is built from the file's data set on a thread of its own (documents::buildOutline);
// the page's item anchors ("item-1.2.3") tie entries and page together.
#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QThread;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace tarvex::documents {
struct ContentOutline;
}

namespace tarvex::ui {

class OutlineDock final : public QWidget {
    Q_OBJECT
public:
    OutlineDock(QWebEngineView* view, QWidget* parent);
    ~OutlineDock() override;

    // Builds the outline of the DICOM file at path in the background (an empty outline for
    // anything else). A build still running for an earlier file is dropped.
    void showDocument(const QString& path);
    void clear();
    // Returns once no build reads a file any more (before the dictionary changes). A build
    // stopped this way still shows its outline when it was the last one asked for.
    void stopReading();
    // True while a build reads its file.
    [[nodiscard]] bool isReading() const;
    // Marks the entries whose items on the page hold text (the find bar's); empty clears.
    void markMatches(const QString& text);

    [[nodiscard]] QTreeWidget* tree() const { return m_tree; }
    // The entry of the item at path ("1.2.3"), or nullptr.
    [[nodiscard]] QTreeWidgetItem* entry(const QString& path) const { return m_entries.value(path); }
    // Paths of the entries marked as holding find matches.
    [[nodiscard]] QStringList markedPaths() const;
    // Scrolls the page to the item at path and marks it; folded sections above it unfold.
    void goTo(const QString& path);
    // Folds (or unfolds) the section of the page at path.
    void foldSection(const QString& path, bool fold);
    void unfoldAll();

    struct Items;  // the entries of one outline, made off the UI thread

signals:
    // The outline of the last file asked for is shown (entries: how many).
    void outlineReady(int entries);

private:
    void populate(Items& items);
    void onCurrentChanged(QTreeWidgetItem* current);
    void syncWithPage();
    void showContextMenu(const QPoint& at);
    void runOnPage(const QString& script, const std::function<void(const QVariant&)>& done = {});

    QWebEngineView* m_view;
    QTreeWidget* m_tree;
    QTimer* m_scrollTimer;
    QHash<QString, QTreeWidgetItem*> m_entries;
    QString m_path;
    QList<QPointer<QThread>> m_builds;  // waited for on destruction
    int m_generation = 0;     // the build whose result is wanted
    bool m_following = false;  // the page moved the selection: do not scroll it back
};

}  // namespace tarvex::ui
