// DCM_WriteFile: the order of its checks, the transfer syntaxes it writes,
// values converted between byte orders (a fixture with every VR of the
// table), the list left as it was, and the file replaced whole or not at all.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "testing/dicom_bytes.h"
#include "testing/every_vr.h"
#include "testing/test_dictionary.h"
#include "testsupport/scratch_dir.h"
#include "write_test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dcm {
namespace {

namespace fs = std::filesystem;
using codec_testing::DataSet;
using Form = DataSet::Form;
using codec_testing::EveryVRFile;
using codec_testing::kVRTags;
using codec_testing::ValueOf;
using codec_testing::VRTag;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;
using testing::kWriteKinds;
using testing::WriteComparison;

constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";

std::string VRText(VRCode code) {
    char text[3] = {};
    DCMSplitVRCode(code, text[0], text[1]);
    return text;
}

class WriteFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(codec_testing::RegisterBundledDictionary()); }
    void TearDown() override {
        for (DCMHandle* h : {&list_, &reread_}) {
            if (h->object != nullptr) {
                EXPECT_EQ(DCM_DestroyElemList(h), 0);
            }
        }
    }
    void ReadBytes(const std::vector<uint8_t>& bytes, DCMHandle& into) {
        ASSERT_EQ(DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &into), 0);
    }
    DCMElemList& List(DCMHandle& h) { return *static_cast<DCMElemList*>(h.object); }
    // Files in the scratch folder, other than those a test names.
    std::vector<std::string> Leftovers(const std::vector<std::string>& expected) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch_.path())) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                found.push_back(name);
            }
        }
        return found;
    }

    ScratchDir scratch_;
    DCMHandle list_{DCM_KIND_NONE, nullptr};
    DCMHandle reread_{DCM_KIND_NONE, nullptr};
};

struct SourceForm {
    Form form;
    const char* name;
};
constexpr SourceForm kSourceForms[] = {
    {Form::Implicit, "FromImplicitLE"},
    {Form::ExplicitLE, "FromExplicitLE"},
    {Form::ExplicitBE, "FromExplicitBE"},
};

class EveryVRRoundTrip
    : public WriteFileTest,
      public ::testing::WithParamInterface<std::tuple<SourceForm, testing::WriteKind>> {};

// Read in one form, written in each kind, read again: the same elements with
// the same values once byte order is taken into account, and the same VRs
// where the file states them.
TEST_P(EveryVRRoundTrip, ValuesSurviveInEveryKind) {
    const auto& [source, kind] = GetParam();
    ReadBytes(EveryVRFile(source.form), list_);
    const fs::path path = scratch_ / "out.dcm";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, kind.uid), 0);
    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    DCMAssociation a;
    WriteComparison comparison(a, kind.explicitVR);
    comparison.Compare(List(list_), List(reread_));
    EXPECT_EQ(comparison.problems, std::vector<std::string>{});

    // The numbers a reader gets are those of the source, in either order.
    const DCMElem* us = List(reread_).FindElem(0x0028, 0x0010);
    ASSERT_NE(us, nullptr);
    int32_t value = 0;
    const int order = std::string(kind.uid) == "1.2.840.10008.1.2.2" ? 4 : 2;
    EXPECT_EQ(intValue(*us, value, 1, order, 0), Status::Success);
    EXPECT_EQ(value, 0xF3F4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryVRRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kSourceForms),
                                            ::testing::ValuesIn(kWriteKinds)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_To" +
                                    std::get<1>(p.param).name;
                         });

// Big-endian bytes as another writer puts them: the written file holds
// exactly the fixture's big-endian form of every value.
TEST_F(WriteFileTest, LittleEndianValuesAreWrittenAsABigEndianWriterWritesThem) {
    ReadBytes(EveryVRFile(Form::ExplicitLE), list_);
    const fs::path path = scratch_ / "be.dcm";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, "1.2.840.10008.1.2.2"), 0);
    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    for (const VRTag& t : kVRTags) {
        SCOPED_TRACE(VRText(t.code));
        const DCMElem* e = List(reread_).FindElem(t.group, t.element);
        ASSERT_NE(e, nullptr);
        std::vector<uint8_t> expected = ValueOf(t.code, Form::ExplicitBE);
        if (expected.size() % 2 != 0) {
            expected.push_back(findVR(t.code)->padByte);
        }
        EXPECT_EQ(std::vector<uint8_t>(e->value(), e->value() + e->length), expected);
    }
}

// ---- Checks and statuses ----

TEST(WriteFileReadiness, NotReadyComesFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DCM_WriteFile(nullptr, nullptr, nullptr) == 1106 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

struct StatusCase {
    const char* name;
    const char* file;  // in the scratch folder; "" for an empty path, nullptr for none
    const char* uid;
    DCMStatus status;
};

const StatusCase kStatusCases[] = {
    {"NullPath", nullptr, kExplicitLE, 2},
    {"EmptyPath", "", kExplicitLE, 2},
    {"NullUid", "a.dcm", nullptr, 2},
    {"NotASyntax", "a.dcm", "1.2.3", 2800},
    {"SyntaxWithTrailingSpace", "a.dcm", "1.2.840.10008.1.2.1 ", 2800},
    {"DeflatedReferencedPixels", "a.dcm", "1.2.840.10008.1.2.4.95", 2800},
    {"EncapsulatedForNativePixels", "a.dcm", "1.2.840.10008.1.2.4.50", 1101},
    {"MissingFolder", "missing/a.dcm", kExplicitLE, 1117},
    {"ExistingFolder", "folder", kExplicitLE, 1117},
};

class WriteFileStatus : public WriteFileTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(WriteFileStatus, RefusesAndWritesNothing) {
    const StatusCase& c = GetParam();
    fs::create_directory(scratch_ / "folder");
    DataSet body(Form::ExplicitLE);
    body.elem(0x0010, 0x0010, "PN", "DOE^JO").elem(0x7FE0, 0x0010, "OW", "\x01\x02");
    ReadBytes(codec_testing::MakeFile(kExplicitLE, body.bytes()), list_);
    const std::string path =
        c.file == nullptr ? "" : (c.file[0] == '\0' ? "" : scratch_.file(c.file));
    EXPECT_EQ(DCM_WriteFile(c.file == nullptr ? nullptr : path.c_str(), &list_, c.uid), c.status);
    EXPECT_EQ(Leftovers({"folder"}), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(scratch_ / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WriteFileTest, HandleChecksComeBeforeArguments) {
    const std::string path = scratch_.file("a.dcm");
    DCMHandle none{DCM_KIND_NONE, nullptr};
    EXPECT_EQ(DCM_WriteFile(path.c_str(), &none, kExplicitLE), 1002);
    EXPECT_EQ(DCM_WriteFile(nullptr, nullptr, nullptr), 1002);
    DCMHandle emptyList{DCM_KIND_ELEMLIST, nullptr};
    EXPECT_EQ(DCM_WriteFile(path.c_str(), &emptyList, kExplicitLE), 1002);
    DCMElem elem(0x0010, 0x0010, 0, false);
    DCMHandle elemHandle{DCM_KIND_ELEM, &elem};
    EXPECT_EQ(DCM_WriteFile(nullptr, &elemHandle, kExplicitLE), 1002);
    EXPECT_FALSE(fs::exists(path));
}

// A list that is being drained holds only part of its data set.
TEST_F(WriteFileTest, ListBeingDrainedIsRefused) {
    DataSet body(Form::ExplicitLE);
    body.elem(0x0010, 0x0010, "PN", "DOE^JO").elem(0x0010, 0x0020, "LO", "ID1");
    ReadBytes(codec_testing::MakeFile(kExplicitLE, body.bytes()), list_);
    DCMHandle taken{DCM_KIND_NONE, nullptr};
    ASSERT_EQ(DCM_PopElem(&list_, &taken), 0);
    const std::string path = scratch_.file("a.dcm");
    EXPECT_EQ(DCM_WriteFile(path.c_str(), &list_, kExplicitLE), 1102);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(DCM_DestroyElem(&taken), 0);
}

// ---- What is written ----

TEST_F(WriteFileTest, ListIsLeftAsItWas) {
    ReadBytes(EveryVRFile(Form::ExplicitBE), list_);
    const std::string before = testing::Dump(List(list_));
    for (const auto& kind : kWriteKinds) {
        ASSERT_EQ(DCM_WriteFile(scratch_.file(kind.name).c_str(), &list_, kind.uid), 0);
        EXPECT_EQ(testing::Dump(List(list_)), before) << kind.name;
    }
    // Still filling: the caller can look elements up and push more.
    EXPECT_NE(List(list_).FindElem(0x0028, 0x0010), nullptr);
    EXPECT_FALSE(List(list_).sealed());
}

TEST_F(WriteFileTest, FileHasPreamblePrefixAndMetaGroup) {
    DataSet body(Form::Implicit);
    body.elem(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.88.22")
        .elem(0x0008, 0x0018, "UI", "1.2.3.4")
        .elem(0x0010, 0x0010, "PN", "DOE^JO");
    ReadBytes(codec_testing::MakeFile("1.2.840.10008.1.2", body.bytes()), list_);
    const fs::path path = scratch_ / "meta.dcm";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, "1.2.840.10008.1.2.2"), 0);
    const std::string bytes = slurp(path);
    ASSERT_GT(bytes.size(), 132u);
    EXPECT_EQ(bytes.substr(0, 128), std::string(128, '\0'));
    EXPECT_EQ(bytes.substr(128, 4), "DICM");
    // The meta group starts with its group length, explicit VR little endian.
    EXPECT_EQ(bytes.substr(132, 8), std::string("\x02\x00\x00\x00UL\x04\x00", 8));

    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    auto text = [&](uint16_t element) {
        const DCMElem* e = List(reread_).FindElem(0x0002, element);
        return e == nullptr ? std::string("(none)")
                            : std::string(reinterpret_cast<const char*>(e->value()), e->length);
    };
    EXPECT_EQ(text(0x0002), std::string("1.2.840.10008.5.1.4.1.1.88.22\0", 30));
    EXPECT_EQ(text(0x0003), std::string("1.2.3.4\0", 8));
    EXPECT_EQ(text(0x0010), std::string("1.2.840.10008.1.2.2\0", 20));
    EXPECT_EQ(text(0x0016), "(none)");  // no association, no source AE title
}

// Compressed pixel data can only be written in the syntax they are compressed in.
TEST_F(WriteFileTest, EncapsulatedPixelDataOnlyInTheirOwnSyntax) {
    DataSet body(Form::ExplicitLE);
    body.elem(0x0028, 0x0100, "US", std::vector<uint8_t>{8, 0});
    body.header(0x7FE0, 0x0010, "OB", codec_testing::kUndefined)
        .item(0)
        .item(4)
        .raw(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9})
        .sequenceEnd();
    ReadBytes(codec_testing::MakeFile("1.2.840.10008.1.2.4.50", body.bytes()), list_);
    EXPECT_EQ(DCM_WriteFile(scratch_.file("a.dcm").c_str(), &list_, kExplicitLE), 1101);
    EXPECT_EQ(DCM_WriteFile(scratch_.file("a.dcm").c_str(), &list_, "1.2.840.10008.1.2.4.70"),
              1101);
    EXPECT_FALSE(fs::exists(scratch_ / "a.dcm"));
    const fs::path path = scratch_ / "jpeg.dcm";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, "1.2.840.10008.1.2.4.50"), 0);
    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    DCMAssociation a;
    WriteComparison comparison(a, true);
    comparison.Compare(List(list_), List(reread_));
    EXPECT_EQ(comparison.problems, std::vector<std::string>{});
    const DCMElem* pixels = List(reread_).FindElem(0x7FE0, 0x0010);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->vr, vr::OB);
    EXPECT_EQ(pixels->items()->size(), 2u);
}

TEST_F(WriteFileTest, DeflatedFileReadsBackTheSame) {
    ReadBytes(EveryVRFile(Form::ExplicitBE), list_);
    const fs::path path = scratch_ / "deflated.dcm";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, testing::kDeflated.uid), 0);
    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    DCMAssociation a;
    WriteComparison comparison(a, true);
    comparison.Compare(List(list_), List(reread_));
    EXPECT_EQ(comparison.problems, std::vector<std::string>{});
}

// A DICOMDIR's records point at each other by byte offsets in the file: the
// written file's offsets point at the same records in their new places.
TEST_F(WriteFileTest, DirectoryOffsetsFollowTheRecords) {
    auto ul = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    };
    // Records in file order: a study (offset 400) with a series below it
    // (500), then a second study (600).
    DataSet body(Form::ExplicitLE);
    body.elem(0x0004, 0x1200, "UL", ul(400)).elem(0x0004, 0x1202, "UL", ul(600));
    body.header(0x0004, 0x1220, "SQ", codec_testing::kUndefined);
    const std::pair<uint32_t, uint32_t> links[] = {{600, 500}, {0, 0}, {0, 0}};
    const char* types[] = {"STUDY ", "SERIES", "STUDY "};
    for (int i = 0; i < 3; ++i) {
        body.item()
            .elem(0x0004, 0x1400, "UL", ul(links[i].first))
            .elem(0x0004, 0x1420, "UL", ul(links[i].second))
            .elem(0x0004, 0x1430, "CS", types[i])
            .elem(0x0020, 0x0013, "IS", std::to_string(i) + " ")
            .itemEnd();
    }
    body.sequenceEnd();
    ReadBytes(codec_testing::MakeFile(kExplicitLE, body.bytes()), list_);

    const fs::path path = scratch_ / "DICOMDIR";
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, kExplicitLE), 0);
    const std::string bytes = slurp(path);
    std::vector<uint32_t> starts;  // every item here is a record
    const std::string itemTag("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8);
    for (size_t at = bytes.find(itemTag); at != std::string::npos;
         at = bytes.find(itemTag, at + 1)) {
        starts.push_back(static_cast<uint32_t>(at));
    }
    ASSERT_EQ(starts.size(), 3u);

    ASSERT_EQ(DCM_ReadFile(path.c_str(), &reread_), 0);
    auto offset = [](const DCMElem* e) {
        uint32_t v = 0;
        std::memcpy(&v, e->value(), 4);  // little endian on this machine, as written
        return v;
    };
    DCMElemList& root = List(reread_);
    EXPECT_EQ(offset(root.FindElem(0x0004, 0x1200)), starts[0]);
    EXPECT_EQ(offset(root.FindElem(0x0004, 0x1202)), starts[2]);
    const ItemList& records = *root.FindElem(0x0004, 0x1220)->items();
    EXPECT_EQ(offset(records[0]->FindElem(0x0004, 0x1400)), starts[2]);
    EXPECT_EQ(offset(records[0]->FindElem(0x0004, 0x1420)), starts[1]);
    EXPECT_EQ(offset(records[1]->FindElem(0x0004, 0x1400)), 0u);
    // The list written from is untouched: its offsets still name the old places.
    EXPECT_EQ(offset(List(list_).FindElem(0x0004, 0x1200)), 400u);
    // A DICOMDIR is explicit VR little endian, nothing else.
    for (const char* uid : {"1.2.840.10008.1.2", "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.1.99"}) {
        EXPECT_EQ(DCM_WriteFile(scratch_.file("other").c_str(), &list_, uid), 1101) << uid;
    }
    EXPECT_FALSE(fs::exists(scratch_ / "other"));
}

// ---- The file at the path is replaced whole or not at all ----

TEST_F(WriteFileTest, FailedWriteKeepsTheFileThatWasThere) {
    const fs::path path = scratch_ / "report.dcm";
    tarvex::testing::put(path, "the earlier file");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ReadBytes(EveryVRFile(Form::ExplicitLE), list_);

    EXPECT_EQ(DCM_WriteFile(path.c_str(), &list_, "1.2.3"), 2800);
    EXPECT_EQ(slurp(path), "the earlier file");

    // A write that fails half-way (the file size limit stands in for a full
    // disk): the earlier file stays, and no temporary file is left.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(DCM_WriteFile(path.c_str(), &list_, kExplicitLE) == 2704 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp(path), "the earlier file");
    EXPECT_EQ(Leftovers({"report.dcm"}), std::vector<std::string>{});

    // A write that succeeds replaces it and keeps its permissions.
    ASSERT_EQ(DCM_WriteFile(path.c_str(), &list_, kExplicitLE), 0);
    EXPECT_EQ(slurp(path).substr(128, 4), "DICM");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Leftovers({"report.dcm"}), std::vector<std::string>{});
}

// A named pipe (like /dev/stdout), named or reached through a link, gets the
// file's bytes; a file renamed over it would replace the pipe instead.
TEST_F(WriteFileTest, NamedPipeIsWrittenIntoNotReplaced) {
    DataSet body(Form::Implicit);
    body.elem(0x0008, 0x0018, "UI", "1.2.3.4").elem(0x0010, 0x0010, "PN", "DOE^JO");
    ReadBytes(codec_testing::MakeFile("1.2.840.10008.1.2", body.bytes()), list_);
    const fs::path file = scratch_ / "file.dcm";
    ASSERT_EQ(DCM_WriteFile(file.c_str(), &list_, kExplicitLE), 0);
    const fs::path pipe = scratch_ / "pipe.dcm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, scratch_ / "link.dcm");
    for (const fs::path& target : {pipe, scratch_ / "link.dcm"}) {
        SCOPED_TRACE(target.string());
        // The reading end is open first, so the writer never waits for a reader.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(DCM_WriteFile(target.c_str(), &list_, kExplicitLE), 0);
        std::string received(65536, '\0');
        const ssize_t got = ::read(reader, received.data(), received.size());
        ::close(reader);
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        EXPECT_EQ(received, slurp(file));
    }
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(scratch_ / "link.dcm"));
    EXPECT_EQ(Leftovers({"file.dcm", "pipe.dcm", "link.dcm"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace dcm
