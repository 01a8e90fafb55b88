/*
 * Shows CAP, NUM and SCRL in a status bar, enabled while the lock is on and greyed while it is
 * off. lockKeyOn asks the X server's keyboard indicators when built with XKB and an X11 display is
 * there, and otherwise reads the LED brightness files under /sys/class/leds. LockIndicators
 * refreshes all three once a second and, through an application-wide event filter, just after any
 * lock key is released.
 */
#include "ui/key_lock_state.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#ifdef TARVEX_HAVE_XKB
#include <QtGui/qguiapplication_platform.h>

#include "xkb_indicator.h"
#endif

namespace tarvex::ui {

namespace {

constexpr int kPollMs = 1000;

// The LED files of the machine's keyboards; false when none is found or lit.
bool ledOn(LockKey key) {
    // The pattern "*::capslock" (and its likes) matches the LED of every keyboard; any one reading
    // other than "0" counts as on, and files that cannot be opened count as off.
    const char* suffix = key == LockKey::Caps  ? "::capslock"
                         : key == LockKey::Num ? "::numlock"
                                               : "::scrolllock";
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names =
        leds.entryList({QStringLiteral("*") + QLatin1String(suffix)}, QDir::AllEntries);
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed() != "0") {
            return true;
        }
    }
    return false;
}

#ifdef TARVEX_HAVE_XKB
// The X server's indicator; nullopt without an X11 display.
std::optional<bool> serverIndicatorOn(LockKey key) {
    // On any other platform, or before the application exists, nullopt sends the caller to the LED
    // files.
    auto* x11 = qGuiApp != nullptr
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) {
        return std::nullopt;
    }
    return xkbIndicatorOn(x11->display(), key == LockKey::Caps  ? "Caps Lock"
                                          : key == LockKey::Num ? "Num Lock"
                                                                : "Scroll Lock");
}
#endif

}  // namespace

bool lockKeyOn(LockKey key) {
#ifdef TARVEX_HAVE_XKB
    // The server's answer wins when there is one; the LED files are only the fallback.
    if (const std::optional<bool> on = serverIndicatorOn(key)) {
        return *on;
    }
#endif
    return ledOn(key);
}

LockIndicators::LockIndicators(QStatusBar* bar) : QObject(bar) {
    auto indicator = [bar](const QString& text, const char* objectName) {
        auto* label = new QLabel(text, bar);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setAlignment(Qt::AlignCenter);
        // Reserves the text's width plus 8 pixels for each label.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
        bar->addPermanentWidget(label);
        return label;
    };
    m_pCaps = indicator(tr("CAP"), "capsIndicator");
    m_pNum = indicator(tr("NUM"), "numIndicator");
    m_pScroll = indicator(tr("SCRL"), "scrollIndicator");

    // Polling also catches lock changes the key filter does not see.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &LockIndicators::update);
    poll->start(kPollMs);
    if (qGuiApp != nullptr) {
        qGuiApp->installEventFilter(this);
    }
    update();
}

void LockIndicators::update() {
    // Like the classic indicators: the text is there, greyed while the lock is off.
    m_pCaps->setEnabled(lockKeyOn(LockKey::Caps));
    m_pNum->setEnabled(lockKeyOn(LockKey::Num));
    m_pScroll->setEnabled(lockKeyOn(LockKey::Scroll));
}

bool LockIndicators::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock) {
            // The update is queued for the next event-loop pass rather than run inside the filter,
            // and the event is not consumed.
            QTimer::singleShot(0, this, &LockIndicators::update);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvex::ui
