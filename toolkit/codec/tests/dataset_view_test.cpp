// The read-only view against the list it views: on every corpus file the
// view shows the same elements, items, fragments and value bytes as a drain
// of the list, and reads binary numbers in the byte order of the file's
// transfer syntax (taken from the corpus manifest, not from the view).
#include "dcm/dataset_view.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "dcm/core/elem_value.h"
#include "dcm/core/vr.h"
#include "roundtrip_test_support.h"
#include "testing/list_dump.h"

namespace dcm {
namespace {

using codec_testing::Fnv1a64;

// Checks that a DataSetView shows the same content as the DCMElemList it was built from.
// DrainLines pops every element and renders one line for each. A line holds depth, tag, VR, length
// and a hash of the trimmed value, plus every binary number read by the element accessors in the
// manifest's byte order. All elements are then pushed back. ViewLines renders the same lines
// through the view. Both line sets are sorted and compared. ManifestByteOrders provides the
// expected byte order independently of the view. These two constants are the order arguments given
// to intValue and floatValue.
constexpr int kBigEndianOrder = 4;
constexpr int kLittleEndianOrder = 1;

// Covers 16- and 32-bit integer VRs and 32- and 64-bit float VRs. AT is left out explicitly, so
// its values are only hashed; an unknown VR gives false.
bool IsBinaryNumber(VRCode code) {
    const VRInfo* info = findVR(code);
    if (info == nullptr || code == vr::AT) {
        return false;
    }
    return info->intRule == IntRule::Signed16 || info->intRule == IntRule::Unsigned16 ||
           info->intRule == IntRule::Signed32 || info->intRule == IntRule::Unsigned32 ||
           info->floatRule == FloatRule::Float32 || info->floatRule == FloatRule::Float64;
}

// Trailing NUL and space bytes are dropped before hashing, but the printed length is the full one.
// For example, "AB \0" prints length 4 and hashes "AB".
std::string Line(int depth, uint32_t tag, VRCode code, const uint8_t* bytes, size_t length) {
    size_t n = length;
    while (n > 0 && (bytes[n - 1] == 0 || bytes[n - 1] == ' ')) {
        --n;
    }
    char head[48];
    std::snprintf(head, sizeof head, "%d %08x %04x %zu ", depth, tag, code, length);
    return head + std::to_string(Fnv1a64(bytes, n));
}

// %.17g keeps enough digits to tell apart any two doubles, so a value read differently by the two
// sides shows up.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, " %.17g", v);
    return buf;
}

// The lines of a list taken by draining it (and refilling it afterwards),
// with binary numbers read by the element accessors in the given order.
void DrainLines(DCMElemList& list, int depth, bool bigEndian, std::vector<std::string>& out) {
    // Elements with element number 0 and no items are popped and never kept. They are left out of
    // the comparison and are gone from the list afterwards.
    std::vector<std::unique_ptr<DCMElem>> drained;
    while (auto e = list.Pop()) {
        if (e->element != 0 || e->hasItems()) {
            drained.push_back(std::move(e));
        }
    }
    for (auto& e : drained) {
        // Encapsulated pixel data is recognised by tag plus items. Its fragments are popped,
        // recorded with VR 0 and pushed back into their item.
        const bool pixelFragments = e->tag() == 0x7FE00010 && e->hasItems();
        if (e->hasItems()) {
            out.push_back(std::to_string(depth) + (pixelFragments ? " FRAGMENTS " : " SQ ") +
                          std::to_string(e->tag()) + " " + std::to_string(e->items()->size()));
            for (auto& item : *e->items()) {
                if (pixelFragments) {
                    while (auto f = item->Pop()) {
                        if (f->element != 0) {
                            out.push_back(Line(depth + 1, f->tag(), 0, f->value(), f->length));
                        }
                        (void)item->Push(f);
                    }
                } else {
                    DrainLines(*item, depth + 1, bigEndian, out);
                }
            }
            continue;
        }
        // A null value is hashed as if its length were 0.
        std::string line = Line(depth, e->tag(), e->vr, e->value(), e->value() ? e->length : 0);
        if (IsBinaryNumber(e->vr) && e->value() != nullptr) {
            // Group 0002 is always read little endian, whatever byte order the manifest gives the
            // file.
            const int order =
                bigEndian && e->group != 0x0002 ? kBigEndianOrder : kLittleEndianOrder;
            uint32_t count = 0;
            if (valueCount(*e, count) == Status::Success) {
                for (uint32_t i = 0; i < count; ++i) {
                    double d = 0;
                    int32_t n = 0;
                    const VRInfo* info = findVR(e->vr);
                    if (info->floatRule != FloatRule::None) {
                        EXPECT_EQ(floatValue(*e, d, static_cast<int>(i), order, 0),
                                  Status::Success);
                    } else {
                        EXPECT_EQ(intValue(*e, n, static_cast<int>(i), order, 0), Status::Success);
                        // Unsigned32 values come back in an int32_t and are reinterpreted, so
                        // 0xFFFFFFFF prints as 4294967295, not -1.
                        d = info->intRule == IntRule::Unsigned32
                                ? static_cast<double>(static_cast<uint32_t>(n))
                                : static_cast<double>(n);
                    }
                    line += Number(d);
                }
            }
        }
        out.push_back(line);
    }
    // The list is refilled only after every line has been taken.
    for (auto& e : drained) {
        (void)list.Push(e);
    }
}

// The same lines taken through the view; tags must ascend at every level.
void ViewLines(const DataSetView& view, int depth, std::vector<std::string>& out) {
    uint32_t previous = 0;
    for (const ElementView& e : view) {
        // Equal tags pass, so repeated tags are allowed while descending order fails.
        EXPECT_GE(e.tag(), previous) << "tags out of order at depth " << depth;
        previous = e.tag();
        if (e.isEncapsulated()) {
            out.push_back(std::to_string(depth) + " FRAGMENTS " + std::to_string(e.tag()) + " " +
                          std::to_string(e.fragmentCount()));
            for (size_t i = 0; i < e.fragmentCount(); ++i) {
                const auto f = e.fragment(i);
                // Fragment lines use the item tag and VR 0, so they match the drain's lines only
                // when each fragment element carries that tag.
                out.push_back(Line(depth + 1, 0xFFFEE000, 0, f.data(), f.size()));
            }
            continue;
        }
        if (e.isSequence()) {
            out.push_back(std::to_string(depth) + " SQ " + std::to_string(e.tag()) + " " +
                          std::to_string(e.itemCount()));
            for (size_t i = 0; i < e.itemCount(); ++i) {
                ViewLines(*e.item(i), depth + 1, out);
            }
            continue;
        }
        const auto b = e.bytes();
        std::string line = Line(depth, e.tag(), e.vr(), b.data(), b.size());
        if (IsBinaryNumber(e.vr())) {
            for (size_t i = 0; i < e.valueCount(); ++i) {
                const auto v = e.number(i);
                EXPECT_TRUE(v.has_value());
                // A missing number fails the check, and 0 is put in its place to keep the line
                // aligned.
                line += Number(v.value_or(0));
            }
        }
        out.push_back(line);
    }
}

// File name -> whether the manifest gives it the big-endian syntax.
std::map<std::string, bool> ManifestByteOrders() {
    // The key is the bare file name, so two manifest entries with the same name keep the later
    // one. The value is true when the row names the explicit big-endian transfer syntax UID.
    std::map<std::string, bool> orders;
    for (const char* manifest : {"MANIFEST.tsv", "images/MANIFEST.tsv"}) {
        std::ifstream in(testing::CorpusDir() / manifest);
        std::string row;
        while (std::getline(in, row)) {
            const std::string name = row.substr(0, row.find('\t'));
            const auto slash = name.rfind('/');
            orders[slash == std::string::npos ? name : name.substr(slash + 1)] =
                row.find("(1.2.840.10008.1.2.2)") != std::string::npos;
        }
    }
    return orders;
}

// Files that fail to read are skipped. The thresholds at the end (more than 80 read, at least 3
// big endian) keep the test from passing over too few files.
TEST(DataSetView, ShowsWhatADrainShowsOnEveryCorpusFile) {
    const auto files = testing::CorpusFiles();
    if (!std::filesystem::exists(TARVEX_SHARED_DIR)) {
        GTEST_SKIP() << "shared folder not found at " << TARVEX_SHARED_DIR;
    }
    ASSERT_FALSE(files.empty()) << "no corpus files under " << testing::CorpusDir();
    const auto orders = ManifestByteOrders();
    testing::ScopedBundledLookup lookup;
    int read = 0;
    int bigEndian = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        DCMAssociation reader;
        auto list = reader.ReadFile(path.c_str());
        if (!list) {
            continue;
        }
        ++read;
        const auto order = orders.find(path.filename().string());
        ASSERT_NE(order, orders.end()) << "file missing from the manifest";
        bigEndian += order->second ? 1 : 0;

        const DataSetView view = DataSetView::Of(*list);
        EXPECT_EQ(view.bigEndian(), order->second);
        std::vector<std::string> viewed;
        ViewLines(view, 0, viewed);
        std::vector<std::string> drained;
        DrainLines(*list, 0, order->second, drained);
        // Repeated tags may come in another order; everything else must match.
        std::sort(viewed.begin(), viewed.end());
        std::sort(drained.begin(), drained.end());
        EXPECT_EQ(viewed, drained);
    }
    EXPECT_GT(read, 80);
    EXPECT_GE(bigEndian, 3);
}

// AT values read as integers that combine group and element, and an index past the value count
// gives nullopt. The fragment at index fragmentCount() is expected to be empty.
TEST(DataSetView, ReadsAttributesByTag) {
    const auto path = testing::CorpusDir() / "images/pydicom-data__JPEG-LL.dcm";
    const auto bigEndianPath = testing::CorpusDir() / "images/pydicom-data__liver_expb.dcm";
    if (!std::filesystem::exists(TARVEX_SHARED_DIR)) {
        GTEST_SKIP() << "shared folder not found at " << TARVEX_SHARED_DIR;
    }
    testing::ScopedBundledLookup lookup;
    DCMAssociation reader;
    auto list = reader.ReadFile(path.c_str());
    ASSERT_TRUE(list) << path;
    const DataSetView view = DataSetView::Of(*list);
    // (0028,0009) AT (0054,0010)\(0054,0020), as dcmdump shows it.
    EXPECT_EQ(view.integer(0x00280009, 0), 0x00540010);
    EXPECT_EQ(view.integer(0x00280009, 1), 0x00540020);
    EXPECT_EQ(view.integer(0x00280009, 2), std::nullopt);
    EXPECT_EQ(view.text(0x00020010), "1.2.840.10008.1.2.4.70");
    EXPECT_EQ(view.find(0x00280010)->integer(), view.integer(0x00280010));
    EXPECT_EQ(view.find(0x00991234), nullptr);
    const ElementView* pixels = view.find(0x7FE0, 0x0010);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->isEncapsulated());
    EXPECT_FALSE(pixels->isSequence());
    EXPECT_GE(pixels->fragmentCount(), 2u);
    EXPECT_TRUE(pixels->fragment(pixels->fragmentCount()).empty());

    // The same association reads a second file, this time in big-endian syntax.
    auto be = reader.ReadFile(bigEndianPath.c_str());
    ASSERT_TRUE(be) << bigEndianPath;
    const DataSetView beView = DataSetView::Of(*be);
    EXPECT_TRUE(beView.bigEndian());
    EXPECT_EQ(beView.integer(0x00280010), 512);  // Rows: 2 if read little endian
    EXPECT_EQ(beView.integer(0x00280011), 512);
}

}  // namespace
}  // namespace dcm
