// The recent-file list: the last 4 documents, newest first, kept through QSettings under the
// organisation "Local AppWizard-Generated Applications", application "Tarvex", group
// "Recent File List", keys File1 to File4.
//
// Several windows may run at once: every change reads the stored list first and changes
// that, so no window overwrites what another one stored meanwhile.
#pragma once

#include <QStringList>

namespace tarvex::ui {

class RecentFileList {
public:
    static constexpr int kSize = 4;

    // Reads the stored list.
    RecentFileList();

    [[nodiscard]] const QStringList& files() const { return m_files; }
    // Reads the stored list again (another window may have changed it).
    void reload();
    // Puts path first (absolute), dropping an older entry of the same file, and stores the list.
    void add(const QString& path);
    // Drops path (a file that no longer opens) and stores the list.
    void remove(const QString& path);

private:
    void store() const;

    QStringList m_files;
};

}  // namespace tarvex::ui
