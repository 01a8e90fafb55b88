/*
 * Gathers the run's measurement rows into one table file. prepare checks the table path, makes its
 * folder and creates a private rows folder. Each job writes its rows there under its index, and
 * write then streams a header and every rows file, in index order, into the table. write reads the
 * folder prepare made, so it comes after prepare and after all jobs. The rows folder and its
 * content are removed when the table is destroyed.
 */
#include "measurement_table.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data_export.h"
#include "exportconv/measurements.h"
#include "platform/file_system.h"

#include <stdlib.h>

namespace tarvex::cli {

namespace fs = std::filesystem;

MeasurementTable::~MeasurementTable() {
    // Nothing to remove when prepare never got as far as making the folder.
    if (!m_rowsFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_rowsFolder, ignored);
    }
}

bool MeasurementTable::prepare(const std::string& tablePath, std::string& error) {
    m_tablePath = tablePath;
    std::error_code ec;
    // A folder at the table path is refused up front, before any job runs.
    if (fs::is_directory(tablePath, ec)) {
        error = "cannot write the measurement table " + tablePath + ": it is a folder";
        return false;
    }
    const fs::path parent = fs::path(tablePath).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (!fs::is_directory(parent, ec)) {
            error = "cannot use the folder of the measurement table " + tablePath;
            return false;
        }
    }
    std::string temp;
    if (!platform::privateTempFolder(temp, error)) {
        return false;
    }
    std::string pattern = temp + "rows-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder with owner-only access.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot create a working folder in " + temp + ": " + std::strerror(errno);
        return false;
    }
    // Trailing "/" so rowsFile can append the index directly.
    m_rowsFolder = pattern + "/";
    return true;
}

bool MeasurementTable::write(std::size_t count, std::string& error) const {
    return platform::streamFileReplacing(
        m_tablePath,
        [&](const platform::WriteBytes& bytes, std::string&) {
            std::string header;
            exportconv::appendMeasurementHeader(header);
            if (!bytes(header)) {
                return false;
            }
            std::array<char, 65536> buffer{};
            for (std::size_t i = 0; i < count; ++i) {
                // A job without a rows file, because it had no rows or failed, opens no stream and
                // adds nothing.
                std::ifstream rows(rowsFile(m_rowsFolder, i), std::ios::binary);
                // Copies in 64 KiB pieces. The last read sets eof with a partial gcount, and that
                // part is still written before the loop ends.
                while (rows) {
                    rows.read(buffer.data(), buffer.size());
                    const auto got = static_cast<std::size_t>(rows.gcount());
                    if (got > 0 && !bytes({buffer.data(), got})) {
                        return false;
                    }
                }
            }
            return true;
        },
        error);
}

}  // namespace tarvex::cli
