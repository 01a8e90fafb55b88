// An open Access database and the result sets of "select *" queries on it, read
// through mdbtools (libmdb + libmdbsql). Values come back as text; a NULL reads as
// an empty text. Failures carry mdbtools' own words where it has any.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct MdbSQL;

namespace tarvex::dictdb {

class MdbRecordset;

class MdbConnection {
public:
    // Opens path read-only and reads its table catalogue; nullptr and a description
    // of the failure when the file is missing or not a readable Access database.
    [[nodiscard]] static std::unique_ptr<MdbConnection> Open(const std::string& path,
                                                             std::string& error);
    MdbConnection(const MdbConnection&) = delete;
    MdbConnection& operator=(const MdbConnection&) = delete;
    ~MdbConnection();

    // Runs a query; the recordset stands on its first row. nullptr and a
    // description when it fails (no such table, for instance). One recordset at a
    // time: it must be gone before the next Execute.
    [[nodiscard]] std::unique_ptr<MdbRecordset> Execute(const char* query, std::string& error);

private:
    explicit MdbConnection(MdbSQL* sql) : sql_(sql) {}
    MdbSQL* sql_;
};

class MdbRecordset {
public:
    MdbRecordset(const MdbRecordset&) = delete;
    MdbRecordset& operator=(const MdbRecordset&) = delete;
    ~MdbRecordset();  // closes the result set

    [[nodiscard]] bool IsEOF() const { return eof_; }
    void MoveNext();
    // The named column (any case) of the current row as text; false when the result
    // set has no such column.
    [[nodiscard]] bool GetFieldText(std::string_view column, std::string& value) const;

private:
    friend class MdbConnection;
    explicit MdbRecordset(MdbSQL* sql);
    MdbSQL* sql_;
    bool eof_ = true;
};

}  // namespace tarvex::dictdb
