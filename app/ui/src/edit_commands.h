// Edit > Undo, Cut, Copy and Paste act on what has the keyboard: the find bar's text box (all
// four) or, anywhere else, the report (Copy of its selected text). Each is enabled only while
// it would act, and follows focus, selections and the clipboard as they change.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QLineEdit;
class QWebEngineView;

namespace tarvex::ui {

class EditCommands final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* undo;
        QAction* cut;
        QAction* copy;
        QAction* paste;
    };
    EditCommands(QWebEngineView* view, const Actions& actions, QObject* parent);

    // Enables each command that would act now.
    void update();

private:
    // The text box that has the keyboard in the view's window, if any.
    [[nodiscard]] QLineEdit* focusedText() const;
    void follow(QLineEdit* text);

    QWebEngineView* m_pView;
    Actions m_actions;
    QPointer<QLineEdit> m_followed;  // the text box whose signals update() listens to
};

}  // namespace tarvex::ui
