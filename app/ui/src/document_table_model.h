// The rows of the folder browser: one document (or one file that could not be read) each.
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "documents/document_summary.h"

namespace tarvex::ui {

class DocumentTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Patient, PatientId, StudyDate, Title, Type, Completion, Verification, Images,
                  File, Problem, ColumnCount };
    // The row's document path, for every column.
    static constexpr int kPathRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setDocuments(std::vector<documents::DocumentSummary> documents);
    [[nodiscard]] const std::vector<documents::DocumentSummary>& documents() const {
        return m_documents;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    std::vector<documents::DocumentSummary> m_documents;
};

}  // namespace tarvex::ui
