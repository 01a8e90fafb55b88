// The find bar under the report: type to highlight matches, Enter for the next one, Shift+Enter
// for the previous one, Escape to close it.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEngineView;

namespace tarvex::ui {

class FindBar final : public QWidget {
    Q_OBJECT
public:
    FindBar(QWebEngineView* view, QWidget* parent);

    // Shows the bar and puts the cursor into its text box.
    void activate();
    // What the text box holds.
    [[nodiscard]] QString text() const;
    void findNext(bool backward);
    void close();

signals:
    // After every search: how many matches the page holds.
    void searched(int matches);

private:
    QWebEngineView* m_pView;
    QLineEdit* m_pText;
    QLabel* m_pCount;
};

}  // namespace tarvex::ui
