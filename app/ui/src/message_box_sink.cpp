/*
 * Shows a platform message as a modal message box titled with the application name. The icon is
 * mapped to a box icon, and the box runs on the UI thread: directly when the caller is already
 * there, otherwise through a queued call that blocks the calling thread until OK is pressed.
 */
#include "ui/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace tarvex::ui {

namespace {

QMessageBox::Icon boxIcon(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Information:
            return QMessageBox::Information;
        case platform::MessageIcon::Warning:
            return QMessageBox::Warning;
        case platform::MessageIcon::Error:
            return QMessageBox::Critical;
        case platform::MessageIcon::None:
            break;
    }
    // None, and any value the switch does not list, gives a box without an icon.
    return QMessageBox::NoIcon;
}

}  // namespace

void MessageBoxSink::show(std::string_view text, platform::MessageIcon icon) {
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Capturing shown by reference holds because both paths wait for the box to close.
    const auto showBox = [&shown, icon] {
        QMessageBox box(boxIcon(icon), QApplication::applicationName(), shown, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    };
    // Boxes live on the UI thread; a message from another thread waits there for its OK.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        showBox();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), showBox,
                                  Qt::BlockingQueuedConnection);
    }
}

}  // namespace tarvex::ui
