// DCM_WriteFile: the order of its checks, the transfer syntaxes it writes,
// values converted between byte orders (a fixture with every VR of the
// table), the list left as it was, and the file replaced whole or not at all.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "testing/dicom_bytes.h"
#include "testing/test_dictionary.h"
#include "testsupport/scratch_dir.h"
#include "write_test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dcm {
namespace {

namespace fs = std::filesystem;
using codec_testing::DataSet;
using Form = DataSet::Form;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;
using testing::kWriteKinds;
using testing::WriteComparison;

constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";

// ---- A data set with one element of every VR of the table ----

// Numbers in the byte order of a form, as a writer in that order puts them.
struct Numbers {
    explicit Numbers(Form form) : set(form), formOf(form) {}
    Numbers& u16(uint16_t v) {
        set.u16(v);
        return *this;
    }
    Numbers& u32(uint32_t v) {
        set.u32(v);
        return *this;
    }
    Numbers& u64(uint64_t v) {
        const bool big = form() == Form::ExplicitBE;
        set.u32(static_cast<uint32_t>(big ? v >> 32 : v));
        set.u32(static_cast<uint32_t>(big ? v : v >> 32));
        return *this;
    }
    Form form() const { return formOf; }
    DataSet set;
    Form formOf;
};

// The value of each VR: numbers whose bytes differ, so that any unit swapped
// wrongly shows; texts with an odd length, so that padding shows.
std::vector<uint8_t> ValueOf(VRCode code, Form form) {
    Numbers n(form);
    switch (code) {
        case vr::AT:
            n.u16(0x0010).u16(0x0020).u16(0x7FE0).u16(0x0010);
            break;
        case vr::US:
        case vr::SS:
        case vr::OW:
            n.u16(0x0102).u16(0xF3F4);
            break;
        case vr::UL:
        case vr::SL:
        case vr::OL:
            n.u32(0x01020304).u32(0xF5F6F7F8);
            break;
        case vr::FL:
        case vr::OF:
            n.u32(0x3FC00000).u32(0xC0490FDB);  // 1.5, -3.14159
            break;
        case vr::FD:
        case vr::OD:
            n.u64(0x3FF8000000000000ull).u64(0xC00921FB54442D18ull);
            break;
        case vr::SV:
        case vr::UV:
        case vr::OV:
            n.u64(0x0102030405060708ull).u64(0xF1F2F3F4F5F6F7F8ull);
            break;
        case vr::OB:
        case vr::UN:
            return {0x01, 0x02, 0x03};
        case vr::UI:
            return {'1', '.', '2', '.', '3'};
        default:
            return {'A', 'B', 'C', '\\', 'D'};
    }
    return n.set.bytes();
}

struct VRTag {
    VRCode code;
    uint16_t group;
    uint16_t element;
};
// A tag the dictionary gives each VR, in tag order (SQ holds one of each
// number kind, so that conversion inside items shows).
constexpr VRTag kVRTags[] = {
    {vr::UL, 0x0004, 0x1200}, {vr::DA, 0x0008, 0x0020}, {vr::DT, 0x0008, 0x002A},
    {vr::TM, 0x0008, 0x0030}, {vr::SH, 0x0008, 0x0050}, {vr::AE, 0x0008, 0x0054},
    {vr::LO, 0x0008, 0x0070}, {vr::ST, 0x0008, 0x0081}, {vr::PN, 0x0008, 0x0090},
    {vr::LT, 0x0008, 0x0108}, {vr::UR, 0x0008, 0x010E}, {vr::UC, 0x0008, 0x0119},
    {vr::FD, 0x0008, 0x1163}, {vr::AS, 0x0010, 0x1010}, {vr::DS, 0x0010, 0x1020},
    {vr::FL, 0x0010, 0x9431}, {vr::SL, 0x0018, 0x6020}, {vr::SS, 0x0018, 0x9219},
    {vr::AT, 0x0020, 0x9165}, {vr::US, 0x0028, 0x0010}, {vr::OW, 0x0028, 0x1201},
    {vr::OB, 0x0014, 0x3080}, {vr::IS, 0x0020, 0x0013}, {vr::UT, 0x0040, 0xA160},
    {vr::OF, 0x0064, 0x0009}, {vr::OD, 0x0066, 0x0022}, {vr::OL, 0x0066, 0x0040},
    {vr::OV, 0x0072, 0x0081}, {vr::SV, 0x0072, 0x0082}, {vr::UV, 0x0072, 0x0083},
    {vr::UN, 0x0072, 0x006D},
};
constexpr uint16_t kSequenceGroup = 0x0040;
constexpr uint16_t kSequenceElement = 0xA730;

std::string VRText(VRCode code) {
    char text[3] = {};
    DCMSplitVRCode(code, text[0], text[1]);
    return text;
}

// A whole file holding every VR, in one of the three forms.
std::vector<uint8_t> EveryVRFile(Form form) {
    DataSet body(form);
    for (const VRTag& t : kVRTags) {
        body.elem(t.group, t.element, VRText(t.code), ValueOf(t.code, form));
    }
    body.header(kSequenceGroup, kSequenceElement, "SQ", codec_testing::kUndefined);
    body.item();
    for (VRCode inside : {vr::US, vr::FD, vr::AT}) {
        for (const VRTag& t : kVRTags) {
            if (t.code == inside) {
                body.elem(t.group, t.element, VRText(t.code), ValueOf(t.code, form));
            }
        }
    }
    body.itemEnd().sequenceEnd();
    const char* uid = form == Form::Implicit     ? "1.2.840.10008.1.2"
                      : form == Form::ExplicitBE ? "1.2.840.10008.1.2.2"
                                                 : kExplicitLE;
    return codec_testing::MakeFile(uid, body.bytes());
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

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryVRRoundTrip,
    ::testing::Combine(::testing::ValuesIn(kSourceForms), ::testing::ValuesIn(kWriteKinds)),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).name) + "_To" + std::get<1>(p.param).name;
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
    const std::string path = c.file == nullptr ? "" : (c.file[0] == '\0' ? "" : scratch_.file(c.file));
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

}  // namespace
}  // namespace dcm
