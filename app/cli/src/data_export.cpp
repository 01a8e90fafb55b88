/*
 * Writes the machine-readable outputs of one input. exportData reads the DICOM file once into a
 * DicomList, wraps it in a DataSetView and hands that view to writeJson and writeRows as the
 * settings ask. writeJson streams the JSON through a WriteSink into platform::streamFileReplacing.
 * With bulk data on, it gives the converter a FolderBulkStore that numbers each stored value and
 * returns a URI for it relative to the JSON file. writeRows builds one job's measurement rows in
 * memory and writes them to rowsFile(rowsFolder, index). Failures come back as text: an empty
 * string means all was written, and a JSON failure and a rows failure are joined by "; ".
 */
#include "data_export.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "dcm/dataset_view.h"
#include "exportconv/dicom_json.h"
#include "exportconv/measurements.h"
#include "platform/file_system.h"

namespace tarvex::cli {

namespace {

namespace fs = std::filesystem;

// Owns the element list a read makes.
class DicomList {
public:
    DicomList() = default;
    // Destroys the list only when its object is non-null, so a list never filled in is left alone.
    ~DicomList() {
        if (m_list.object != nullptr) {
            (void)DCM_DestroyElemList(&m_list);
        }
    }
    // Not copyable: two copies would both destroy the same list.
    DicomList(const DicomList&) = delete;
    DicomList& operator=(const DicomList&) = delete;

    // Reads path; on failure the message the other outputs give for it.
    [[nodiscard]] bool read(const std::string& path, std::string& message) {
        // Status 0 is success; any other status becomes the message.
        const DCMStatus status = DCM_ReadFile(path.c_str(), &m_list);
        if (status == 0) {
            return true;
        }
        const char* text = nullptr;
        message = "Read Dicom SR File error - ";
        // Uses the library's text when the lookup returns 0 with a non-null text, else the bare
        // number, as in "status 7".
        message += DCM_GetStatusText(status, &text) == 0 && text != nullptr
                       ? std::string(text)
                       : "status " + std::to_string(status);
        return false;
    }
    // The pointer is into this object, so it is valid only while this DicomList lives; exportData
    // keeps the list alive across both writers.
    [[nodiscard]] DCMHandle* handle() { return &m_list; }

private:
    DCMHandle m_list{DCM_KIND_NONE, nullptr};
};

// A converter's output into a file being streamed.
class WriteSink final : public exportconv::ByteSink {
public:
    // Holds a reference to the write function, so a sink must not outlive the callback that
    // receives it; every use here builds it inside that callback.
    explicit WriteSink(const platform::WriteBytes& write) : m_write(write) {}
    [[nodiscard]] bool write(std::string_view bytes) override { return m_write(bytes); }

private:
    const platform::WriteBytes& m_write;
};

// A URI path: every byte outside the unreserved characters and "/" percent-encoded.
std::string uriPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            // High nibble then low nibble, in uppercase: a space (0x20) becomes %20, and each byte
            // of a multibyte character is encoded on its own.
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

// Bulk data of one file: folder/0001.bin, 0002.bin ... in the order the values come, referred
// to by URIs relative to the JSON file's folder. Names never come from the file's content.
class FolderBulkStore final : public exportconv::BulkDataStore {
public:
    FolderBulkStore(std::string folder, const std::string& jsonPath) : m_folder(std::move(folder)) {
        std::error_code ec;
        // Both paths are made absolute and normalized so lexically_relative compares like with
        // like; the JSON file's parent folder is the base.
        const fs::path from = fs::absolute(jsonPath, ec).lexically_normal().parent_path();
        const fs::path to = fs::absolute(m_folder, ec).lexically_normal();
        const fs::path relative = to.lexically_relative(from);
        m_uriPrefix = relative.empty() ? "file://" + uriPath(to.string()) + "/"
                                       : uriPath(relative.generic_string()) + "/";
    }

    // Removes what an earlier run stored here, so no stale value outlives it.
    void clearEarlier() {
        // Only names of four or more digits followed by ".bin" are removed, the pattern store
        // writes; other files in the folder stay.
        static const std::regex kStored("[0-9]{4,}\\.bin");
        std::error_code ec;
        // Stops at the first iteration error, which includes a folder that does not exist yet.
        for (fs::directory_iterator it(m_folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            if (std::regex_match(it->path().filename().string(), kStored)) {
                fs::remove(it->path(), ec);
            }
        }
        fs::remove(m_folder, ec);  // only when empty
    }

    [[nodiscard]] bool store(uint32_t /*tag*/,
                             const std::function<bool(exportconv::ByteSink&)>& write,
                             std::string& uri, std::string& error) override {
        std::error_code ec;
        // The folder is created only when a value is stored, so a file without bulk values leaves
        // none.
        fs::create_directories(m_folder, ec);
        if (ec) {
            error = "cannot create " + m_folder + ": " + ec.message();
            return false;
        }
        char name[32];
        // Numbers from 1, zero-padded to four digits: the third value is 0003.bin. Past 9999 the
        // name just grows, which the clearEarlier pattern still matches.
        std::snprintf(name, sizeof name, "%04zu.bin", ++m_count);
        const bool stored = platform::streamFileReplacing(
            m_folder + "/" + name,
            [&](const platform::WriteBytes& bytes, std::string& why) {
                WriteSink sink(bytes);
                if (!write(sink)) {
                    why = "cannot write the bulk data " + m_folder + "/" + name;
                    return false;
                }
                return true;
            },
            error);
        // The URI is set even when storing failed; the return value says which.
        uri = m_uriPrefix + name;
        return stored;
    }

private:
    std::string m_folder;
    std::string m_uriPrefix;
    std::size_t m_count = 0;
};

std::string writeJson(const Job& job, const dcm::DataSetView& data,
                      const DataExportSettings& settings) {
    const std::string path = job.outputStem + ".json";
    std::optional<FolderBulkStore> bulk;
    exportconv::JsonOptions options;
    if (settings.bulkData) {
        // The folder is cleared before the JSON is written, so values from an earlier run of the
        // same input never sit beside the new ones.
        bulk.emplace(job.bulkStem + ".bulk", path);
        bulk->clearEarlier();
        // The store lives in the optional for the whole write, which the options pointer relies
        // on.
        options.bulkData = &*bulk;
    }
    std::string error;
    const bool written = platform::streamFileReplacing(
        path,
        [&](const platform::WriteBytes& bytes, std::string& why) {
            WriteSink sink(bytes);
            return exportconv::writeDicomJson(data, sink, options, why);
        },
        error);
    // Empty on success, else the error streamFileReplacing reported.
    return written ? std::string() : error;
}

std::string writeRows(const Job& job, std::size_t index, const dcm::DataSetView& data,
                      const DataExportSettings& settings) {
    std::string rows;
    // Rows are collected in full first. An input with no measurements writes no rows file, and the
    // table's write adds nothing for it.
    exportconv::appendMeasurementRows(rows, job.input, data);
    if (rows.empty()) {
        return {};
    }
    std::string error;
    const bool written = platform::streamFileReplacing(
        rowsFile(settings.rowsFolder, index),
        [&rows](const platform::WriteBytes& bytes, std::string&) { return bytes(rows); }, error);
    return written ? std::string() : error;
}

}  // namespace

bool wantsDataExport(const DataExportSettings& settings) {
    return settings.json || !settings.rowsFolder.empty();
}

std::string rowsFile(const std::string& rowsFolder, std::size_t index) {
    // E.g. a rows folder ".../rows-ab12CD/" and index 3 give ".../rows-ab12CD/3.csv". The folder
    // carries its trailing "/", as MeasurementTable::prepare sets it.
    return rowsFolder + std::to_string(index) + ".csv";
}

std::string exportData(const Job& job, std::size_t index, const DataExportSettings& settings) {
    DicomList list;
    std::string message;
    // A read failure returns at once, so neither output is tried.
    if (!list.read(job.input, message)) {
        return message;
    }
    const std::optional<dcm::DataSetView> data = dcm::DataSetView::FromHandle(list.handle());
    if (!data) {
        return "Read Dicom SR File error - no data set";
    }
    std::string error;
    if (settings.json) {
        error = writeJson(job, *data, settings);
    }
    if (!settings.rowsFolder.empty()) {
        std::string rowsError = writeRows(job, index, *data, settings);
        if (!rowsError.empty()) {
            // Both failures are kept, joined as "A; B".
            error += (error.empty() ? "" : "; ") + rowsError;
        }
    }
    return error;
}

}  // namespace tarvex::cli
