// Where the document tests find their fixtures (made by data/make_fixtures.py) and the corpus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvex::documents::testing {

// UIDs the fixtures carry: kReportUid is report.dcm's SOP Instance UID, and kPredecessorUid is the
// one its predecessor list names.
inline const std::string kReportUid = "2.25.300000000000000000000000000000001";
inline const std::string kChangedUid = "2.25.300000000000000000000000000000002";
inline const std::string kPdfUid = "2.25.300000000000000000000000000000003";
inline const std::string kPredecessorUid = "2.25.300000000000000000000000000000009";

inline std::filesystem::path fixture(const std::string& name) {
    // DOCUMENTS_TEST_DATA must be defined as the fixture folder's path when this header is
    // compiled.
    return std::filesystem::path(DOCUMENTS_TEST_DATA) / name;
}


inline std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    // Creates or truncates the file and writes the bytes unchanged, so exact sizes such as the
    // 600-byte cut hold.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tarvex::documents::testing
