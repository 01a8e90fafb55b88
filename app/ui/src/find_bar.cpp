/*
 * A hidden search strip for a web view. Typing searches forward at once, Enter searches forward
 * (or backward with Shift), and the buttons step through the matches; every search goes through
 * findNext to the view's findText. The page's findTextFinished answer fills the "n of m" label and
 * is passed on as searched with the match count. Closing clears the page's highlighting with an
 * empty search, hides the bar and gives focus back to the view.
 */
#include "ui/find_bar.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tarvex::ui {

FindBar::FindBar(QWebEngineView* view, QWidget* parent)
    : QWidget(parent), m_pView(view), m_pText(new QLineEdit(this)), m_pCount(new QLabel(this)) {
    m_pText->setObjectName(QStringLiteral("findText"));
    m_pText->setPlaceholderText(tr("Find in report"));
    m_pText->setClearButtonEnabled(true);
    auto* previous = new QPushButton(tr("Previous"), this);
    auto* next = new QPushButton(tr("Next"), this);
    auto* done = new QPushButton(tr("Close"), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(tr("Find:"), this));
    layout->addWidget(m_pText, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_pCount);
    layout->addWidget(done);

    // Each edit searches again from the new text, so the count follows the typing.
    connect(m_pText, &QLineEdit::textChanged, this, [this] { findNext(false); });
    connect(m_pText, &QLineEdit::returnPressed, this,
            [this] { findNext((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(done, &QPushButton::clicked, this, &FindBar::close);
    connect(m_pView->page(), &QWebEnginePage::findTextFinished, this,
            [this](const QWebEngineFindTextResult& result) {
                // The label stays blank for empty text, else reads e.g. "2 of 7" from activeMatch
                // and numberOfMatches; searched is emitted either way.
                m_pCount->setText(
                    m_pText->text().isEmpty()
                        ? QString()
                        : tr("%1 of %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
                emit searched(result.numberOfMatches());
            });

    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // With this context, Escape closes the bar only while focus is in the bar or its line edit,
    // not elsewhere in the window.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, &FindBar::close);
    addAction(escape);
    // Starts hidden; activate shows it.
    hide();
}

void FindBar::activate() {
    show();
    m_pText->setFocus();
    // Selecting the previous text lets the first key typed replace it.
    m_pText->selectAll();
}

QString FindBar::text() const {
    return m_pText->text();
}

void FindBar::findNext(bool backward) {
    const QWebEnginePage::FindFlags flags =
        backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags{};
    m_pView->findText(m_pText->text(), flags);
}

void FindBar::close() {
    // An empty search clears the page's match highlighting before the bar is hidden.
    m_pView->findText(QString());
    hide();
    m_pView->setFocus();
}

}  // namespace tarvex::ui
