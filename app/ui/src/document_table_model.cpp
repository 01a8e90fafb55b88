#include "document_table_model.h"

#include <QApplication>
#include <QDir>
#include <QStyle>

namespace tarvex::ui {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "20240102" as "2024-01-02"; anything else as it stands.
QString dateText(const std::string& date) {
    if (date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos) {
        return fromUtf8(date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2));
    }
    return fromUtf8(date);
}

// "Doe^Jane" as "Doe, Jane"; only the first component group is shown.
QString personText(const std::string& name) {
    QString shown = fromUtf8(name).section(QLatin1Char('='), 0, 0);
    QStringList parts = shown.split(QLatin1Char('^'));
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty()) {
        parts.removeLast();
    }
    if (parts.size() <= 1) {
        return parts.value(0).trimmed();
    }
    const QString family = parts.takeFirst().trimmed();
    return family + QStringLiteral(", ") + parts.join(QLatin1Char(' ')).simplified();
}

}  // namespace

void DocumentTableModel::setDocuments(std::vector<documents::DocumentSummary> documents) {
    beginResetModel();
    m_documents = std::move(documents);
    endResetModel();
}

int DocumentTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_documents.size());
}

int DocumentTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const documents::DocumentSummary& doc = m_documents[static_cast<std::size_t>(index.row())];
    if (role == kPathRole) {
        return fromUtf8(doc.path);
    }
    if (role == Qt::ToolTipRole) {
        return doc.problem.empty() ? QDir::toNativeSeparators(fromUtf8(doc.path))
                                   : fromUtf8(doc.problem);
    }
    if (role == Qt::DecorationRole && index.column() == Patient && !doc.problem.empty()) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Patient:
            return personText(doc.patientName);
        case PatientId:
            return fromUtf8(doc.patientId);
        case StudyDate:
            return dateText(doc.studyDate);
        case Title:
            return fromUtf8(doc.title);
        case Type:
            return QString::fromLatin1(documents::kindName(doc.kind));
        case Completion:
            return fromUtf8(doc.completion);
        case Verification:
            return fromUtf8(doc.verification);
        case Images:
            // A number, so that the column sorts by value.
            return doc.kind == documents::DocumentKind::None ? QVariant()
                                                              : QVariant(qulonglong(doc.referencedImages));
        case File:
            return QDir::toNativeSeparators(fromUtf8(doc.path));
        case Problem:
            return fromUtf8(doc.problem);
        default:
            return {};
    }
}

QVariant DocumentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Patient:
            return tr("Patient");
        case PatientId:
            return tr("Patient ID");
        case StudyDate:
            return tr("Study Date");
        case Title:
            return tr("Title");
        case Type:
            return tr("Type");
        case Completion:
            return tr("Completion");
        case Verification:
            return tr("Verification");
        case Images:
            return tr("Images");
        case File:
            return tr("File");
        case Problem:
            return tr("Problem");
        default:
            return {};
    }
}

}  // namespace tarvex::ui
