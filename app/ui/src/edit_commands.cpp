#include "edit_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tarvex::ui {

EditCommands::EditCommands(QWebEngineView* view, const Actions& actions, QObject* parent)
    : QObject(parent), m_pView(view), m_actions(actions) {
    connect(m_actions.undo, &QAction::triggered, this, [this] {
        if (QLineEdit* text = focusedText()) {
            text->undo();
        }
    });
    connect(m_actions.cut, &QAction::triggered, this, [this] {
        if (QLineEdit* text = focusedText()) {
            text->cut();
        }
    });
    connect(m_actions.copy, &QAction::triggered, this, [this] {
        if (QLineEdit* text = focusedText()) {
            text->copy();
        } else {
            m_pView->triggerPageAction(QWebEnginePage::Copy);
        }
    });
    connect(m_actions.paste, &QAction::triggered, this, [this] {
        if (QLineEdit* text = focusedText()) {
            text->paste();
        }
    });

    connect(qApp, &QApplication::focusChanged, this, [this] {
        follow(focusedText());
        update();
    });
    connect(m_pView, &QWebEngineView::selectionChanged, this, &EditCommands::update);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditCommands::update);
    update();
}

QLineEdit* EditCommands::focusedText() const {
    auto* text = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return text != nullptr && text->window() == m_pView->window() ? text : nullptr;
}

void EditCommands::follow(QLineEdit* text) {
    if (m_followed == text) {
        return;
    }
    if (m_followed) {
        disconnect(m_followed, nullptr, this, nullptr);
    }
    m_followed = text;
    if (text != nullptr) {
        connect(text, &QLineEdit::textChanged, this, &EditCommands::update);
        connect(text, &QLineEdit::selectionChanged, this, &EditCommands::update);
    }
}

void EditCommands::update() {
    const QLineEdit* text = focusedText();
    const bool editable = text != nullptr && !text->isReadOnly();
    const bool selected = text != nullptr && text->hasSelectedText();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    m_actions.undo->setEnabled(editable && text->isUndoAvailable());
    m_actions.cut->setEnabled(editable && selected);
    m_actions.copy->setEnabled(text != nullptr ? selected : m_pView->hasSelection());
    m_actions.paste->setEnabled(editable && clipboard != nullptr && clipboard->hasText());
}

}  // namespace tarvex::ui
