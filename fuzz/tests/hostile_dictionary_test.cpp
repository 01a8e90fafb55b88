// Dictionary files that are empty, binary, huge, made of very long lines, or not files
// at all: both loaders finish, keep what they must and never read past a buffer.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dcm/core/dictionary.h"
#include "dictdb/dcm_dict_fun.h"
#include "hostile_support.h"

#include <unistd.h>

namespace tarvex::reliability {
namespace {

using dictdb::CDCMDictFun;

const std::string kValidText =
    "[RegUID]\n\"1.2.3\",\"Test UID\",\"SOP Class\",\"\"\n[RegDcmElem]\n"
    "\"0010\",\"0010\",\"Patient's Name\",\"PN\",\"1\",\"\",0\n";
const std::string kValidToolkit = "{0x0010, 0x0010, \"PN\", \"Patient's Name\"}\n";
const std::string kTailRow = "\"7777\",\"0001\",\"Tail Row\",\"LO\",\"1\",\"\",0\n";
const std::string kTailBrace = "{0x7777, 0x0001, \"LO\", \"Tail Row\"}\n";

// Noise that looks half like dictionary text: quotes, commas, hex digits, brackets, line
// ends, and raw bytes, from a fixed seed.
void appendNoise(std::FILE* file, std::size_t bytes) {
    static constexpr char kAlphabet[] = "\",\n0123456789ABCDEFx[]{}(); \t\rVR=\"Keyword=\"";
    std::array<char, 1 << 16> chunk{};
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t done = 0; done < bytes;) {
        for (char& c : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const auto r = static_cast<unsigned>(state >> 24);
            c = (r & 1U) != 0 ? static_cast<char>(r >> 8)
                              : kAlphabet[(r >> 8) % (sizeof kAlphabet - 1)];
        }
        const std::size_t n = std::min(chunk.size(), bytes - done);
        ASSERT_EQ(std::fwrite(chunk.data(), 1, n, file), n);
        done += n;
    }
}

void writeWithNoise(const std::string& path, const std::string& head, std::size_t noise,
                    const std::string& tail) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(head.c_str(), file);
    appendNoise(file, noise);
    std::fputs(("\n" + tail).c_str(), file);
    ASSERT_EQ(std::fclose(file), 0);
}

struct NoiseCase {
    const char* name;
    std::size_t noiseBytes;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

// 100 MB only where the build is not instrumented: the sanitizer build reads 10 MB.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHugeBytes = 10U << 20;
#else
constexpr std::size_t kHugeBytes = 100U << 20;
#endif

constexpr NoiseCase kNoiseCases[] = {
    {"Empty", 0},
    {"Binary", 1U << 20},
    {"Huge", kHugeBytes},
};

class DictionaryNoise : public ::testing::TestWithParam<NoiseCase> {
protected:
    ScratchDir dir_;
};

// The viewer's loader: noise between the section headers is skipped row by row and the
// row after it still loads.
TEST_P(DictionaryNoise, TextLoaderSkipsNoiseAndKeepsTheRowAfterIt) {
    const std::string path = (dir_ / "dictionary.txt").string();
    writeWithNoise(path, "[RegUID]\n[RegDcmElem]\n", GetParam().noiseBytes, kTailRow);
    CDCMDictFun dict;
    ASSERT_EQ(dict.LoadDictionary(path), 1);
    const dictdb::RegDcmElemEntry* row = dict.FindEntry(0x7777, 0x0001);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Name, "Tail Row");
}

// The toolkit loader: the same for its brace lines; a file without one keeps the old table.
TEST_P(DictionaryNoise, ToolkitLoaderSkipsNoiseOrKeepsTheOldTable) {
    const std::string valid = (dir_ / "valid.dic").string();
    put(valid, kValidToolkit);
    dcm::DCMDict dict(true, valid.c_str());
    ASSERT_TRUE(dict.loaded());

    const std::string noise = (dir_ / "noise.dic").string();
    writeWithNoise(noise, "", GetParam().noiseBytes, kTailBrace);
    ASSERT_TRUE(dict.Load(noise.c_str()));
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    EXPECT_EQ(dict.Lookup(0x7777, 0x0001, name.data()), 0x4C4F);
    EXPECT_STREQ(name.data(), "Tail Row");

    put(noise, "");
    EXPECT_FALSE(dict.Load(noise.c_str()));
    EXPECT_EQ(dict.Lookup(0x7777, 0x0001, nullptr), 0x4C4F) << "a failed load dropped the table";
}

INSTANTIATE_TEST_SUITE_P(Files, DictionaryNoise, ::testing::ValuesIn(kNoiseCases),
                         [](const ::testing::TestParamInfo<NoiseCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(HostileDictionary, HundredThousandCharacterLinesAreReadWholeOrInPieces) {
    ScratchDir dir;
    const std::string longName(100'000, 'N');
    const std::string text = (dir / "long.txt").string();
    put(text, "[RegUID]\n\"" + std::string(100'000, '1') + "\",\"x\",\"y\",\"z\"\n[RegDcmElem]\n" +
                  "\"0010\",\"0010\",\"" + longName + "\",\"PN\",\"1\",\"\",0\n" + kTailRow);
    CDCMDictFun dict;
    ASSERT_EQ(dict.LoadDictionary(text), 1);
    ASSERT_NE(dict.FindEntry(0x0010, 0x0010), nullptr);
    EXPECT_EQ(dict.FindEntry(0x0010, 0x0010)->Name, longName);
    EXPECT_NE(dict.FindEntry(0x7777, 0x0001), nullptr);
    EXPECT_EQ(dict.UIDs().size(), 1U);

    // The toolkit reads 1019 characters at a time: the long name is cut where the
    // output buffer ends, and nothing is written past it.
    const std::string toolkit = (dir / "long.dic").string();
    put(toolkit, "{0x0010, 0x0010, \"PN\", \"" + longName + "\"}\n" + kTailBrace);
    dcm::DCMDict toolkitDict(true, toolkit.c_str());
    std::array<char, DCM_NAME_BUFFER_SIZE + 16> name{};
    name.fill('\x7f');
    EXPECT_EQ(toolkitDict.Lookup(0x0010, 0x0010, name.data()), 0x504E);
    EXPECT_LT(std::strlen(name.data()), static_cast<std::size_t>(DCM_NAME_BUFFER_SIZE));
    EXPECT_EQ(name[DCM_NAME_BUFFER_SIZE], '\x7f');
    EXPECT_EQ(toolkitDict.Lookup(0x7777, 0x0001, nullptr), 0x4C4F);
}

// A setting can name something that is not a file at all; the load must end, and a
// device that never ends must not be read into memory.
TEST(HostileDictionary, DeviceOrFifoNamedLikeADictionaryIsRefused) {
    ScratchDir dir;
    const std::string zero = (dir / "zero.txt").string();
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string fifo = (dir / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {zero, fifo}) {
        const ChildResult child = runInChild([&path]() -> std::string {
            ::alarm(10);  // a hang shows as a killed child
            CDCMDictFun dict;
            return std::to_string(dict.LoadDictionary(path)) + " " +
                   std::to_string(dict.DcmElems().size());
        });
        EXPECT_EQ(child.exitCode, 0) << path << " hung or crashed the loader";
        EXPECT_EQ(child.report, "-1 0") << path;
    }
}

}  // namespace
}  // namespace tarvex::reliability
