// The DICOM file writer: preamble, "DICM", the file meta information and the
// data set in the transfer syntax asked for, written to a temporary file
// beside the target and renamed over it, so that a failed write never leaves
// a half file where the path was. The list is written without being consumed.
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dcm/codec/association.h"
#include "deflate.h"
#include "level_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dcm {
namespace {

using encoding::Family;
using encoding::LevelOptions;
using encoding::LevelWriter;
using encoding::VRContext;

constexpr std::string_view kImplicitLE = "1.2.840.10008.1.2";
constexpr std::string_view kExplicitLE = "1.2.840.10008.1.2.1";
constexpr std::string_view kExplicitBE = "1.2.840.10008.1.2.2";
constexpr std::string_view kDeflatedLE = "1.2.840.10008.1.2.1.99";
constexpr uint32_t kPreambleSize = 128;

// Keeps what is written; Flush sends it to a file descriptor (remembering the
// first failure) or, without one, to a byte vector.
class OutputStream : public DCMStream {
public:
    explicit OutputStream(int fd = -1) : fd_(fd) {}

    int ReadRaw(uint8_t*, uint32_t) override { return -1; }
    int WriteRaw(const uint8_t* data, uint32_t size) override {
        if (fd_ < 0) {
            bytes.insert(bytes.end(), data, data + size);
            return 1;
        }
        while (size > 0 && error == 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno != EINTR) {
                    error = errno;
                }
                continue;
            }
            data += n;
            size -= static_cast<uint32_t>(n);
        }
        return error == 0 ? 1 : 0;
    }

    std::vector<uint8_t> bytes;
    int error = 0;

private:
    int fd_;
};

// A device or named pipe (/dev/null, /dev/stdout) is written into: renaming
// a file over it, as root, would replace the device with a plain file.
bool isDeviceOrPipe(const std::filesystem::path& target) {
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// A new file beside the target, under a name no one else uses; removed
// unless it was renamed over the target. A device or pipe is opened as it is.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target) {
        if (isDeviceOrPipe(target)) {
            fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            error_ = fd_ < 0 ? errno : 0;
            return;
        }
        const std::filesystem::path folder =
            target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            // Built by appends only (g++ 12 sees a false overlap in chained +).
            std::string name = ".";
            name += target.filename().string();
            name += '.';
            name += std::to_string(random() % 1000000000000ull);
            name += ".part";
            path_ = folder / name;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // Replacing a file keeps its permissions.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            (void)::fchmod(fd_, st.st_mode & 07777);
        }
    }
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_ && !path_.empty() && error_ == 0) {
            ::unlink(path_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] int error() const noexcept { return error_; }

    // Makes the bytes durable and puts the file where the target was; the
    // errno of the first failure, or 0.
    int Commit(const std::filesystem::path& target) {
        if (path_.empty()) {  // a device or pipe: nothing to make durable or rename
            const int fd = fd_;
            fd_ = -1;
            return ::close(fd) != 0 ? errno : 0;
        }
        if (::fsync(fd_) != 0) {
            return errno;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            return errno;
        }
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            return errno;
        }
        committed_ = true;
        return 0;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;  // creating the file failed: there is nothing to remove
    bool committed_ = false;
};

Status writeFailure(int error) noexcept {
    return error == ENOSPC || error == EDQUOT ? Status::NoFreeDiskSpace
                                              : Status::CannotWriteDataSet;
}

// How the data set is written for a transfer syntax: its kind, and whether it
// is deflated. The status says why a syntax cannot be written.
struct Target {
    TransferSyntaxKind kind = TS_EXPLICIT_LE;
    bool deflated = false;
};

Status chooseTarget(DCMElemList& list, std::string_view uid, Target& target) {
    const DCMElem* pixelData = list.FindElem(0x7FE0, 0x0010);
    const bool encapsulated = pixelData != nullptr && pixelData->hasItems();
    const bool native =
        uid == kImplicitLE || uid == kExplicitLE || uid == kExplicitBE || uid == kDeflatedLE;
    if (native) {
        if (encapsulated) {
            return Status::TransferSyntaxError;  // fragments need their own syntax
        }
        // A DICOMDIR is explicit VR little endian, and its records point at
        // each other by offsets into the file as it is stored.
        if (list.FindElem(0x0004, 0x1220) != nullptr && uid != kExplicitLE) {
            return Status::TransferSyntaxError;
        }
        target.kind = uid == kImplicitLE   ? TS_IMPLICIT_LE
                      : uid == kExplicitBE ? TS_EXPLICIT_BE
                                           : TS_EXPLICIT_LE;
        target.deflated = uid == kDeflatedLE;
        return Status::Success;
    }
    // An encapsulated syntax only for pixel data already encapsulated in it:
    // the toolkit does not compress or decompress pixel data.
    const TransferSyntaxRow* row = FindTransferSyntax(uid);
    const DCMElem* current = list.FindElem(0x0002, 0x0010);
    const std::string_view currentUid = current != nullptr && current->value() != nullptr
                                            ? TransferSyntaxUidFromValue(std::span<const uint8_t>(
                                                  current->value(), current->length))
                                            : std::string_view{};
    if (row == nullptr || row->deflated || row->kind != TS_EXPLICIT_LE) {
        return Status::TransferSyntaxNotSupported;
    }
    if (!encapsulated || currentUid != uid) {
        return Status::TransferSyntaxError;
    }
    target.kind = TS_EXPLICIT_LE;
    return Status::Success;
}

// The data set, group 0002 left out, kept in its list. wholeFile: out holds
// the file from its first byte, so the offsets of a DICOMDIR can be mended.
void writeDataSet(DCMAssociationBase& association, DCMElemList& list, DCMStream& out,
                  TransferSyntaxKind kind, bool wholeFile) {
    out.SetWriteOrder(ByteOrderOfKind(kind));
    LevelOptions options;
    options.explicitVR = IsExplicitKind(kind);
    options.family = options.explicitVR ? Family::Explicit : Family::Implicit;
    options.refresh = true;
    options.keep = true;
    encoding::DirectoryOffsets directory(list);
    {
        LevelWriter writer(association, out, options, VRContext::Of(list, nullptr));
        if (wholeFile && directory.active()) {
            writer.SetDirectory(&directory);
        }
        writer.WriteAll(list, 0x0002);
    }
    directory.Patch(out);
}

// The file meta information, always explicit VR little endian.
void writeFileMeta(DCMAssociationBase& association, DCMElemList& list, std::string_view uid,
                   DCMStream& out) {
    const DCMElem* sopClass = list.FindElem(0x0008, 0x0016);
    const DCMElem* sopInstance = list.FindElem(0x0008, 0x0018);
    DCMElemList meta;
    (void)association.MakeFileMeta(
        sopClass != nullptr ? sopClass : list.FindElem(0x0002, 0x0002),
        sopInstance != nullptr ? sopInstance : list.FindElem(0x0002, 0x0003), uid, meta);
    out.SetWriteOrder(kLittleEndian);
    LevelOptions options;
    options.family = Family::Explicit;
    options.explicitVR = true;
    LevelWriter writer(association, out, options, VRContext{});
    writer.WriteAll(meta);
}

// Preamble, "DICM", the file meta information and the data set, into out.
Status writeFileBytes(DCMAssociationBase& association, DCMElemList& list, std::string_view uid,
                      const Target& target, DCMStream& out) {
    const std::vector<uint8_t> preamble(kPreambleSize, 0);
    out.WriteBytes(preamble.data(), kPreambleSize);
    out.WriteBytes(reinterpret_cast<const uint8_t*>("DICM"), 4);
    writeFileMeta(association, list, uid, out);
    if (!target.deflated) {
        writeDataSet(association, list, out, target.kind, true);
        return Status::Success;
    }
    OutputStream plain;
    writeDataSet(association, list, plain, target.kind, false);
    plain.Flush();
    std::vector<uint8_t> compressed;
    if (!DeflateRaw(plain.bytes, compressed)) {
        return Status::ElemListToRaw;
    }
    if (compressed.size() % 2 != 0) {
        compressed.push_back(0);  // a deflated data set is padded to an even length
    }
    if (compressed.size() > UINT32_MAX - out.Queued()) {
        return Status::ElemListToRaw;
    }
    out.WriteBytes(compressed.data(), static_cast<uint32_t>(compressed.size()));
    return Status::Success;
}

// The checks shared by both entries: the list whole, the syntax one that is written.
Status checkWrite(DCMElemList& list, std::string_view uid, Target& target) {
    if (list.sealed()) {
        return Status::ElemListToRaw;  // being drained: part of it is elsewhere
    }
    return chooseTarget(list, uid, target);
}

}  // namespace

Status DCMAssociationBase::WriteFile(const char* path, DCMElemList& list,
                                     std::string_view transferSyntaxUid) {
    if (path == nullptr || path[0] == '\0') {
        return Status::DataInput;
    }
    Target target;
    if (const Status checked = checkWrite(list, transferSyntaxUid, target);
        checked != Status::Success) {
        return checked;
    }
    const std::filesystem::path destination(path);
    if (!destination.has_filename()) {
        return Status::CannotOpenFile;
    }
    TempFile file(destination);
    if (file.fd() < 0) {
        return Status::CannotOpenFile;
    }
    OutputStream out(file.fd());
    if (const Status written = writeFileBytes(*this, list, transferSyntaxUid, target, out);
        written != Status::Success) {
        return written;
    }
    out.Flush();
    if (out.error != 0) {
        return writeFailure(out.error);
    }
    if (const int error = file.Commit(destination); error != 0) {
        return error == ENOSPC || error == EDQUOT || error == EIO ? writeFailure(error)
                                                                  : Status::CannotOpenFile;
    }
    return Status::Success;
}

Status DCMAssociationBase::WriteMemory(DCMElemList& list, std::string_view transferSyntaxUid,
                                       std::vector<uint8_t>& bytes) {
    Target target;
    if (const Status checked = checkWrite(list, transferSyntaxUid, target);
        checked != Status::Success) {
        return checked;
    }
    OutputStream out;
    if (const Status written = writeFileBytes(*this, list, transferSyntaxUid, target, out);
        written != Status::Success) {
        return written;
    }
    out.Flush();
    bytes = std::move(out.bytes);
    return Status::Success;
}

}  // namespace dcm
