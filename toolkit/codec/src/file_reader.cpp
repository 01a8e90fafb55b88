// The DICOM file reader: finds where the data begin (after the 128-byte preamble and "DICM", or
// at byte 0 when the file has neither), guesses the starting kind from the first element, and
// decodes the rest, following the transfer syntax named in the file meta information.
//
// The file is read in one go (large files are mapped) and decoded from memory.
#include <cstring>
#include <new>

#include "dcm/codec/association.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dcm {
namespace {

constexpr std::size_t kPreambleSize = 128;
constexpr std::size_t kDataOffsetWithPreamble = 132;
constexpr std::size_t kMapThreshold = 16u << 20;

// Closes a descriptor and unmaps a mapping when the read ends, whatever the outcome.
class FileBytes {
public:
    explicit FileBytes(const char* path) {
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
            static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
            return;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        // Reports and other small files are read in one go. Large ones are mapped, which spares
        // a copy of the whole file; a mapping is exposed to the file being cut short by another
        // process while it is read, so only files where the copy costs are mapped.
        void* map = size >= kMapThreshold
                        ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0)
                        : MAP_FAILED;
        if (map != MAP_FAILED) {
            map_ = map;
            bytes_ = std::span<const uint8_t>(static_cast<const uint8_t*>(map), size);
            return;
        }
        copy_ = std::unique_ptr<uint8_t[]>(new uint8_t[size]);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd_, copy_.get() + done, size - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        bytes_ = std::span<const uint8_t>(copy_.get(), size);
    }
    ~FileBytes() {
        if (map_ != nullptr) {
            ::munmap(map_, bytes_.size());
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    [[nodiscard]] std::span<const uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] bool mapped() const { return map_ != nullptr; }

private:
    int fd_ = -1;
    void* map_ = nullptr;
    std::unique_ptr<uint8_t[]> copy_;
    std::span<const uint8_t> bytes_;
};

// Explicit VR puts the second VR letter in byte 5; implicit VR the second byte of the length.
TransferSyntaxKind GuessStartingKind(std::span<const uint8_t> data) {
    return static_cast<int8_t>(data[5]) > 10 ? TS_EXPLICIT_LE : TS_IMPLICIT_LE;
}

// Decodes a whole file's bytes. fileMapping: the bytes are a read-only private mapping of the
// file, whose pages the decoder may drop once it has copied them.
std::unique_ptr<DCMElemList> ReadBytes(DCMAssociationBase& reader, std::span<const uint8_t> bytes,
                                       bool fileMapping) {
    if (bytes.size() < kDataOffsetWithPreamble || bytes.size() > UINT32_MAX) {
        return nullptr;
    }
    const bool hasPrefix = std::memcmp(bytes.data() + kPreambleSize, "DICM", 4) == 0;
    auto decodeFrom = [&](std::size_t offset) -> std::unique_ptr<DCMElemList> {
        const std::span<const uint8_t> data = bytes.subspan(offset);
        if (data.size() < 6) {
            return nullptr;
        }
        // The decoder only reads the bytes; the stream borrows them for the call.
        DCMMemoryStream stream(const_cast<uint8_t*>(data.data()),
                               static_cast<uint32_t>(data.size()), kLittleEndian);
        stream.SetFileMapping(fileMapping);
        auto list = std::make_unique<DCMElemList>();
        try {
            if (!reader.DecodeDataSet(stream, list.get(), GuessStartingKind(data))) {
                return nullptr;
            }
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return list;
    };
    if (!hasPrefix) {
        return decodeFrom(0);
    }
    if (auto list = decodeFrom(kDataOffsetWithPreamble)) {
        return list;
    }
    // "DICM" at offset 128 can be the data of a file without preamble. When what follows it is
    // no file meta information and the decode from there failed, read the file from byte 0.
    const bool metaFollows = bytes.size() >= kDataOffsetWithPreamble + 2 &&
                             bytes[kDataOffsetWithPreamble] == 0x02 &&
                             bytes[kDataOffsetWithPreamble + 1] == 0x00;
    return metaFollows ? nullptr : decodeFrom(0);
}

}  // namespace

std::unique_ptr<DCMElemList> DCMAssociationBase::ReadMemory(std::span<const uint8_t> bytes) {
    return ReadBytes(*this, bytes, false);
}

std::unique_ptr<DCMElemList> DCMAssociationBase::ReadFile(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    try {
        FileBytes file(path);
        return ReadBytes(*this, file.bytes(), file.mapped());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace dcm
