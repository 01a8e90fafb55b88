#include "dcm/core/stream.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_value.h"
#include "testing/bytes.h"
#include "testsupport/scratch_dir.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

using dcm::DCMFileStream;
using dcm::DCMMemoryStream;
using dcm::DCMRelayStream;
using dcm::DCMStream;
using testing_bytes::Bytes;

// A stream whose source is a byte vector delivered in raw reads it records,
// and whose sink records every raw write.
class RecordingStream : public DCMStream {
public:
    explicit RecordingStream(std::vector<uint8_t> source = {}) : source_(std::move(source)) {}

    int ReadRaw(uint8_t* buffer, uint32_t size) override {
        readSizes.push_back(size);
        if (pos_ >= source_.size()) {
            return -1;
        }
        const size_t n = std::min<size_t>(size, source_.size() - pos_);
        std::memcpy(buffer, source_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    int WriteRaw(const uint8_t* data, uint32_t size) override {
        written.emplace_back(data, data + size);
        return 1;
    }

    std::vector<uint32_t> readSizes;
    std::vector<std::vector<uint8_t>> written;

private:
    std::vector<uint8_t> source_;
    size_t pos_ = 0;
};

TEST(Stream, MemoryStreamHasEverythingBufferedAtOnce) {
    std::vector<uint8_t> data = Bytes().text("0123456789").vec();
    DCMMemoryStream stream(data.data(), 10, dcm::kLittleEndian);
    EXPECT_EQ(stream.Available(), 10u);
    uint8_t out[10] = {};
    ASSERT_TRUE(stream.ReadExact(out, 10));
    EXPECT_EQ(std::memcmp(out, "0123456789", 10), 0);
    EXPECT_EQ(stream.Available(), 0u);
    EXPECT_FALSE(stream.ReadExact(out, 1));
}

TEST(Stream, OwningMemoryStreamReadsAcrossCalls) {
    auto buffer = std::make_unique<uint8_t[]>(6);
    std::memcpy(buffer.get(), "\x34\x12\x00\x02\x00\x10", 6);
    DCMMemoryStream stream(std::move(buffer), 6, dcm::kBigEndian);
    uint16_t a = 0;
    uint32_t b = 0;
    stream.ReadU16(a).ReadU32(b);
    EXPECT_EQ(a, 0x3412);
    EXPECT_EQ(b, 0x00020010u);
}

TEST(Stream, NumbersFollowTheReadOrder) {
    RecordingStream little(Bytes().u8(0x34).u8(0x12).u8(0x10).u8(0).u8(2).u8(0).vec());
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    little.ReadU16(v16).ReadU32(v32);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(v32, 0x00020010u);

    RecordingStream big(Bytes().u8(0x34).u8(0x12).vec());
    big.SetReadOrder(dcm::kBigEndian);
    big.ReadU16(v16);
    EXPECT_EQ(v16, 0x3412);
}

// The stream and the value accessors read the two byte-order names alike,
// though each has its own rule for other values.
TEST(Stream, ByteOrderNamesMeanTheSameToStreamAndAccessors) {
    for (const dcm::ByteOrder order : {dcm::kLittleEndian, dcm::kBigEndian}) {
        SCOPED_TRACE(static_cast<int>(order));
        const bool big = order == dcm::kBigEndian;
        RecordingStream stream(Bytes().u8(0x34).u8(0x12).vec());
        stream.SetReadOrder(order);
        uint16_t v16 = 0;
        stream.ReadU16(v16);
        EXPECT_EQ(v16, big ? 0x3412 : 0x1234);
        EXPECT_EQ(dcm::swapSelected(order, 0), big);
        EXPECT_EQ(dcm::swapSelected(order, 1), !big);
    }
}

TEST(Stream, MissingBytesReadAsZero) {
    RecordingStream stream(Bytes().u8(0xAB).vec());
    uint16_t v = 0xFFFF;
    stream.ReadU16(v);
    EXPECT_EQ(v, 0x00AB);
    uint8_t b = 7;
    stream.ReadU8(b);
    EXPECT_EQ(b, 0);
}

TEST(Stream, ReadExactTakesAllOrNothing) {
    RecordingStream stream(Bytes().text("abc").vec());
    uint8_t out[4] = {};
    EXPECT_FALSE(stream.ReadExact(out, 0));
    EXPECT_TRUE(stream.readSizes.empty());
    EXPECT_FALSE(stream.ReadExact(out, 4));
    EXPECT_EQ(stream.Available(), 3u);
    ASSERT_TRUE(stream.ReadExact(out, 2));
    ASSERT_TRUE(stream.ReadExact(out + 2, 1));
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

TEST(Stream, SkipDiscardsAllOrNothingAcrossChunks) {
    RecordingStream stream(Bytes().fill(1500, 1).text("XY").vec());
    EXPECT_FALSE(stream.Skip(0));
    EXPECT_FALSE(stream.Skip(1503));
    ASSERT_TRUE(stream.Skip(1024));
    ASSERT_TRUE(stream.Skip(476));
    uint8_t out[2] = {};
    ASSERT_TRUE(stream.ReadExact(out, 2));
    EXPECT_EQ(std::memcmp(out, "XY", 2), 0);
    EXPECT_EQ(stream.Available(), 0u);
}

TEST(Stream, FillAsksAtMost1024BytesPerRawRead) {
    RecordingStream stream(Bytes().fill(3000, 1).vec());
    uint8_t out[2500];
    ASSERT_TRUE(stream.ReadExact(out, sizeof out));
    EXPECT_EQ(stream.readSizes, (std::vector<uint32_t>{1024, 1024, 1024}));
    EXPECT_EQ(stream.Available(), 3000u - 2500u);
}

TEST(Stream, ReadAheadBuffersExactlyWhatWasAsked) {
    RecordingStream stream(Bytes().fill(2500, 1).vec());
    ASSERT_TRUE(stream.ReadAhead(2100));
    EXPECT_EQ(stream.Available(), 2100u);
    EXPECT_EQ(stream.readSizes, (std::vector<uint32_t>{1024, 1024, 52}));
    EXPECT_EQ(stream.BlockSize(), dcm::kDefaultBlockSize);
    EXPECT_FALSE(stream.ReadAhead(2100));
    EXPECT_EQ(stream.Available(), 2500u);
}

TEST(Stream, WriteQueueChunksAndFlush) {
    RecordingStream stream;
    std::vector<uint8_t> block(32600, 7);
    ASSERT_TRUE(stream.WriteBytes(block.data(), 32600));
    ASSERT_EQ(stream.writeQueue().size(), 2u);
    EXPECT_EQ(stream.writeQueue()[0].used, 32600u);
    EXPECT_EQ(stream.writeQueue()[1].used, 0u);
    EXPECT_EQ(stream.Queued(), 32600u);
    ASSERT_TRUE(stream.Flush());
    ASSERT_EQ(stream.written.size(), 1u);
    EXPECT_EQ(stream.written[0].size(), 32600u);
    EXPECT_EQ(stream.Queued(), 0u);
    EXPECT_TRUE(stream.writeQueue().empty());

    std::vector<uint8_t> more(40000, 9);
    ASSERT_TRUE(stream.WriteBytes(more.data(), 40000));
    ASSERT_TRUE(stream.Flush());
    ASSERT_EQ(stream.written.size(), 3u);
    EXPECT_EQ(stream.written[1].size(), 32600u);
    EXPECT_EQ(stream.written[2].size(), 7400u);
}

TEST(Stream, WriteNumbersFollowTheWriteOrder) {
    RecordingStream stream;
    stream.SetWriteOrder(2);
    stream.WriteU32(0x00020010).WriteU16(0x1234);
    stream.SetWriteOrder(1);
    stream.WriteU32(0x00020010).WriteU8(0xEE);
    ASSERT_TRUE(stream.Flush());
    ASSERT_EQ(stream.written.size(), 1u);
    EXPECT_EQ(stream.written[0], (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x10, 0x12, 0x34, 0x10,
                                                       0x00, 0x02, 0x00, 0xEE}));
}

TEST(Stream, RelayReadsAndWritesThroughItsSource) {
    std::vector<uint8_t> data = Bytes().text("relayed!").vec();
    DCMMemoryStream source(data.data(), 8, dcm::kLittleEndian);
    DCMRelayStream relay;
    uint8_t out[8] = {};
    EXPECT_FALSE(relay.ReadExact(out, 1));  // no source: nothing comes
    relay.SetSource(&source);
    // A raw read takes exactly what it asks for from the source, so a short
    // source is read by asking ahead for the exact count.
    ASSERT_TRUE(relay.ReadAhead(6));
    ASSERT_TRUE(relay.ReadExact(out, 6));
    EXPECT_EQ(std::memcmp(out, "relaye", 6), 0);
    EXPECT_FALSE(relay.ReadExact(out, 4));
    EXPECT_EQ(source.Available(), 2u);

    RecordingStream sink;
    relay.SetSource(&sink);
    relay.WriteU16(0xBEEF);
    ASSERT_TRUE(relay.Flush());
    ASSERT_EQ(sink.written.size(), 1u);
    EXPECT_EQ(sink.written[0], (std::vector<uint8_t>{0xEF, 0xBE}));
}

TEST(Stream, FileStreamReadAheadLoadsTheFileIn50000ByteSteps) {
    const tarvex::testing::ScratchDir scratch;
    const std::string path = scratch.file("stream.bin");
    std::vector<uint8_t> content(120000);
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<uint8_t>(i * 7);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::rewind(f);
    {
        DCMFileStream stream;
        stream.SetFile(f);
        ASSERT_TRUE(stream.ReadAhead(50000));
        EXPECT_EQ(stream.Available(), 50000u);
        ASSERT_TRUE(stream.ReadAhead(50000));
        EXPECT_EQ(stream.Available(), 100000u);
        EXPECT_FALSE(stream.ReadAhead(50000));
        EXPECT_EQ(stream.Available(), 120000u);
        std::vector<uint8_t> back(120000);
        ASSERT_TRUE(stream.ReadExact(back.data(), 120000));
        EXPECT_EQ(back, content);
    }
    // The stream does not own the file.
    EXPECT_EQ(std::fclose(f), 0);
}

// Pages already read from a file mapping are dropped and read back from the
// file when touched again; any other memory is left alone.
TEST(Stream, GivingBackTakenPagesKeepsTheBytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto size = static_cast<std::size_t>(page) * 6;
    std::vector<uint8_t> pattern(size);
    for (std::size_t i = 0; i < size; ++i) {
        pattern[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(pattern.data(), 1, size, file), size);
    ASSERT_EQ(std::fflush(file), 0);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ::fileno(file), 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* mapped = static_cast<uint8_t*>(map);

    dcm::DCMMemoryStream fromFile(mapped + 3, static_cast<uint32_t>(size - 3), dcm::kLittleEndian);
    fromFile.SetFileMapping(true);
    std::vector<uint8_t> copy(size);
    ASSERT_TRUE(fromFile.ReadExact(copy.data(), static_cast<uint32_t>(page) * 4));
    fromFile.GiveBackTaken();
    fromFile.GiveBackTaken();
    ASSERT_TRUE(fromFile.ReadExact(copy.data() + page * 4, static_cast<uint32_t>(page) * 2 - 3));
    fromFile.GiveBackTaken();
    EXPECT_EQ(std::memcmp(copy.data(), pattern.data() + 3, size - 3), 0);
    EXPECT_EQ(std::memcmp(mapped, pattern.data(), size), 0);
    ::munmap(map, size);
    std::fclose(file);

    // Anonymous memory would read back as zeros: without the mark nothing is dropped.
    void* anon = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anon, MAP_FAILED);
    std::memcpy(anon, pattern.data(), size);
    dcm::DCMMemoryStream inMemory(static_cast<uint8_t*>(anon), static_cast<uint32_t>(size),
                                  dcm::kLittleEndian);
    ASSERT_TRUE(inMemory.ReadExact(copy.data(), static_cast<uint32_t>(size)));
    inMemory.GiveBackTaken();
    EXPECT_EQ(std::memcmp(anon, pattern.data(), size), 0);
    ::munmap(anon, size);
}

}  // namespace
