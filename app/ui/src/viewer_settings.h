// Qt's settings of the viewer (recent files, window layout, chooser folders): the file
// "Local AppWizard-Generated Applications/Tarvex.conf" in the XDG config folder.
#pragma once

#include <QSettings>
#include <QString>

namespace tarvex::ui {

inline QSettings viewerSettings() {
    return QSettings(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Tarvex"));
}

}  // namespace tarvex::ui
