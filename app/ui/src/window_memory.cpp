/*
 * Keeps the file choosers' last folders and the main window's layout in the viewer's settings.
 * Each chooser has its own key under Folders, and the geometry, dock state and status bar
 * visibility go under Window. restoreWindowLayout and saveWindowLayout use the same keys, so what
 * one saves the other restores.
 */
#include "ui/window_memory.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

#include "viewer_settings.h"

namespace tarvex::ui {

namespace {

// Empty for a value outside the three choosers.
QString folderKey(Chooser chooser) {
    switch (chooser) {
        case Chooser::Open:
            return QStringLiteral("Folders/Open");
        case Chooser::Export:
            return QStringLiteral("Folders/Export");
        case Chooser::Setting:
            return QStringLiteral("Folders/Setting");
    }
    return {};
}

}  // namespace

QString lastFolder(Chooser chooser) {
    const QString folder = viewerSettings().value(folderKey(chooser)).toString();
    // A folder that has since been removed, or was never stored, gives an empty string.
    return QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolder(Chooser chooser, const QString& chosenFile) {
    if (!chosenFile.isEmpty()) {
        // Stores the file's folder, not the file: choosing /data/a.dcm stores /data. An empty
        // choice, such as a cancelled dialog, leaves the stored folder alone.
        viewerSettings().setValue(folderKey(chooser), QFileInfo(chosenFile).absolutePath());
    }
}

bool restoreWindowLayout(QMainWindow& window) {
    QSettings stored = viewerSettings();
    const QByteArray geometry = stored.value(QStringLiteral("Window/Geometry")).toByteArray();
    const QByteArray layout = stored.value(QStringLiteral("Window/State")).toByteArray();
    // True only when a stored geometry was applied, so the caller knows whether it still has to
    // place the window itself.
    const bool placed = !geometry.isEmpty() && window.restoreGeometry(geometry);
    if (!layout.isEmpty()) {
        window.restoreState(layout);
    }
    if (QStatusBar* bar = window.findChild<QStatusBar*>(); bar != nullptr) {
        // The status bar stays visible when nothing was stored.
        bar->setVisible(stored.value(QStringLiteral("Window/StatusBar"), true).toBool());
    }
    return placed;
}

void saveWindowLayout(const QMainWindow& window) {
    QSettings stored = viewerSettings();
    stored.setValue(QStringLiteral("Window/Geometry"), window.saveGeometry());
    stored.setValue(QStringLiteral("Window/State"), window.saveState());
    if (const QStatusBar* bar = window.findChild<QStatusBar*>(); bar != nullptr) {
        // isHidden reports the bar's own state even while the window is not shown; isVisible would
        // be false then.
        stored.setValue(QStringLiteral("Window/StatusBar"), !bar->isHidden());
    }
}

}  // namespace tarvex::ui
