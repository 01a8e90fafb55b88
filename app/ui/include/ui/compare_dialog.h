// Two versions of a report side by side, as outlines: the items the newer version added
// (green), the ones it removed (red, in the older) and the ones whose value changed (yellow, in
// both) are marked, and the first change is shown.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTreeWidget;

namespace tarvex::ui {

class CompareDialog final : public QDialog {
    Q_OBJECT
public:
    CompareDialog(const QString& olderPath, const QString& newerPath, QWidget* parent);

    [[nodiscard]] QTreeWidget* olderTree() const { return m_older; }
    [[nodiscard]] QTreeWidget* newerTree() const { return m_newer; }
    // "1 change: 1 changed", or why the versions could not be compared.
    [[nodiscard]] QString summary() const;
    // Paths of the entries marked in each tree, sorted.
    [[nodiscard]] QStringList markedOlder() const;
    [[nodiscard]] QStringList markedNewer() const;

private:
    QTreeWidget* m_older;
    QTreeWidget* m_newer;
    QLabel* m_summary;
};

}  // namespace tarvex::ui
