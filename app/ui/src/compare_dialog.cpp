#include "ui/compare_dialog.h"

#include <functional>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dcm/dataset_view.h"
#include "documents/content_diff.h"

namespace tarvex::ui {

namespace {

constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kMarkRole = Qt::UserRole + 2;

std::optional<documents::ContentOutline> outlineOf(const QString& path) {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    std::optional<documents::ContentOutline> outline;
    const DCMStatus status = DCM_ReadFile(path.toLocal8Bit().constData(), &list);
    if (list.object != nullptr) {
        if (status == 0 || status == 1118) {
            if (const auto set = dcm::DataSetView::FromHandle(&list)) {
                outline = documents::buildOutline(*set);
            }
        }
        (void)DCM_DestroyElemList(&list);
    }
    return outline;
}

QHash<QString, QTreeWidgetItem*> fill(QTreeWidget* tree, const documents::ContentOutline& outline) {
    QHash<QString, QTreeWidgetItem*> entries;
    std::function<void(const documents::OutlineEntry&, QTreeWidgetItem*)> add =
        [&](const documents::OutlineEntry& e, QTreeWidgetItem* parent) {
            auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, QString::fromStdString(e.label()));
            item->setToolTip(0, item->text(0));
            item->setData(0, kPathRole, QString::fromStdString(e.path));
            entries.insert(QString::fromStdString(e.path), item);
            for (const documents::OutlineEntry& child : e.children) {
                add(child, item);
            }
        };
    add(outline.root, nullptr);
    tree->expandToDepth(documents::expandDepth(outline) - 1);
    return entries;
}

void mark(QTreeWidgetItem* item, const QColor& colour, const QString& note) {
    if (item == nullptr) {
        return;
    }
    item->setBackground(0, colour);
    item->setData(0, kMarkRole, true);
    item->setToolTip(0, note + QStringLiteral(": ") + item->text(0));
    for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
        up->setExpanded(true);
    }
}

QStringList marked(const QTreeWidget* tree) {
    QStringList paths;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it != nullptr; ++it) {
        if ((*it)->data(0, kMarkRole).toBool()) {
            paths.append((*it)->data(0, kPathRole).toString());
        }
    }
    paths.sort();
    return paths;
}

QTreeWidget* makeTree(const QString& heading, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderLabel(heading);
    tree->setUniformRowHeights(true);
    return tree;
}

}  // namespace

CompareDialog::CompareDialog(const QString& olderPath, const QString& newerPath, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Compare with Previous"));
    m_older = makeTree(tr("Previous: %1").arg(QFileInfo(olderPath).fileName()), this);
    m_older->setObjectName(QStringLiteral("olderTree"));
    m_newer = makeTree(tr("This version: %1").arg(QFileInfo(newerPath).fileName()), this);
    m_newer->setObjectName(QStringLiteral("newerTree"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("compareSummary"));
    auto* split = new QSplitter(this);
    split->addWidget(m_older);
    split->addWidget(m_newer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    resize(900, 600);

    const auto older = outlineOf(olderPath);
    const auto newer = outlineOf(newerPath);
    if (!older || !newer) {
        m_summary->setText(tr("%1 cannot be read as a report.")
                               .arg(QFileInfo(!older ? olderPath : newerPath).fileName()));
        return;
    }
    const auto olderEntries = fill(m_older, *older);
    const auto newerEntries = fill(m_newer, *newer);
    const std::vector<documents::ContentChange> changes = documents::compareOutlines(*older, *newer);
    int added = 0;
    int removed = 0;
    int changed = 0;
    for (const documents::ContentChange& c : changes) {
        const QString before = QString::fromStdString(c.olderPath);
        const QString after = QString::fromStdString(c.newerPath);
        switch (c.kind) {
            case documents::ContentChange::Kind::Added:
                mark(newerEntries.value(after), QColor(190, 240, 190), tr("Added"));
                ++added;
                break;
            case documents::ContentChange::Kind::Removed:
                mark(olderEntries.value(before), QColor(250, 200, 200), tr("Removed"));
                ++removed;
                break;
            case documents::ContentChange::Kind::Changed:
                mark(olderEntries.value(before), QColor(255, 235, 160), tr("Changed"));
                mark(newerEntries.value(after), QColor(255, 235, 160), tr("Changed"));
                ++changed;
                break;
        }
    }
    if (changes.empty()) {
        m_summary->setText(tr("The two versions hold the same content."));
        return;
    }
    m_summary->setText(tr("%n change(s): ", nullptr, static_cast<int>(changes.size())) +
                       tr("%1 added, %2 removed, %3 changed").arg(added).arg(removed).arg(changed));
    const documents::ContentChange& first = changes.front();
    if (QTreeWidgetItem* item = newerEntries.value(QString::fromStdString(first.newerPath))) {
        m_newer->scrollToItem(item);
    }
    if (QTreeWidgetItem* item = olderEntries.value(QString::fromStdString(first.olderPath))) {
        m_older->scrollToItem(item);
    }
}

QString CompareDialog::summary() const {
    return m_summary->text();
}

QStringList CompareDialog::markedOlder() const {
    return marked(m_older);
}

QStringList CompareDialog::markedNewer() const {
    return marked(m_newer);
}

}  // namespace tarvex::ui
