#include "mdb_connection.h"

#include "text_util.h"

#include <mdbsql.h>

namespace tarvex::dictdb {

std::unique_ptr<MdbConnection> MdbConnection::Open(const std::string& path, std::string& error) {
    // The handle is opened directly (not through mdb_sql_open) so that the path is
    // used exactly as given.
    MdbHandle* handle = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (handle == nullptr) {
        error.clear();
        return nullptr;
    }
    // mdb_open accepts files it cannot read tables from (an empty file, for one);
    // reading the catalogue tells.
    if (mdb_read_catalog(handle, MDB_TABLE) == nullptr) {
        mdb_close(handle);
        error = "The file is not a readable Access database.";
        return nullptr;
    }
    MdbSQL* sql = mdb_sql_init();
    sql->mdb = handle;
    return std::unique_ptr<MdbConnection>(new MdbConnection(sql));
}

MdbConnection::~MdbConnection() {
    mdb_sql_reset(sql_);
    mdb_sql_exit(sql_);  // closes the database and frees the object
}

std::unique_ptr<MdbRecordset> MdbConnection::Execute(const char* query, std::string& error) {
    if (mdb_sql_run_query(sql_, query) == nullptr) {
        error = mdb_sql_has_error(sql_) ? mdb_sql_last_error(sql_) : "";
        mdb_sql_reset(sql_);
        return nullptr;
    }
    return std::unique_ptr<MdbRecordset>(new MdbRecordset(sql_));
}

MdbRecordset::MdbRecordset(MdbSQL* sql) : sql_(sql) {
    MoveNext();
}

MdbRecordset::~MdbRecordset() {
    mdb_sql_reset(sql_);
}

void MdbRecordset::MoveNext() {
    eof_ = sql_->cur_table == nullptr || mdb_sql_fetch_row(sql_, sql_->cur_table) == 0;
}

bool MdbRecordset::GetFieldText(std::string_view column, std::string& value) const {
    for (unsigned i = 0; i < sql_->num_columns; ++i) {
        const auto* sqlColumn =
            static_cast<const MdbSQLColumn*>(g_ptr_array_index(sql_->columns, i));
        if (!text::equalsIgnoringCase(sqlColumn->name, column)) {
            continue;
        }
        const char* bound = sql_->bound_values != nullptr && i < sql_->bound_values->len
                                ? static_cast<const char*>(g_ptr_array_index(sql_->bound_values, i))
                                : nullptr;
        value.assign(bound != nullptr ? bound : "");
        return true;
    }
    return false;
}

}  // namespace tarvex::dictdb
