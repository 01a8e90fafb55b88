// The recent-file list: the last 4 documents, newest first, kept through QSettings under the
// organisation "Local AppWizard-Generated Applications", application "Tarvex", group
// "Recent File List", keys File1 to File4.
#pragma once

#include <QStringList>

namespace tarvex::ui {

class RecentFileList {
public:
    static constexpr int kSize = 4;

    // Reads the stored list.
    RecentFileList();

    [[nodiscard]] const QStringList& files() const { return m_files; }
    // Puts path first (absolute), dropping an older entry of the same file, and stores the list.
    void add(const QString& path);
    // Drops path (a file that no longer opens) and stores the list.
    void remove(const QString& path);

private:
    void store() const;

    QStringList m_files;
};

}  // namespace tarvex::ui
