#include "dcm/core/stream.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace dcm {
namespace {

constexpr uint32_t kFileRawReadLimit = 65536;

}  // namespace

DCMStream::~DCMStream() = default;

bool DCMStream::SetReadOrder(int order) noexcept {
    readOrder_ = order;
    return true;
}

bool DCMStream::SetWriteOrder(int order) noexcept {
    writeOrder_ = order;
    return true;
}

void DCMStream::appendBorrowedReadChunk(uint8_t* data, uint32_t length) {
    DCMChunk chunk;
    chunk.capacity = length;
    chunk.data = data;
    readQueue_.push_back(std::move(chunk));
    buffered_ += length;
}

bool DCMStream::Fill() {
    const uint32_t size = std::max<uint32_t>(1, std::min(blockSize_, rawReadLimit_));
    // Raw reads land straight in the new chunk; its capacity is what arrived.
    auto block = std::make_unique<uint8_t[]>(size);
    int got = 0;
    do {
        got = ReadRaw(block.get(), size);
    } while (got == 0);
    if (got < 0) {
        return false;
    }
    DCMChunk chunk;
    chunk.capacity = std::min(static_cast<uint32_t>(got), size);
    chunk.owned = std::move(block);
    chunk.data = chunk.owned.get();
    const uint32_t count = chunk.capacity;
    readQueue_.push_back(std::move(chunk));
    buffered_ += count;
    return true;
}

bool DCMStream::ReadAhead(uint32_t n) {
    const uint64_t target = static_cast<uint64_t>(buffered_) + n;
    while (buffered_ < target) {
        blockSize_ = static_cast<uint32_t>(target - buffered_);
        if (!Fill()) {
            return false;
        }
    }
    blockSize_ = kDefaultBlockSize;
    return true;
}

bool DCMStream::ReadExact(uint8_t* destination, uint32_t n) {
    if (n == 0) {
        return false;
    }
    while (buffered_ < n) {
        if (!Fill()) {
            return false;  // nothing has been taken
        }
    }
    take(destination, n);
    return true;
}

bool DCMStream::Skip(uint32_t n) {
    return ReadExact(nullptr, n);
}

void DCMStream::take(uint8_t* destination, uint32_t n) {
    uint32_t remaining = n;
    while (remaining > 0) {
        DCMChunk& chunk = readQueue_.front();
        const uint32_t left = chunk.capacity - chunk.used;
        if (left >= remaining) {
            if (destination != nullptr) {
                std::memcpy(destination, chunk.data + chunk.used, remaining);
            }
            chunk.used += remaining;
            remaining = 0;
        } else {
            // Copy what the chunk still has (nothing when used up) and drop it.
            if (left > 0 && destination != nullptr) {
                std::memcpy(destination, chunk.data + chunk.used, left);
                destination += left;
            }
            remaining -= left;
            readQueue_.pop_front();
        }
    }
    buffered_ -= n;
}

DCMStream& DCMStream::ReadU8(uint8_t& out) {
    uint8_t byte = 0;
    (void)ReadExact(&byte, 1);
    out = byte;
    return *this;
}

DCMStream& DCMStream::ReadU16(uint16_t& out) {
    uint8_t b0 = 0;
    uint8_t b1 = 0;
    ReadU8(b0).ReadU8(b1);
    out = readOrder_ == kLittleEndian ? static_cast<uint16_t>(b0 | (b1 << 8))
                                      : static_cast<uint16_t>((b0 << 8) | b1);
    return *this;
}

DCMStream& DCMStream::ReadU32(uint32_t& out) {
    uint16_t a = 0;
    uint16_t b = 0;
    ReadU16(a).ReadU16(b);
    out = readOrder_ == kLittleEndian ? (a | (static_cast<uint32_t>(b) << 16))
                                      : ((static_cast<uint32_t>(a) << 16) | b);
    return *this;
}

void DCMStream::appendWriteChunk(uint32_t capacity) {
    DCMChunk chunk;
    chunk.capacity = capacity;
    if (capacity > 0) {
        chunk.owned = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        chunk.data = chunk.owned.get();
    }
    writeQueue_.push_back(std::move(chunk));
}

bool DCMStream::WriteBytes(const uint8_t* data, uint32_t n) {
    if (writeQueue_.empty()) {
        appendWriteChunk(blockSize_);
    }
    while (n > 0) {
        DCMChunk& last = writeQueue_.back();
        const uint32_t free = last.capacity - last.used;
        if (free == 0) {
            appendWriteChunk(kDefaultBlockSize);
        } else if (free > n) {
            std::memcpy(last.data + last.used, data, n);
            last.used += n;
            queued_ += n;
            n = 0;
        } else {
            std::memcpy(last.data + last.used, data, free);
            last.used += free;
            queued_ += free;
            data += free;
            n -= free;
            // A chunk filled exactly is always followed by a fresh one.
            appendWriteChunk(blockSize_);
        }
    }
    return true;
}

DCMStream& DCMStream::WriteU8(uint8_t value) {
    WriteBytes(&value, 1);
    return *this;
}

DCMStream& DCMStream::WriteU16(uint16_t value) {
    const auto low = static_cast<uint8_t>(value & 0xFF);
    const auto high = static_cast<uint8_t>(value >> 8);
    const uint8_t bytes[2] = {writeOrder_ == kLittleEndian ? low : high,
                              writeOrder_ == kLittleEndian ? high : low};
    WriteBytes(bytes, 2);
    return *this;
}

DCMStream& DCMStream::WriteU32(uint32_t value) {
    const auto low = static_cast<uint16_t>(value & 0xFFFF);
    const auto high = static_cast<uint16_t>(value >> 16);
    if (writeOrder_ == kLittleEndian) {
        WriteU16(low).WriteU16(high);
    } else {
        WriteU16(high).WriteU16(low);
    }
    return *this;
}

bool DCMStream::Flush() {
    // Taken out first, so a sink that writes back into this stream starts a
    // fresh queue instead of changing the one being sent.
    std::vector<DCMChunk> chunks = std::move(writeQueue_);
    writeQueue_.clear();
    queued_ = 0;
    for (DCMChunk& chunk : chunks) {
        if (chunk.used != 0) {
            WriteRaw(chunk.data, chunk.used);
        }
    }
    return true;
}

DCMRelayStream::~DCMRelayStream() {
    source_ = nullptr;
}

int DCMRelayStream::ReadRaw(uint8_t* buffer, uint32_t size) {
    if (source_ == nullptr) {
        return -1;
    }
    return source_->ReadExact(buffer, size) ? static_cast<int>(size) : -1;
}

int DCMRelayStream::WriteRaw(const uint8_t* data, uint32_t size) {
    if (source_ != nullptr) {
        source_->WriteBytes(data, size);
        source_->Flush();
    }
    return 1;
}

DCMMemoryStream::DCMMemoryStream(std::unique_ptr<uint8_t[]> buffer, uint32_t length, int readOrder)
    : owned_(std::move(buffer)), buffer_(owned_.get()), length_(length) {
    SetReadOrder(readOrder);
    appendBorrowedReadChunk(buffer_, length_);
}

DCMMemoryStream::DCMMemoryStream(uint8_t* buffer, uint32_t length, int readOrder)
    : buffer_(buffer), length_(length) {
    SetReadOrder(readOrder);
    appendBorrowedReadChunk(buffer_, length_);
}

DCMMemoryStream::~DCMMemoryStream() = default;

// The whole buffer was queued at construction, so a read that gets here has
// asked for more than the value holds: there is nothing more to come.
int DCMMemoryStream::ReadRaw(uint8_t* /*buffer*/, uint32_t /*size*/) {
    return -1;
}

int DCMMemoryStream::WriteRaw(const uint8_t* /*data*/, uint32_t /*size*/) {
    return 0;
}

void DCMMemoryStream::GiveBackTaken() noexcept {
    if (!fileMapping_ || buffer_ == nullptr) {
        return;
    }
    // The whole buffer was queued at construction: what is no longer
    // buffered has been taken.
    const uint32_t taken = length_ - Available();
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<uintptr_t>(buffer_);
    const uintptr_t from = (base + givenBack_ + page - 1) & ~(page - 1);
    const uintptr_t to = (base + taken) & ~(page - 1);
    if (to > from && ::madvise(buffer_ + (from - base), to - from, MADV_DONTNEED) == 0) {
        givenBack_ = static_cast<uint32_t>(to - base);
    }
}

DCMFileStream::DCMFileStream() {
    setRawReadLimit(kFileRawReadLimit);
}

DCMFileStream::~DCMFileStream() = default;

int DCMFileStream::ReadRaw(uint8_t* buffer, uint32_t size) {
    if (file_ == nullptr || std::feof(file_) != 0 || std::ferror(file_) != 0) {
        return -1;
    }
    const size_t got = std::fread(buffer, 1, size, file_);
    if (got == 0) {
        return -1;  // end or error: never ask again forever
    }
    return static_cast<int>(got);
}

int DCMFileStream::WriteRaw(const uint8_t* data, uint32_t size) {
    if (file_ != nullptr && size > 0) {
        std::fwrite(data, 1, size, file_);
    }
    return 1;
}

}  // namespace dcm
