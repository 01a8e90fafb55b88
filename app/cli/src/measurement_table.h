// The run's one measurement table (--measurements OUT.csv). Whichever process converts a
// file writes that file's rows into a private rows folder under the job's number; the
// table is joined from them in job order at the end, so its bytes do not depend on -j.
#pragma once

#include <cstddef>
#include <string>

namespace tarvex::cli {

class MeasurementTable {
public:
    MeasurementTable() = default;
    ~MeasurementTable();  // removes the rows folder
    MeasurementTable(const MeasurementTable&) = delete;
    MeasurementTable& operator=(const MeasurementTable&) = delete;

    // Makes the rows folder and the table's own folder; false (with why) when either fails.
    [[nodiscard]] bool prepare(const std::string& tablePath, std::string& error);
    // Where the jobs put their rows (see data_export.h), ending with "/".
    [[nodiscard]] const std::string& rowsFolder() const { return m_rowsFolder; }
    // Writes the header and the rows of jobs 0 .. count - 1 as the table, replacing it whole.
    [[nodiscard]] bool write(std::size_t count, std::string& error) const;

private:
    std::string m_tablePath;
    std::string m_rowsFolder;
};

}  // namespace tarvex::cli
