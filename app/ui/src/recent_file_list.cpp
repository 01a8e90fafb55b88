/*
 * Keeps the recent-file list in the settings under keys File1, File2 and so on, holding at most
 * kSize distinct paths, newest first. Each change reloads the list from the settings, edits it and
 * writes it back whole.
 */
#include "ui/recent_file_list.h"

#include <QFileInfo>

#include "viewer_settings.h"

namespace tarvex::ui {

namespace {

constexpr char kGroup[] = "Recent File List";

QString keyOf(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

RecentFileList::RecentFileList() {
    reload();
}

void RecentFileList::reload() {
    QSettings settings = viewerSettings();
    settings.beginGroup(QString::fromLatin1(kGroup));
    m_files.clear();
    for (int i = 0; i < kSize; ++i) {
        const QString path = settings.value(keyOf(i)).toString();
        // Empty and repeated entries are dropped, so gaps between keys close up.
        if (!path.isEmpty() && !m_files.contains(path)) {
            m_files.append(path);
        }
    }
}

void RecentFileList::add(const QString& path) {
    reload();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_files.removeAll(absolute);
    m_files.prepend(absolute);
    while (m_files.size() > kSize) {
        m_files.removeLast();
    }
    store();
}

void RecentFileList::remove(const QString& path) {
    reload();
    // The path is compared as given, not made absolute, so it must match the stored form.
    if (m_files.removeAll(path) > 0) {
        store();
    }
}

void RecentFileList::store() const {
    QSettings settings = viewerSettings();
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 0; i < kSize; ++i) {
        if (i < m_files.size()) {
            settings.setValue(keyOf(i), m_files.at(i));
        } else {
            // Keys past the list's end are removed, so entries dropped from the list do not return
            // on reload.
            settings.remove(keyOf(i));
        }
    }
}

}  // namespace tarvex::ui
