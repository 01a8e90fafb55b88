#include "ui/document_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "document_table_model.h"
#include "documents/document_scan.h"

namespace tarvex::ui {

namespace {

constexpr int kProgressEveryMs = 100;

QString countText(std::size_t n) {
    return QLocale().toString(qulonglong(n));
}

}  // namespace

bool isBrowsable(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() || (info.isFile() && documents::isDicomdirPath(path.toStdString()));
}

DocumentBrowser::DocumentBrowser(QWidget* parent) : QWidget(parent) {
    m_model = new DocumentTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterKeyColumn(-1);  // every column
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("documentFilter"));
    m_filter->setPlaceholderText(tr("Filter: patient, ID, title, date..."));
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);

    m_table = new QTreeView(this);
    m_table->setObjectName(QStringLiteral("documentTable"));
    m_table->setModel(m_proxy);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);  // fast with tens of thousands of rows
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(DocumentTableModel::Patient, Qt::AscendingOrder);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->header()->setSectionsMovable(true);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DocumentBrowser::onCurrentChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    setFocusProxy(m_table);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressEveryMs);
    connect(m_progressTimer, &QTimer::timeout, this, &DocumentBrowser::reportProgress);
}

DocumentBrowser::~DocumentBrowser() {
    stopScan();
}

int DocumentBrowser::visibleRows() const {
    return m_proxy->rowCount();
}

const std::vector<documents::DocumentSummary>& DocumentBrowser::documents() const {
    return m_model->documents();
}

QString DocumentBrowser::pathOfInstance(const std::string& sopInstanceUid) const {
    for (const documents::DocumentSummary& doc : m_model->documents()) {
        if (doc.sopInstanceUid == sopInstanceUid && doc.problem.empty()) {
            return QString::fromStdString(doc.path);
        }
    }
    return {};
}

void DocumentBrowser::selectPath(const QString& path) {
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (index.data(DocumentTableModel::kPathRole).toString() == path) {
            m_selecting = true;
            m_table->setCurrentIndex(index);
            m_selecting = false;
            return;
        }
    }
}

void DocumentBrowser::scan(const QString& path) {
    stopScan();
    m_source = path;
    m_model->setDocuments({});
    m_progress = std::make_shared<documents::ScanProgress>();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_result = std::make_shared<documents::DocumentList>();
    // The thread owns copies of the shared parts: a stopped scan may outlive this browser's
    // interest in it, never the parts it writes.
    const std::string source = path.toStdString();
    m_thread = QThread::create([source, progress = m_progress, stop = m_stop, result = m_result] {
        *result = documents::scanDocuments(source, {}, progress.get(), stop.get());
    });
    // A scan stopped just as it ended may still have its end queued: only the newest counts.
    const quint64 generation = m_scanGeneration;
    connect(m_thread, &QThread::finished, this, [this, generation] {
        if (generation == m_scanGeneration) {
            onScanDone();
        }
    });
    m_thread->start(QThread::LowPriority);
    m_progressTimer->start();
    reportProgress();
}

bool DocumentBrowser::interruptScan() {
    const bool running = isScanning();
    stopScan();
    return running;
}

void DocumentBrowser::stopScan() {
    if (m_thread == nullptr) {
        return;
    }
    m_stop->store(true);
    ++m_scanGeneration;
    disconnect(m_thread, nullptr, this, nullptr);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_progressTimer->stop();
}

void DocumentBrowser::reportProgress() {
    if (m_progress == nullptr) {
        return;
    }
    const std::size_t found = m_progress->filesFound.load();
    const std::size_t read = m_progress->filesRead.load();
    const QString where = QDir::toNativeSeparators(m_source);
    if (found == 0) {
        emit progress(0, tr("Looking for documents in %1...").arg(where));
        return;
    }
    const int percent = static_cast<int>(std::min<std::size_t>(100, read * 100 / found));
    emit progress(percent, tr("Reading %1 of %2 files in %3...")
                               .arg(countText(read), countText(found), where));
}

void DocumentBrowser::onScanDone() {
    m_progressTimer->stop();
    m_thread->deleteLater();
    m_thread = nullptr;
    documents::DocumentList list = std::move(*m_result);
    const QString where = QDir::toNativeSeparators(QString::fromStdString(list.source));
    if (!list.error.empty()) {
        emit scanFinished(tr("%1 cannot be browsed: %2").arg(where, QString::fromStdString(list.error)),
                          false);
        return;
    }
    std::size_t problems = 0;
    for (const documents::DocumentSummary& doc : list.documents) {
        problems += doc.problem.empty() ? 0 : 1;
    }
    const std::size_t total = list.documents.size();
    m_model->setDocuments(std::move(list.documents));
    m_table->header()->resizeSections(QHeaderView::ResizeToContents);
    QString text = tr("%1 documents in %2").arg(countText(total - problems), where);
    if (problems > 0) {
        text += tr(", %1 that cannot be read").arg(countText(problems));
    }
    if (list.fileLimitReached) {
        text += tr(" (only the first %1 files were looked at)").arg(countText(list.filesSeen));
    }
    emit scanFinished(text, true);
}

void DocumentBrowser::onCurrentChanged() {
    if (m_selecting) {
        return;
    }
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const QModelIndex source = m_proxy->mapToSource(current);
    const documents::DocumentSummary& doc =
        m_model->documents()[static_cast<std::size_t>(source.row())];
    const QString path = QString::fromStdString(doc.path);
    // A file that was read in part still shows what it holds; one that is missing, refused or
    // not DICOM at all has only its reason.
    const bool showable = doc.problem.empty() || doc.kind != documents::DocumentKind::None;
    if (showable && QFileInfo(path).isFile()) {
        emit documentChosen(path);
    } else {
        emit problemChosen(path, QString::fromStdString(doc.problem));
    }
}

}  // namespace tarvex::ui
