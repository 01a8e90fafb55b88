// Where the earlier version of a report is when no folder is being browsed: the instance index
// (the report's folder and sub-folders, the nearest DICOMDIR, the image folders of the
// settings) is built on a thread of its own and asked for the versions the report names.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QThread;

namespace tarvex::ui {

class VersionLookup final : public QObject {
    Q_OBJECT
public:
    explicit VersionLookup(QObject* parent = nullptr);
    ~VersionLookup() override;

    // Looks for the first of uids (SOP Instance UIDs) that a file other than reportPath holds.
    // A look-up still running is stopped and its answer dropped.
    void start(const QString& reportPath, std::vector<std::string> uids);
    // Stops the look-up and returns once it no longer reads files (before the dictionary
    // changes); it gives no answer.
    void stop();

signals:
    // previousPath is empty when no source holds any of the versions.
    void finished(const QString& reportPath, const QString& previousPath);

private:
    QPointer<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

}  // namespace tarvex::ui
