// Byte stream: reads take bytes from a queue of chunks refilled on demand by
// one virtual raw read; writes append to a second queue sent out by one
// virtual raw write on Flush. 16- and 32-bit numbers use a byte order set
// separately for reading and writing (dcm/byte_order.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "dcm/byte_order.h"

namespace dcm {

inline constexpr uint32_t kDefaultBlockSize = 32600;

struct DCMChunk {
    uint32_t capacity = 0;
    uint32_t used = 0;  // read queue: bytes taken out; write queue: bytes filled in
    std::unique_ptr<uint8_t[]> owned;
    uint8_t* data = nullptr;  // owned.get(), or bytes borrowed from someone else

    [[nodiscard]] bool borrowed() const noexcept { return data != nullptr && !owned; }
};

class DCMStream {
public:
    DCMStream() = default;
    virtual ~DCMStream();

    DCMStream(const DCMStream&) = delete;
    DCMStream& operator=(const DCMStream&) = delete;

    // Puts 1..size bytes into buffer and returns the count; 0 when nothing is
    // available yet (asked again at once); -1 when no more bytes will come.
    virtual int ReadRaw(uint8_t* buffer, uint32_t size) = 0;
    // Hands bytes to the sink; the result is ignored.
    virtual int WriteRaw(const uint8_t* data, uint32_t size) = 0;

    [[nodiscard]] uint32_t Available() const noexcept { return buffered_; }
    [[nodiscard]] uint32_t Queued() const noexcept { return queued_; }
    bool SetReadOrder(int order) noexcept;
    bool SetWriteOrder(int order) noexcept;
    [[nodiscard]] int ReadOrder() const noexcept { return readOrder_; }
    [[nodiscard]] int WriteOrder() const noexcept { return writeOrder_; }
    [[nodiscard]] uint32_t BlockSize() const noexcept { return blockSize_; }

    // One raw read appended as a chunk: true; false at the end of the data.
    bool Fill();
    // true when n more bytes are buffered; false when the source ended first.
    bool ReadAhead(uint32_t n);
    // Copies exactly n bytes or takes nothing (false; also for n = 0).
    [[nodiscard]] bool ReadExact(uint8_t* destination, uint32_t n);
    // ReadExact without a destination: discards exactly n bytes or nothing.
    [[nodiscard]] bool Skip(uint32_t n);
    // Gives the memory behind bytes already taken back to the system where
    // the stream can do so without losing them; by default nothing happens.
    virtual void GiveBackTaken() noexcept {}

    // Missing bytes read as 0; these report no failure.
    DCMStream& ReadU8(uint8_t& out);
    DCMStream& ReadU16(uint16_t& out);
    DCMStream& ReadU32(uint32_t& out);

    bool WriteBytes(const uint8_t* data, uint32_t n);
    DCMStream& WriteU8(uint8_t value);
    DCMStream& WriteU16(uint16_t value);
    DCMStream& WriteU32(uint32_t value);
    // Sends every non-empty write chunk through WriteRaw, in order.
    bool Flush();

    // Chunks currently in the queues (for inspection).
    [[nodiscard]] const std::deque<DCMChunk>& readQueue() const noexcept { return readQueue_; }
    [[nodiscard]] const std::vector<DCMChunk>& writeQueue() const noexcept { return writeQueue_; }

protected:
    // Upper bound of one raw read; streams over fast sources may raise it.
    void setRawReadLimit(uint32_t limit) noexcept { rawReadLimit_ = limit; }
    void appendBorrowedReadChunk(uint8_t* data, uint32_t length);

private:
    void appendWriteChunk(uint32_t capacity);
    // Takes n buffered bytes from the read queue, copying them when
    // destination is not null.
    void take(uint8_t* destination, uint32_t n);

    uint32_t blockSize_ = kDefaultBlockSize;
    int readOrder_ = kLittleEndian;
    int writeOrder_ = kLittleEndian;
    uint32_t buffered_ = 0;
    uint32_t queued_ = 0;
    uint32_t rawReadLimit_ = 1024;
    std::deque<DCMChunk> readQueue_;
    std::vector<DCMChunk> writeQueue_;
};

// Reads from and writes to another stream (not owned).
class DCMRelayStream : public DCMStream {
public:
    DCMRelayStream() = default;
    ~DCMRelayStream() override;

    void SetSource(DCMStream* source) noexcept { source_ = source; }
    [[nodiscard]] DCMStream* Source() const noexcept { return source_; }

    // ReadExact on the source: size, or -1 when it cannot deliver them all.
    int ReadRaw(uint8_t* buffer, uint32_t size) override;
    // WriteBytes then Flush on the source; 1.
    int WriteRaw(const uint8_t* data, uint32_t size) override;

private:
    DCMStream* source_ = nullptr;
};

// A stream over bytes in memory; the whole buffer is readable at once.
class DCMMemoryStream : public DCMRelayStream {
public:
    // Owns the buffer.
    DCMMemoryStream(std::unique_ptr<uint8_t[]> buffer, uint32_t length, int readOrder);
    // Borrows the buffer; the caller keeps it alive longer than the stream.
    DCMMemoryStream(uint8_t* buffer, uint32_t length, int readOrder);
    ~DCMMemoryStream() override;

    // -1: everything is queued at construction, a read past the end gets nothing.
    int ReadRaw(uint8_t* buffer, uint32_t size) override;
    // Writes nothing; what is written to a memory stream is discarded.
    int WriteRaw(const uint8_t* data, uint32_t size) override;

    // The borrowed buffer is a read-only private mapping of a file: pages
    // already read may be dropped, since touching them again reads them back
    // from the file. Never set this for any other memory.
    void SetFileMapping(bool on) noexcept { fileMapping_ = on; }
    // With a file mapping, drops the whole pages of bytes already taken.
    void GiveBackTaken() noexcept override;

private:
    std::unique_ptr<uint8_t[]> owned_;
    uint8_t* buffer_;
    uint32_t length_;
    bool fileMapping_ = false;
    uint32_t givenBack_ = 0;  // bytes from the start of buffer_ up to the last page dropped
};

// A stream over an open C file (not owned, not closed).
class DCMFileStream : public DCMRelayStream {
public:
    DCMFileStream();
    ~DCMFileStream() override;

    void SetFile(std::FILE* file) noexcept { file_ = file; }
    [[nodiscard]] std::FILE* File() const noexcept { return file_; }

    // -1 at the end of the file or on a read error (so Fill never asks forever).
    int ReadRaw(uint8_t* buffer, uint32_t size) override;
    int WriteRaw(const uint8_t* data, uint32_t size) override;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace dcm
