#include <array>
#include <cstdio>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "test_support.h"

namespace tarvex::dictdb {
namespace {

using namespace testing_support;

struct Found {
    int result;
    std::string name, vr, vm, status;
};

Found find(const CDCMDictFun& dict, std::uint16_t group, std::uint16_t element) {
    Found f{};
    f.result = dict.FindTag(group, element, f.name, f.vr, f.vm, f.status);
    return f;
}

// The lookup as the dictionary has always described it: the exact key, then the
// scan of the wildcard rows.
Found referenceFind(const CDCMDictFun& dict, std::uint16_t group, std::uint16_t element) {
    std::array<char, 5> g{};
    std::array<char, 5> e{};
    std::snprintf(g.data(), g.size(), "%04X", static_cast<unsigned>(group));
    std::snprintf(e.data(), e.size(), "%04X", static_cast<unsigned>(element));
    Found f{};
    const auto exact = dict.DcmElems().find(std::string(g.data()) + e.data());
    if (exact != dict.DcmElems().end()) {
        const RegDcmElemEntry& row = *exact->second;
        return {0, row.Name, row.VR, row.VM, row.Status};
    }
    f.result = dict.FindWildcardTag(g.data(), e.data(), f.name, f.vr, f.vm, f.status);
    return f;
}

class Lookup : public ::testing::Test {
protected:
    void load(std::string_view rows) {
        writeFile(dir_.file("dict.txt"),
                  std::string("[RegUID]\n[RegDcmElem]\n") + std::string(rows));
        ASSERT_EQ(dict_.LoadDictionary(dir_.file("dict.txt")), 1);
    }
    TempDir dir_;
    CDCMDictFun dict_;
};

TEST_F(Lookup, ExactRowsWildcardRowsAndMisses) {
    load(R"("6000","3000","Overlay Data Exact","OB","1","",0
"60xx","3000","Overlay Data","OW","1","",48
"7FXX","0010","Variable Pixel Data","OW","1","Retired",48
"1000","xxx0","Escape Triplet","US","3","Retired",14
"FFFE","E000","Item","","1","",0
"8001","ABCD","Private Row","LO","1","",0
"0040","a730","Lower Case Row","SQ","1","",0
"0028","04X0","Rows For Nth Order Coefficients","US","1","Retired",2
)");
    EXPECT_EQ(find(dict_, 0x6000, 0x3000).name, "Overlay Data Exact");  // exact row wins
    const Found overlay = find(dict_, 0x6002, 0x3000);
    EXPECT_EQ(overlay.result, 0);
    EXPECT_EQ(overlay.name, "Overlay Data");
    EXPECT_EQ(overlay.vr, "OW");
    EXPECT_EQ(overlay.vm, "1");
    EXPECT_EQ(find(dict_, 0x7F1E, 0x0010).status, "Retired");  // upper-case X in the row
    EXPECT_EQ(find(dict_, 0x1000, 0x1230).name, "Escape Triplet");
    EXPECT_EQ(find(dict_, 0x0028, 0x04F0).name, "Rows For Nth Order Coefficients");
    EXPECT_EQ(find(dict_, 0xFFFE, 0xE000).name, "Item");  // top bits set
    EXPECT_EQ(find(dict_, 0x8001, 0xABCD).name, "Private Row");
    EXPECT_EQ(find(dict_, 0x0040, 0xA730).result, 1);  // lower-case hex is never found

    const Found miss = find(dict_, 0x6100, 0x3000);
    EXPECT_EQ(miss.result, 1);
    EXPECT_TRUE(miss.name.empty() && miss.vr.empty() && miss.vm.empty() && miss.status.empty());
    EXPECT_EQ(find(dict_, 0x1000, 0x1231).result, 1);
}

TEST_F(Lookup, FirstWildcardRowInReadingOrderWins) {
    load(R"("60xx","xxxx","Anything In 60xx","UN","1","",63
"60xx","3000","Overlay Data","OW","1","",48
)");
    EXPECT_EQ(find(dict_, 0x6004, 0x3000).name, "Anything In 60xx");
}

TEST_F(Lookup, WildcardRowsThatCannotMatchAreIgnored) {
    load(R"("6000","3000","Mask Over A Digit","OW","1","",48
"60xx","300","Short Element","OW","1","",48
"60xy","3000","Bad Digit","OW","1","",32
)");
    EXPECT_EQ(find(dict_, 0x6000, 0x3000).name, "Mask Over A Digit");  // its key is exact
    for (const std::uint16_t group : {0x6001, 0x6010, 0x60FF}) {
        EXPECT_EQ(find(dict_, group, 0x3000).result, 1);
        EXPECT_EQ(find(dict_, group, 0x0300).result, 1);
    }
}

TEST(MaskTag, ReplacesMaskedDigitsWithLowerCaseX) {
    std::string group, element;
    CDCMDictFun::MaskTag("6002", "3000", 48, group, element);
    EXPECT_EQ(group, "60xx");
    EXPECT_EQ(element, "3000");
    CDCMDictFun::MaskTag("1000", "1235", 0x0F, group, element);
    EXPECT_EQ(group + element, "1000xxxx");
    CDCMDictFun::MaskTag("ABCD", "EF01", 0xA5, group, element);
    EXPECT_EQ(group + element, "xBxDEx0x");
}

// The fast path must give what the exact-then-scan lookup gives, for every row of
// the bundled dictionary and for many other tags.
TEST(BundledDictionary, FastLookupAgreesWithTheFullScan) {
    CDCMDictFun dict;
    ASSERT_EQ(dict.LoadDictionary(bundledDictionary()), 1);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> tags;
    for (const auto& [key, entry] : dict.DcmElems()) {
        std::string digits = key;
        for (char& c : digits) {
            c = (c == 'x') ? '2' : c;
        }
        const auto number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        tags.emplace_back(static_cast<std::uint16_t>(number >> 16),
                          static_cast<std::uint16_t>(number & 0xFFFF));
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto group =
            static_cast<std::uint16_t>(i % 4 == 0 ? random() : (0x5000 + (random() % 0x3000)));
        tags.emplace_back(group, static_cast<std::uint16_t>(random()));
    }
    std::size_t hits = 0;
    for (const auto& [group, element] : tags) {
        const Found fast = find(dict, group, element);
        const Found reference = referenceFind(dict, group, element);
        ASSERT_EQ(fast.result, reference.result) << std::hex << group << "," << element;
        ASSERT_EQ(fast.name, reference.name) << std::hex << group << "," << element;
        ASSERT_EQ(fast.vr, reference.vr);
        hits += fast.result == 0 ? 1 : 0;
    }
    EXPECT_GE(hits, dict.DcmElems().size());  // every row finds its own tag
    EXPECT_GT(tags.size() - hits, 10000U);
}

class Callback : public ::testing::Test {
protected:
    void SetUp() override {
        CDCMDictFun::CreateDictionary();
        ASSERT_NE(CDCMDictFun::GetDictionary(), nullptr);
    }
    void TearDown() override {
        CDCMDictFun::DestroyDictionary();
        EXPECT_EQ(CDCMDictFun::GetDictionary(), nullptr);
    }
    void load(const std::string& path) {
        ASSERT_EQ(CDCMDictFun::GetDictionary()->LoadDictionary(path), 1);
    }
    TempDir dir_;
};

TEST_F(Callback, BundledDictionaryAnswersNamesAndVRs) {
    load(bundledDictionary());
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    ASSERT_EQ(DictLookupCallback(0x0010, 0x0010, &vr, name.data()), 0);
    EXPECT_EQ(vr, 0x504E);  // "PN"
    EXPECT_STREQ(name.data(), "Patient's Name");

    // The toolkit may pass the whole tag as the element.
    ASSERT_EQ(DictLookupCallback(0x6002, 0x60023000, &vr, name.data()), 0);
    EXPECT_EQ(vr, 0x4F57);  // "OW"
    EXPECT_STREQ(name.data(), "Overlay Data");

    ASSERT_EQ(DictLookupCallback(0x7FE0, 0x0010, &vr, nullptr), 0);
    EXPECT_EQ(vr, 0x4F57);

    std::strcpy(name.data(), "stale");
    EXPECT_EQ(DictLookupCallback(0x0009, 0x1001, &vr, name.data()), 1);  // private tag
    EXPECT_EQ(vr, 0);
    EXPECT_STREQ(name.data(), "");
}

TEST_F(Callback, VRCodesAndNamesFromUnusualRows) {
    const std::string longName(600, 'n');
    writeFile(dir_.file("dict.txt"),
              "[RegUID]\n[RegDcmElem]\n"
              "\"0001\",\"0001\",\"One Letter VR\",\"A\",\"1\",\"\",0\n"
              "\"0001\",\"0002\",\"No VR\",\"\",\"1\",\"\",0\n"
              "\"0001\",\"0003\",\"\",\"LO\",\"1\",\"\",0\n"
              "\"0001\",\"0004\",\"" +
                  longName + "\",\"LO\",\"1\",\"\",0\n");
    load(dir_.file("dict.txt"));

    std::array<char, DCM_NAME_BUFFER_SIZE + 16> name{};
    VRCode vr = 1;
    EXPECT_EQ(DictLookupCallback(0x0001, 0x0001, &vr, name.data()), 0);
    EXPECT_EQ(vr, 0x4100);
    EXPECT_EQ(DictLookupCallback(0x0001, 0x0002, &vr, name.data()), 0);
    EXPECT_EQ(vr, 0);
    std::strcpy(name.data(), "stale");
    EXPECT_EQ(DictLookupCallback(0x0001, 0x0003, &vr, name.data()), 0);
    EXPECT_STREQ(name.data(), "");

    name.fill('#');
    EXPECT_EQ(DictLookupCallback(0x0001, 0x0004, &vr, name.data()), 0);
    EXPECT_EQ(std::strlen(name.data()), DCM_NAME_BUFFER_SIZE - 1U);
    EXPECT_EQ(name[DCM_NAME_BUFFER_SIZE], '#');  // nothing written past the buffer
}

TEST_F(Callback, ToolkitAsksThroughTheRegisteredCallback) {
    load(bundledDictionary());
    const DCMLookupCallback callback = &DictLookupCallback;
    ASSERT_EQ(DCM_SetLookupCallback(callback), 0);
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    ASSERT_EQ(DCM_LookupTag(0x00100010, name.data(), &vr), 0);
    EXPECT_STREQ(name.data(), "Patient's Name");
    EXPECT_EQ(vr, 0x504E);
    ASSERT_EQ(DCM_LookupTag(0x60023000, name.data(), &vr), 0);
    EXPECT_STREQ(name.data(), "Overlay Data");
    EXPECT_EQ(vr, 0x4F57);
}

TEST(CallbackWithoutDictionary, ReportsNotFound) {
    ASSERT_EQ(CDCMDictFun::GetDictionary(), nullptr);
    VRCode vr = 7;
    char name[8] = "stale";
    EXPECT_EQ(DictLookupCallback(0x0010, 0x0010, &vr, name), 1);
    EXPECT_EQ(vr, 0);
    EXPECT_STREQ(name, "");
}

TEST(DictionaryInstance, CreateIsIdempotentAndDestroyClears) {
    CDCMDictFun::CreateDictionary();
    CDCMDictFun* first = CDCMDictFun::GetDictionary();
    CDCMDictFun::CreateDictionary();
    EXPECT_EQ(CDCMDictFun::GetDictionary(), first);
    CDCMDictFun::DestroyDictionary();
    EXPECT_EQ(CDCMDictFun::GetDictionary(), nullptr);
    CDCMDictFun::DestroyDictionary();  // nothing to destroy
}

}  // namespace
}  // namespace tarvex::dictdb
