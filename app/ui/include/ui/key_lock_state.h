// Caps, Num and Scroll Lock as the keyboard shows them, and the status-bar indicators that
// follow them.
//
// On X11 the server's keyboard indicators are asked (XKB, through the display Qt opened);
// elsewhere (off screen, Wayland) the LEDs under /sys/class/leds are read, and a lock whose
// LED is not found reads as off.
#pragma once

#include <QObject>

class QLabel;
class QStatusBar;

namespace tarvex::ui {

enum class LockKey { Caps, Num, Scroll };

[[nodiscard]] bool lockKeyOn(LockKey key);

// "CAP", "NUM" and "SCRL" at the right of a status bar, each greyed while its lock is off.
// They look again every second, and at once when a lock key is released in the application.
class LockIndicators final : public QObject {
    Q_OBJECT
public:
    explicit LockIndicators(QStatusBar* bar);

    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_pCaps;
    QLabel* m_pNum;
    QLabel* m_pScroll;
};

}  // namespace tarvex::ui
