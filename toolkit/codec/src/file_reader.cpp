// The DICOM file reader: finds where the data begin (after the 128-byte preamble and "DICM", or
// at byte 0 when the file has neither), guesses the starting kind from the first element, and
// decodes the rest, following the transfer syntax named in the file meta information.
//
// The file is read in one go (large files are mapped) and decoded from memory. A file that ends
// early gives what was read, with the status FileIncomplete, when it has the "DICM" prefix and
// data-set elements were read; without the prefix nothing says the bytes are DICOM at all, so a
// cut headerless file is refused. Too short a file, or one without a data set, is refused.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "dcm/codec/association.h"

#include "decode_session.h"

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
            error_ = std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
            return;
        }
        if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
            error_ = "it is larger than 4 GiB";
            return;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        readable_ = true;
        if (size == 0) {
            return;
        }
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
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;  // the file shrank while it was read: decode what arrived
            }
            done += static_cast<std::size_t>(n);
        }
        bytes_ = std::span<const uint8_t>(copy_.get(), done);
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

    // false when the file could not be opened or read (error() says why).
    [[nodiscard]] bool readable() const { return readable_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::span<const uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] bool mapped() const { return map_ != nullptr; }

private:
    int fd_ = -1;
    bool readable_ = false;
    std::string error_;
    void* map_ = nullptr;
    std::unique_ptr<uint8_t[]> copy_;
    std::span<const uint8_t> bytes_;
};

}  // namespace

// Decodes a whole file's bytes for an association, leaving the outcome in its LastDecodeError().
class FileReader {
public:
    FileReader(DCMAssociationBase& reader, std::span<const uint8_t> bytes, bool fileMapping)
        : reader_(reader), bytes_(bytes), fileMapping_(fileMapping) {}

    std::unique_ptr<DCMElemList> Read() {
        if (bytes_.size() < kDataOffsetWithPreamble) {
            DecodeError e;
            e.status = Status::NoDicomFile;
            e.problem = DecodeProblem::TooShort;
            e.available = bytes_.size();
            return Refuse(std::move(e));
        }
        const bool hasPrefix = std::memcmp(bytes_.data() + kPreambleSize, "DICM", 4) == 0;
        if (!hasPrefix) {
            return Finish(DecodeFrom(0), false);
        }
        Attempt fromPrefix = DecodeFrom(kDataOffsetWithPreamble);
        const bool metaFollows = bytes_.size() >= kDataOffsetWithPreamble + 2 &&
                                 bytes_[kDataOffsetWithPreamble] == 0x02 &&
                                 bytes_[kDataOffsetWithPreamble + 1] == 0x00;
        if (fromPrefix.Rank() == 2 || metaFollows) {
            return Finish(std::move(fromPrefix), true);
        }
        // "DICM" at offset 128 can be the data of a file without preamble. When no file meta
        // information follows it and the decode from there did not read the whole file, read
        // the file from byte 0 as well and keep the better reading.
        // A reading from byte 0 that ends early wins only over one that gave nothing, and not
        // when the file starts with zeros (a zeroed preamble, never data).
        Attempt fromStart = DecodeFrom(0);
        const bool zeroStart = std::all_of(bytes_.begin(), bytes_.begin() + 8,
                                           [](uint8_t b) { return b == 0; });
        const bool startWins = fromStart.Rank() == 2 ||
                               (fromStart.Rank() > fromPrefix.Rank() && !zeroStart);
        return Finish(startWins ? std::move(fromStart) : std::move(fromPrefix), true);
    }

private:
    struct Attempt {
        std::unique_ptr<DCMElemList> list;
        DecodeError error;
        uint64_t dataSetElements = 0;
        // 2: read whole, 1: ends early with data-set elements, 0: nothing usable.
        [[nodiscard]] int Rank() const {
            if (dataSetElements == 0 || !list) {
                return 0;
            }
            return error.failed() ? (error.incomplete() ? 1 : 0) : 2;
        }
    };

    Attempt DecodeFrom(std::size_t offset) {
        Attempt a;
        const std::span<const uint8_t> data = bytes_.subspan(offset);
        if (data.empty()) {
            a.error.status = Status::NoDicomFile;
            a.error.problem = DecodeProblem::NoDataSet;
            return a;
        }
        RawHeader first;
        first.count = static_cast<uint32_t>(std::min<std::size_t>(data.size(), 8));
        std::memcpy(first.bytes.data(), data.data(), first.count);
        // The decoder only reads the bytes; the stream borrows them for the call.
        DCMMemoryStream stream(const_cast<uint8_t*>(data.data()),
                               static_cast<uint32_t>(data.size()), kLittleEndian);
        stream.SetFileMapping(fileMapping_);
        a.list = std::make_unique<DCMElemList>();
        reader_.decodeBaseOffset_ = offset;
        bool ok = false;
        try {
            ok = reader_.DecodeDataSet(stream, a.list.get(), GuessKind(first));
            a.error = reader_.lastError_;
        } catch (const std::bad_alloc&) {
            a.error = DecodeError{};
            a.error.status = Status::OutOfMemory;
            a.error.problem = DecodeProblem::OutOfMemory;
            a.error.available = data.size();
        }
        reader_.decodeBaseOffset_ = 0;
        a.dataSetElements = reader_.lastDataSetElements_;
        if (ok && a.dataSetElements == 0) {
            a.error.status = Status::NoDicomFile;
            a.error.problem = DecodeProblem::NoDataSet;
        }
        return a;
    }

    // The list to hand out, or null; the association keeps the reason.
    std::unique_ptr<DCMElemList> Finish(Attempt a, bool partialAllowed) {
        if (a.Rank() == 2 || (a.Rank() == 1 && partialAllowed)) {
            reader_.lastError_ = std::move(a.error);
            return std::move(a.list);
        }
        if (a.error.incomplete()) {
            a.error.status = Status::NoDicomFile;  // nothing usable, or no proof it is DICOM
        }
        return Refuse(std::move(a.error));
    }

    std::unique_ptr<DCMElemList> Refuse(DecodeError e) {
        if (!e.failed()) {
            e.status = Status::NoDicomFile;  // a step gave up without saying why
        }
        reader_.lastError_ = std::move(e);
        return nullptr;
    }

    DCMAssociationBase& reader_;
    std::span<const uint8_t> bytes_;
    bool fileMapping_;
};

std::unique_ptr<DCMElemList> DCMAssociationBase::ReadMemory(std::span<const uint8_t> bytes) {
    lastError_ = DecodeError{};
    return FileReader(*this, bytes, false).Read();
}

std::unique_ptr<DCMElemList> DCMAssociationBase::ReadFile(const char* path) {
    lastError_ = DecodeError{};
    if (path == nullptr) {
        lastError_.status = Status::DataInput;
        lastError_.problem = DecodeProblem::CannotOpen;
        lastError_.note = "no path";
        return nullptr;
    }
    try {
        FileBytes file(path);
        if (!file.readable()) {
            lastError_.status = Status::NoDicomFile;
            lastError_.problem = DecodeProblem::CannotOpen;
            lastError_.note = file.error();
            return nullptr;
        }
        return FileReader(*this, file.bytes(), file.mapped()).Read();
    } catch (const std::bad_alloc&) {
        lastError_ = DecodeError{};
        lastError_.status = Status::OutOfMemory;
        lastError_.problem = DecodeProblem::OutOfMemory;
        return nullptr;
    }
}

}  // namespace dcm
