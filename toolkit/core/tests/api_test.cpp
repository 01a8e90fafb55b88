#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/core/handles.h"
#include "dcm/core/toolkit.h"
#include "dcm/core/vr.h"
#include "dcm/dcm_api.h"
#include "testing/bytes.h"
#include "testsupport/scratch_dir.h"

namespace {

using testing_bytes::Bytes;

int gCallbackCalls = 0;
int gLastGroup = 0;
int gLastElement = 0;

// Knows (0010,0010) PN "PatientName" and (0008,0060) CS with a name far too
// long for any caller; everything else is unknown (VR 0, empty name).
int testLookup(int group, int element, VRCode* vr, char* name) {
    ++gCallbackCalls;
    gLastGroup = group;
    gLastElement = element;
    const int el = element & 0xFFFF;
    *vr = 0;
    if (name != nullptr) {
        name[0] = '\0';
    }
    if (group == 0x0010 && el == 0x0010) {
        *vr = dcm::vr::PN;
        if (name != nullptr) {
            std::strcpy(name, "PatientName");
        }
    } else if (group == 0x0008 && el == 0x0060) {
        *vr = dcm::vr::CS;
        if (name != nullptr) {
            std::memset(name, 'M', 511);
            name[511] = '\0';
        }
    }
    return 1;
}

int otherLookup(int, int, VRCode* vr, char*) {
    *vr = dcm::vr::UN;
    return 1;
}

// Each test starts with no callback and the empty toolkit dictionary, as a
// fresh process does, and leaves it that way.
class ApiTest : public testing::Test {
protected:
    void SetUp() override { dcm::setRegisteredCallback(nullptr); }
    void TearDown() override { dcm::setRegisteredCallback(nullptr); }

    void ready() { ASSERT_EQ(DCM_SetLookupCallback(testLookup), 0); }

    // An element handle owning a new element with these value bytes.
    static DCMHandle elemHandle(uint16_t group, uint16_t element, VRCode vr,
                                const std::vector<uint8_t>& value) {
        return DCMHandle{DCM_KIND_ELEM,
                         testing_bytes::makeElem(group, element, vr, value).release()};
    }
};

TEST_F(ApiTest, NothingWorksBeforeACallbackExceptTagAndStatusText) {
    DCMHandle list{0, nullptr};
    EXPECT_EQ(DCM_CreateElemList(&list), 1106);
    EXPECT_EQ(list.object, nullptr);

    DCMHandle elem = elemHandle(0x0010, 0x0020, dcm::vr::LO, Bytes().text("ID").vec());
    uint32_t tag = 0;
    EXPECT_EQ(DCM_GetElemTag(&elem, &tag), 0);
    EXPECT_EQ(tag, 0x00100020u);
    uint32_t length = 99;
    EXPECT_EQ(DCM_GetElemLength(&elem, &length), 1106);
    EXPECT_EQ(length, 99u);
    VRCode vr = 0;
    char name[DCM_NAME_BUFFER_SIZE] = "untouched";
    EXPECT_EQ(DCM_LookupTag(0x00100010, name, &vr), 1106);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(DCM_DestroyElem(&elem), 1106);
    const char* text = nullptr;
    EXPECT_EQ(DCM_GetStatusText(1106, &text), 0);
    EXPECT_STREQ(text, "DICOM dictionary not loaded");

    ready();
    EXPECT_EQ(DCM_DestroyElem(&elem), 0);
}

TEST_F(ApiTest, NullCallbackIsRefusedAndKeepsTheRegisteredOne) {
    EXPECT_EQ(DCM_SetLookupCallback(nullptr), 2);
    EXPECT_FALSE(dcm::isReady());
    ready();
    EXPECT_EQ(DCM_SetLookupCallback(nullptr), 2);
    EXPECT_EQ(dcm::registeredCallback(), &testLookup);
    EXPECT_EQ(DCM_SetLookupCallback(otherLookup), 0);
    EXPECT_EQ(dcm::registeredCallback(), &otherLookup);
}

TEST_F(ApiTest, LookupTagAsksTheCallbackWithTheWholeTag) {
    ready();
    VRCode vr = 0;
    char name[DCM_NAME_BUFFER_SIZE] = "junk";
    ASSERT_EQ(DCM_LookupTag(0x00100010, name, &vr), 0);
    EXPECT_EQ(vr, dcm::vr::PN);
    EXPECT_STREQ(name, "PatientName");
    EXPECT_EQ(gLastGroup, 0x0010);
    EXPECT_EQ(gLastElement, 0x00100010);

    std::strcpy(name, "junk");
    ASSERT_EQ(DCM_LookupTag(0x00291010, name, &vr), 0);
    EXPECT_EQ(vr, 0);
    EXPECT_STREQ(name, "");

    const int calls = gCallbackCalls;
    ASSERT_EQ(DCM_LookupTag(0x00100010, nullptr, &vr), 0);
    EXPECT_EQ(gCallbackCalls, calls + 1);
    EXPECT_EQ(DCM_LookupTag(0x00100010, name, nullptr), 2);
}

TEST_F(ApiTest, LookupTagNameStaysWithinTheBuffer) {
    ready();
    std::vector<char> name(DCM_NAME_BUFFER_SIZE + 8, '#');
    VRCode vr = 0;
    ASSERT_EQ(DCM_LookupTag(0x00080060, name.data(), &vr), 0);
    EXPECT_EQ(std::strlen(name.data()), 511u);
    EXPECT_EQ(name[DCM_NAME_BUFFER_SIZE], '#');
}

TEST_F(ApiTest, LookupVRPrefersTheCallback) {
    EXPECT_EQ(dcm::lookupVR(0x0010, 0x0010), 0);  // no callback, no table
    ready();
    EXPECT_EQ(dcm::lookupVR(0x0010, 0x0010), dcm::vr::PN);
    EXPECT_EQ(dcm::lookupVR(0x0011, 0x0010), 0);
}

TEST_F(ApiTest, ElementAccessorsAndKindErrors) {
    ready();
    DCMHandle elem = elemHandle(0x0028, 0x0010, dcm::vr::US, Bytes().u16le(512).vec());
    uint32_t length = 0;
    VRCode vr = 0;
    uint32_t count = 0;
    int32_t value = 0;
    EXPECT_EQ(DCM_GetElemLength(&elem, &length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(DCM_GetElemVR(&elem, &vr), 0);
    EXPECT_EQ(vr, dcm::vr::US);
    EXPECT_EQ(DCM_GetElemValueCount(&elem, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(DCM_GetElemInt(&elem, &value, 0, 2, 0), 0);
    EXPECT_EQ(value, 512);
    double d = 0;
    EXPECT_EQ(DCM_GetElemFloat(&elem, &d, 0, 2, 0), 1109);
    uint8_t raw[2] = {};
    length = 1;
    EXPECT_EQ(DCM_GetElemRaw(&elem, raw, &length, 2, 0), 1109);
    EXPECT_EQ(length, 1u);
    length = 2;
    EXPECT_EQ(DCM_GetElemRaw(&elem, raw, &length, 2, 1), 0);
    EXPECT_EQ(raw[0], 0x02);
    int isSQ = 7;
    EXPECT_EQ(DCM_IsElemSQ(&elem, &isSQ), 0);
    EXPECT_EQ(isSQ, 0);
    EXPECT_EQ(DCM_IsElemSQ(&elem, nullptr), 2);
    EXPECT_EQ(DCM_GetSQCount(&elem, &count), 1114);
    EXPECT_EQ(DCM_GetSQCount(&elem, nullptr), 2);

    // Wrong kinds and empty objects: outputs that the status table names are cleared.
    DCMHandle list{DCM_KIND_ELEMLIST, nullptr};
    ASSERT_EQ(DCM_CreateElemList(&list), 0);
    DCMHandle nullElem{DCM_KIND_ELEM, nullptr};
    for (DCMHandle* bad : {&list, &nullElem}) {
        uint32_t tag = 5;
        length = 5;
        vr = 5;
        EXPECT_EQ(DCM_GetElemTag(bad, &tag), 1003);
        EXPECT_EQ(tag, 0u);
        EXPECT_EQ(DCM_GetElemLength(bad, &length), 1003);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(DCM_GetElemVR(bad, &vr), 1003);
        EXPECT_EQ(vr, 0);
        EXPECT_EQ(DCM_GetElemInt(bad, &value, 0, 2, 0), 1003);
        EXPECT_EQ(DCM_IsElemSQ(bad, nullptr), 1003);
    }
    EXPECT_EQ(DCM_DestroyElem(&list), 1003);
    EXPECT_EQ(list.kind, DCM_KIND_ELEMLIST);
    EXPECT_NE(list.object, nullptr);
    EXPECT_EQ(DCM_DestroyElem(&nullElem), 0);
    EXPECT_EQ(nullElem.kind, DCM_KIND_NONE);
    EXPECT_EQ(DCM_DestroyElemList(&elem), 1002);
    EXPECT_EQ(DCM_DestroyElem(&elem), 0);
    EXPECT_EQ(elem.object, nullptr);
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    EXPECT_EQ(list.kind, DCM_KIND_NONE);
    EXPECT_EQ(list.object, nullptr);
}

TEST_F(ApiTest, CreateListRefusesAHandleHoldingAnObject) {
    ready();
    DCMHandle elem = elemHandle(0x0010, 0x0010, dcm::vr::PN, Bytes().text("A^B").vec());
    void* const object = elem.object;
    EXPECT_EQ(DCM_CreateElemList(&elem), 1002);
    EXPECT_EQ(elem.kind, DCM_KIND_ELEM);
    EXPECT_EQ(elem.object, object);
    EXPECT_EQ(DCM_DestroyElem(&elem), 0);
}

TEST_F(ApiTest, PushPopRoundTripAndOwnership) {
    ready();
    DCMHandle list{0, nullptr};
    ASSERT_EQ(DCM_CreateElemList(&list), 0);
    DCMHandle a = elemHandle(0x0010, 0x0020, dcm::vr::LO, Bytes().text("ID").vec());
    DCMHandle b = elemHandle(0x0008, 0x0060, dcm::vr::CS, Bytes().text("SR").vec());
    DCMHandle stale = elemHandle(0x0008, 0x0000, dcm::vr::UL, Bytes().u32le(77).vec());
    ASSERT_EQ(DCM_PushElem(&list, &a), 0);
    EXPECT_EQ(a.kind, DCM_KIND_ELEM);  // the handle is left as it was
    a = DCMHandle{0, nullptr};
    ASSERT_EQ(DCM_PushElem(&list, &b), 0);
    b = DCMHandle{0, nullptr};
    ASSERT_EQ(DCM_PushElem(&list, &stale), 0);  // destroyed by the list
    stale = DCMHandle{0, nullptr};

    EXPECT_EQ(DCM_PushElem(&a, &list), 1002);
    EXPECT_EQ(DCM_PushElem(&list, &list), 1003);

    std::vector<uint32_t> tags;
    DCMHandle out{0, nullptr};
    ASSERT_EQ(DCM_PopElem(&list, &out), 0);
    ASSERT_EQ(out.kind, DCM_KIND_ELEM);
    DCMHandle busy = out;
    EXPECT_EQ(DCM_PopElem(&list, &busy), 1003);

    // While the list is being drained it refuses pushes; the element stays ours.
    DCMHandle late = elemHandle(0x0020, 0x000D, dcm::vr::UI, Bytes().text("1.2").u8(0).vec());
    EXPECT_EQ(DCM_PushElem(&list, &late), 1111);
    EXPECT_EQ(DCM_DestroyElem(&late), 0);

    do {
        uint32_t tag = 0;
        ASSERT_EQ(DCM_GetElemTag(&out, &tag), 0);
        tags.push_back(tag);
        ASSERT_EQ(DCM_DestroyElem(&out), 0);
    } while (DCM_PopElem(&list, &out) == 0);
    EXPECT_EQ(out.object, nullptr);
    EXPECT_EQ(tags, (std::vector<uint32_t>{0x00080000, 0x00080060, 0x00100000, 0x00100020}));

    out.kind = DCM_KIND_ELEMLIST;
    EXPECT_EQ(DCM_PopElem(&list, &out), 1113);
    EXPECT_EQ(out.kind, DCM_KIND_ELEMLIST);
    EXPECT_EQ(out.object, nullptr);
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);
}

TEST_F(ApiTest, SequenceItems) {
    ready();
    auto list = std::make_unique<dcm::DCMElemList>();
    auto sq = std::make_unique<dcm::DCMElem>(0x0040, 0xA730, 0, false);
    sq->vr = dcm::vr::SQ;
    dcm::DCMElem* sqPtr = sq.get();
    ASSERT_TRUE(list->Push(sq));
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<dcm::DCMElemList>();
        auto inner =
            testing_bytes::makeTextElem(0x0040, 0xA040, dcm::vr::CS, i == 0 ? "TEXT" : "CODE");
        ASSERT_TRUE(item->Push(inner));
        ASSERT_TRUE(list->AddItem(item));
    }
    DCMHandle elem{DCM_KIND_ELEM, sqPtr};
    int isSQ = 0;
    uint32_t count = 0;
    EXPECT_EQ(DCM_IsElemSQ(&elem, &isSQ), 0);
    EXPECT_EQ(isSQ, 1);
    EXPECT_EQ(DCM_GetSQCount(&elem, &count), 0);
    EXPECT_EQ(count, 2u);

    DCMHandle item{DCM_KIND_ELEMLIST, nullptr};
    EXPECT_EQ(DCM_GetSQItem(&elem, 0, &item), 1002);  // output not empty
    item = DCMHandle{0, nullptr};
    EXPECT_EQ(DCM_GetSQItem(&elem, 2, &item), 1002);
    EXPECT_EQ(item.object, nullptr);
    ASSERT_EQ(DCM_GetSQItem(&elem, 1, &item), 0);
    EXPECT_EQ(item.kind, DCM_KIND_ELEMLIST);

    // The item can be drained through its handle and stays owned by the sequence.
    DCMHandle out{0, nullptr};
    ASSERT_EQ(DCM_PopElem(&item, &out), 0);  // group length
    ASSERT_EQ(DCM_DestroyElem(&out), 0);
    ASSERT_EQ(DCM_PopElem(&item, &out), 0);
    char value[8] = {};
    uint32_t length = sizeof value;
    ASSERT_EQ(DCM_GetElemRaw(&out, value, &length, 2, 0), 0);
    EXPECT_EQ(std::string(value, length), "CODE");
    EXPECT_EQ(DCM_PushElem(&item, &out), 1111);  // still draining
    DCMHandle none{0, nullptr};
    ASSERT_EQ(DCM_PopElem(&item, &none), 1113);
    ASSERT_EQ(DCM_PushElem(&item, &out), 0);
    uint32_t tag = 0;
    EXPECT_EQ(DCM_GetElemTag(&out, &tag), 0);  // the handle is left as it was
    EXPECT_EQ(tag, 0x0040A040u);

    DCMHandle plain = elemHandle(0x0010, 0x0010, dcm::vr::PN, Bytes().text("A^B").vec());
    none = DCMHandle{0, nullptr};
    EXPECT_EQ(DCM_GetSQItem(&plain, 0, &none), 1114);
    EXPECT_EQ(DCM_DestroyElem(&plain), 0);
}

TEST_F(ApiTest, WithoutCallbackTheToolkitDictionaryAnswers) {
    const tarvex::testing::ScratchDir scratch;
    const std::string path = scratch.file("dict.txt");
    tarvex::testing::put(path, "{0x0010, 0x0010, \"PN\", \"Patients Name\"}\n");
    dcm::DCMDict& dict = dcm::toolkitDictionary();
    ASSERT_TRUE(dict.Load(path.c_str()));

    EXPECT_TRUE(dcm::isReady());
    VRCode vr = 0;
    char name[DCM_NAME_BUFFER_SIZE] = "junk";
    EXPECT_EQ(DCM_LookupTag(0x00100010, name, &vr), 0);
    EXPECT_EQ(vr, dcm::vr::PN);
    EXPECT_STREQ(name, "Patients Name");
    EXPECT_EQ(DCM_LookupTag(0x00100011, name, &vr), 0);
    EXPECT_EQ(vr, dcm::vr::UN);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(dcm::lookupVR(0x0010, 0x0010), dcm::vr::PN);

    // A registered callback wins over the table.
    ready();
    EXPECT_EQ(DCM_LookupTag(0x00100011, name, &vr), 0);
    EXPECT_EQ(vr, 0);

    dict.DestroyTable();
    EXPECT_FALSE(dict.loaded());
}

TEST(Guard, MapsExceptionsToStatuses) {
    EXPECT_EQ(dcm::guard([]() -> dcm::Status { throw std::bad_alloc(); }), 3);
    EXPECT_EQ(dcm::guard([]() -> dcm::Status { throw std::runtime_error("x"); }), 1);
    EXPECT_EQ(dcm::guard([] { return dcm::Status::NoSQElem; }), 1114);
}

}  // namespace
