// The folder browser: every document below a folder or listed by a DICOMDIR, in a table that
// sorts by any column and narrows to what the filter box holds. The scan runs on its own
// thread and reports its progress; the window stays responsive on folders of many thousand
// files. Choosing a row (click, Up/Down) asks for its document to be shown.
#pragma once

#include <atomic>
#include <memory>

#include <QString>
#include <QWidget>

class QLineEdit;
class QSortFilterProxyModel;
class QThread;
class QTimer;
class QTreeView;

namespace tarvex::documents {
struct DocumentList;
struct DocumentSummary;
struct ScanProgress;
}  // namespace tarvex::documents

namespace tarvex::ui {

class DocumentTableModel;

// True for what the browser lists rather than the view shows: a folder, or a DICOMDIR file.
[[nodiscard]] bool isBrowsable(const QString& path);

class DocumentBrowser final : public QWidget {
    Q_OBJECT
public:
    explicit DocumentBrowser(QWidget* parent = nullptr);
    ~DocumentBrowser() override;

    // Starts scanning path (a folder or a DICOMDIR); a scan still running is stopped first.
    void scan(const QString& path);
    [[nodiscard]] bool isScanning() const { return m_thread != nullptr; }
    // Stops the scan that runs and returns once it no longer reads files (before the
    // dictionary changes); true when a scan was stopped, to be started again with
    // scan(source()). The list stays as it was.
    bool interruptScan();
    // The folder or DICOMDIR last scanned.
    [[nodiscard]] const QString& source() const { return m_source; }

    [[nodiscard]] QTreeView* table() const { return m_table; }
    [[nodiscard]] QLineEdit* filterBox() const { return m_filter; }
    // Rows shown (after the filter).
    [[nodiscard]] int visibleRows() const;
    // Every document the last scan found, in scan order.
    [[nodiscard]] const std::vector<documents::DocumentSummary>& documents() const;
    // The path of the document with that SOP Instance UID, or an empty string.
    [[nodiscard]] QString pathOfInstance(const std::string& sopInstanceUid) const;
    // Selects the row of path (when shown) without asking for it to be opened again.
    void selectPath(const QString& path);

signals:
    void progress(int percent, const QString& text);
    // The scan ended; text sums it up ("12 documents in /data/study").
    void scanFinished(const QString& text, bool ok);
    // The chosen row's document, to be shown.
    void documentChosen(const QString& path);
    // The chosen row is a file that cannot be shown; why.
    void problemChosen(const QString& path, const QString& problem);

private:
    void stopScan();
    void onScanDone();
    void onCurrentChanged();
    void reportProgress();

    DocumentTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTreeView* m_table = nullptr;
    QLineEdit* m_filter = nullptr;
    QTimer* m_progressTimer = nullptr;
    QString m_source;
    bool m_selecting = false;  // selectPath: no documentChosen

    // The running scan: its thread, what it writes and its stop flag.
    QThread* m_thread = nullptr;
    quint64 m_scanGeneration = 0;  // of the newest scan: an older one's end is dropped
    std::shared_ptr<documents::ScanProgress> m_progress;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<documents::DocumentList> m_result;
};

}  // namespace tarvex::ui
