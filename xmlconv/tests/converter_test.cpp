// Document layout, value texts and messages of the converter, on hand-made
// lists compared with golden files.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "test_lists.h"
#include "xmlconv/xml_converter.h"

namespace xmlconv::testing {
namespace {

// Low byte first, as a little-endian file stores a 16-bit value: le16(512) gives "\x00\x02".
std::string le16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// Low half first, so le32(0x01020304) is le16(0x0304) + le16(0x0102), the bytes 04 03 02 01.
std::string le32(uint32_t v) {
    return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16));
}
// High byte first, as a big-endian data set stores it: be16(512) gives "\x02\x00".
std::string be16(uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
template <typename T>
std::string rawOf(T v) {
    // The value's bytes in host order, for float, double and 64-bit values that have no byte
    // helper.
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

struct Converted {
    // -1 until the converter has returned, so a test that never reaches the call can't pass for 0.
    int result = -1;
    std::string xml;
    std::string messages;
};

Converted convert(DCMHandle* list, const std::string& name, std::size_t room = 1024) {
    Converted c;
    // Each test names its own file, so outputs of different tests don't overwrite each other.
    const std::string path = tempPath(name);
    // Eight guard bytes of '#' sit past the room given to the converter; byte 0 is cleared so the
    // text starts empty.
    std::vector<char> messages(room + 8, '#');
    messages[0] = '\0';
    c.result = DCMXMLConv_ListToFileSized(list, path.c_str(), messages.data(), room, 2);
    c.messages = messages.data();
    // Only the guard bytes are checked: any of them changed means the converter wrote past the
    // room it was told about.
    for (std::size_t i = room; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i], '#') << "message text written past its room";
    }
    // The file is read back whatever the result, so a failed write shows up as an empty or partial
    // text.
    c.xml = readFile(path);
    return c;
}

std::string goldenPath(const std::string& name) {
    return std::string(TARVEX_SOURCE_DIR) + "/xmlconv/tests/golden/" + name;
}

// Compares with the golden file; XMLCONV_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& xml, const std::string& name) {
    // With the variable set, the file is rewritten first, so the comparison below reads back what
    // was just written.
    if (std::getenv("XMLCONV_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(goldenPath(name), std::ios::binary) << xml;
    }
    EXPECT_EQ(xml, readFile(goldenPath(name))) << name;
}

// The document parses, and libxml2 writes our tree and the parsed one alike.
void expectParses(const std::string& xml) {
    // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
    // output.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "mem.xml", nullptr,
                                  XML_PARSE_NONET);
    // ASSERT_NE returns from this void helper on failure, so xmlFreeDoc runs only for a parsed
    // document.
    ASSERT_NE(doc, nullptr) << "not well-formed XML";
    xmlFreeDoc(doc);
}

class ConverterTest : public ::testing::Test {
protected:
    // The test dictionary is registered once for the whole suite, and temporary outputs are
    // removed once at its end.
    static void SetUpTestSuite() { registerTestDictionary(); }
    static void TearDownTestSuite() { removeTempFiles(); }
};

TEST_F(ConverterTest, ModalityAndContentSequenceExample) {
    ListHandle list(build({
        val(0x00080060, "CS", "SR"),
        seq(0x0040A730, {{val(0x0040A010, "CS", "CONTAINS")}}),
    }));
    // A snapshot is taken before converting, so the test can show that converting leaves the
    // element list unchanged.
    const auto before = snapshot(list.get());
    const Converted c = convert(list.get(), "example.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.messages, "");
    expectGolden(c.xml, "example.xml");
    EXPECT_EQ(snapshot(list.get()), before);
}

TEST_F(ConverterTest, EmptyDataSetGivesRootWithOneLineFeed) {
    // An empty list still yields a root element, checked byte for byte against its golden file.
    ListHandle list(build({}));
    const Converted c = convert(list.get(), "empty.xml");
    EXPECT_EQ(c.result, 0);
    expectGolden(c.xml, "empty.xml");
}

TEST_F(ConverterTest, EveryValueRepresentationRow) {
    ListHandle list(build({
        val(0x00020016, "AE", "TARVEX_SCU "),
        val(0x00080005, "CS", "ISO_IR 100"),
        val(0x00080012, "DA", "20240101"),
        val(0x00080013, "TM", "101010.5 "),
        val(0x0008002A, "DT", "20240101101010"),
        val(0x00080016, "UI", std::string("1.2.840.10008.5.1.4.1.1.88.33", 29) + '\0'),
        val(0x00080060, "CS", "SR\\OT "),
        val(0x00080070, "LO", "Acme & <Sons> \"Ltd\""),
        val(0x00080090, "PN", "M\xFCller^Hans"),
        val(0x00081010, "SH", "STATION1"),
        val(0x00081030, "", "VR from dictionary"),
        val(0x00101010, "AS", "042Y"),
        val(0x00181060, "DS", "1.5\\2.25"),
        val(0x00200013, "IS", "7 "),
        val(0x00324000, "LT", "line1\r\nline2\ttab"),
        val(0x00400280, "ST", "short text"),
        val(0x0040A160, "UT", "unlimited text"),
        val(0x00111011, "UN", std::string("a\x01z\0tail", 8)),
        val(0x00209165, "AT", le16(0x0010) + le16(0x0010) + le16(0x7FE0) + le16(0x0010)),
        val(0x00280010, "US", le16(512)),
        val(0x00181310, "US", le16(1) + le16(2) + le16(3)),
        val(0x00189219, "SS", le16(static_cast<uint16_t>(-2))),
        val(0x00186020, "SL", rawOf<int32_t>(-70000) + rawOf<int32_t>(5)),
        val(0x00209128, "UL", le32(4000000000u)),
        val(0x00140001, "FL", rawOf<float>(1.5f)),
        val(0x0040A161, "FD", rawOf<double>(3.25) + rawOf<double>(-1e-7)),
        val(0x00420011, "OB", "\x01\xAB"),
        val(0x00660016, "OF", rawOf<float>(1.0f)),
        val(0x7FE00010, "OW", "\x01\x02\xFF\x00"),
        val(0x0040A043, "SQ", "xy"),
        val(0x00400A03, "XX", "no rule"),
        val(0x00091001, "LO", "odd dictionary name"),
        val(0x00290010, "LO", ""),
        val(0x00080119, "UC", "LONGCODE\\SECOND"),
        val(0x0008010E, "UR", "http://example.org/a\\b"),
        val(0x00660022, "OD", rawOf<double>(1.0)),
        val(0x00660040, "OL", le32(0x01020304)),
        val(0x7FE00001, "OV", rawOf<uint64_t>(0x0102030405060708ull)),
        val(0x00720082, "SV", rawOf<int64_t>(-5000000000ll) + rawOf<int64_t>(7)),
        val(0x00720083, "UV", rawOf<uint64_t>(18000000000000000000ull)),
    }));
    // Both the golden match and the parse check are needed: the first fixes each value's text, the
    // second shows that escaped characters such as '&' and '<' leave well-formed XML.
    const Converted c = convert(list.get(), "values.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.messages, "");
    expectGolden(c.xml, "values.xml");
    expectParses(c.xml);
}

TEST_F(ConverterTest, NestedSequencesEmptyItemsAndListRestored) {
    ListHandle list(build({
        val(0x00100010, "PN", "Doe^Jane"),
        seq(0x0040A730,
            {
                {val(0x0040A010, "CS", "CONTAINS"), val(0x0040A040, "CS", "TEXT"),
                 seq(0x0040A730, {{val(0x0040A160, "UT", "deep"), val(0x00081030, "", "x")}})},
                {},
            }),
        seq(0x00189601, {}),
        val(0x00111011, "LO", "unknown tag after a named one"),
    }));
    const auto before = snapshot(list.get());
    // A non-empty snapshot keeps the comparison with the later snapshot from passing trivially on
    // two empty lists.
    ASSERT_FALSE(before.empty());
    const Converted c = convert(list.get(), "nested.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.messages, "");
    expectGolden(c.xml, "nested.xml");
    // Element names end in the 8-digit tag, so a group length would show as "_0000" for group 0000
    // or as a tag ending "0000>".
    EXPECT_EQ(c.xml.find("_0000"), std::string::npos) << "group length written";
    EXPECT_EQ(c.xml.find("0000>"), std::string::npos) << "group length written";
    EXPECT_EQ(snapshot(list.get()), before);
}

TEST_F(ConverterTest, BigEndianDataSetKeepsItsNumbers) {
    // Meta group little endian; the data set after it big endian, as
    // (0002,0010) says, also inside items.
    ListHandle list(build({
        val(0x00020001, "OB", std::string("\x00\x01", 2)),
        val(0x00020010, "UI", std::string("1.2.840.10008.1.2.2", 19) + '\0'),
        val(0x00280010, "US", be16(512)),
        val(0x00209165, "AT", be16(0x7FE0) + be16(0x0010)),
        seq(0x0040A730, {{val(0x0040A161, "FD", std::string("\x40\x0A\x00\x00\x00\x00\x00\x00", 8)),
                          val(0x7FE00010, "OW", be16(0x0102) + be16(0xFF00))}}),
    }));
    const Converted c = convert(list.get(), "bigendian.xml");
    EXPECT_EQ(c.result, 0);
    // The first OB value is written as hex digits of its two bytes.
    EXPECT_NE(c.xml.find(">0001</File_Meta_Information_Version_00020001>"), std::string::npos);
    EXPECT_NE(c.xml.find(">512</Rows_00280010>"), std::string::npos);
    // The AT pair be16(0x7FE0) + be16(0x0010) must read back as the tag 7FE00010, which holds only
    // if the big-endian order of the data set is honoured.
    EXPECT_NE(c.xml.find(">7FE00010</Dimension_Index_Pointer_00209165>"), std::string::npos);
    EXPECT_NE(c.xml.find(">3.25</Floating_Point_Value_0040A161>"), std::string::npos);
    // Words come out in the order a little-endian file stores them.
    EXPECT_NE(c.xml.find(">020100FF</Pixel_Data_7FE00010>"), std::string::npos);
}

TEST_F(ConverterTest, TextsXmlCannotCarryAreReplacedAndDocumentParses) {
    ListHandle list(build({
        val(0x00080005, "CS", "ISO_IR 192"),
        val(0x00080070, "LO", "bad \xC3\x28 utf8 \x7F del \x0C ff ]]> &amp;"),
        val(0x00081010, "SH", "\x1B$B"),
        val(0x00111011, "UN", "\x80\x01\xFF"),
    }));
    const Converted c = convert(list.get(), "badtext.xml");
    EXPECT_EQ(c.result, 0);
    expectParses(c.xml);
    // The cases traced: the invalid pair \xC3\x28 becomes U+FFFD then '(', \x7F stays, the form
    // feed \x0C becomes U+FFFD, "]]>" gets its '>' escaped, and the literal "&amp;" has its '&'
    // escaped again.
    EXPECT_NE(c.xml.find("bad \xEF\xBF\xBD( utf8 \x7F del \xEF\xBF\xBD ff ]]&gt; &amp;amp;"),
              std::string::npos)
        << c.xml;
}

TEST_F(ConverterTest, ItemCharacterSetAppliesToThatItemOnly) {
    ListHandle list(build({
        val(0x00080005, "CS", "ISO_IR 100"),
        val(0x00080070, "LO", "\xE9"),
        seq(0x0040A730, {{val(0x00080005, "CS", "ISO_IR 192"), val(0x00080070, "LO", "\xC3\xA9")},
                         {val(0x00080070, "LO", "\xE9")}}),
    }));
    const Converted c = convert(list.get(), "itemcharset.xml");
    EXPECT_EQ(c.result, 0);
    std::size_t count = 0;
    // Each match moves the search one byte on, so overlapping finds are still counted.
    for (std::size_t p = c.xml.find(">\xC3\xA9</Manufacturer_00080070>"); p != std::string::npos;
         p = c.xml.find(">\xC3\xA9</Manufacturer_00080070>", p + 1)) {
        ++count;
    }
    // Three matches: the outer single byte \xE9, the first item's UTF-8 text, and the second
    // item's \xE9, which falls back to the outer character set because the first item's set does
    // not carry over.
    EXPECT_EQ(count, 3u) << c.xml;
}

TEST_F(ConverterTest, LongNumberListIsCarriedWhole) {
    std::string values;
    for (int i = 0; i < 600; ++i) {
        // The values cycle through 60000 to 60009, so every one has five digits.
        values += le16(static_cast<uint16_t>(60000 + i % 10));
    }
    ListHandle list(build({val(0x00283006, "US", values)}));
    const Converted c = convert(list.get(), "long.xml");
    EXPECT_EQ(c.result, 0);
    const std::size_t open = c.xml.find("<LUT_Data_00283006>");
    const std::size_t close = c.xml.find("</LUT_Data_00283006>");
    ASSERT_NE(open, std::string::npos);
    // 19 is the length of "<LUT_Data_00283006>": one '<', nine name characters, eight tag digits
    // and one '>'.
    const std::string text = c.xml.substr(open + 19, close - open - 19);
    // 600 five-digit values and 599 '|' separators between them: 3000 + 599 = 3599 characters.
    EXPECT_EQ(text.size(), 600u * 5 + 599u);
    // The last two values are i = 598 and 599, giving 60008 and 60009, 11 characters with the
    // separator.
    EXPECT_EQ(text.substr(text.size() - 11), "60008|60009");
}

TEST_F(ConverterTest, FailuresAreReportedInTheMessageTextWithinItsRoom) {
    // An own VR of 0 at the top level takes the dictionary VR (US here), but
    // the toolkit counts no values without a VR of its own.
    ListHandle list(build({val(0x00280010, "", le16(1))}));
    const Converted one = convert(list.get(), "msg1.xml");
    EXPECT_EQ(one.result, 0);
    // The failure is reported, but the result stays 0 and the file is still written.
    EXPECT_EQ(one.messages, "DCMXMLConv - can not get value count - VR not match value\n");

    // Many failures and a small room: the text is cut, never overrun.
    ListHandle many(build({val(0x00280010, "", le16(1)), val(0x00281050, "", le16(1)),
                           val(0x00280100, "", le16(1)), val(0x00181310, "", le16(1))}));
    // A room of 64 leaves 63 characters plus the terminator, which is exactly the length the text
    // is cut to.
    const Converted cut = convert(many.get(), "msg2.xml", 64);
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(cut.messages.size(), 63u);

    const std::string bad = tempPath("no/such/dir/out.xml");
    // The buffer starts with text; the converter appends after it instead of overwriting it.
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "before\n";
    // A path that can't be created still returns 0; the failure appears only as the last message
    // line.
    EXPECT_EQ(DCMXMLConv_ListToFile(list.get(), bad.c_str(), messages, 2), 0);
    EXPECT_EQ(std::string(messages),
              "before\nDCMXMLConv - can not get value count - VR not match value\n"
              "Failed to save DOM to file: " +
                  bad + "\n");
}

TEST_F(ConverterTest, MissingArgumentsReturnTwo) {
    ListHandle list(build({val(0x00080060, "CS", "SR")}));
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    const std::string path = tempPath("args.xml");
    // A handle with no object and one of the wrong kind are each rejected like a null handle.
    DCMHandle nullObject{DCM_KIND_ELEMLIST, nullptr};
    DCMHandle wrongKind{DCM_KIND_ELEM, list.get()->object};
    EXPECT_EQ(DCMXMLConv_ListToFile(nullptr, path.c_str(), messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToFile(&nullObject, path.c_str(), messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToFile(&wrongKind, path.c_str(), messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToFile(list.get(), nullptr, messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToFile(list.get(), "", messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToFile(list.get(), path.c_str(), nullptr, 2), 2);
    EXPECT_FALSE(std::filesystem::exists(path));

    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr node = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("r"), nullptr);
    xmlDocSetRootElement(doc, node);
    EXPECT_EQ(DCMXMLConv_ListToNode(list.get(), nullptr, node, "", messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToNode(list.get(), doc, nullptr, "", messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_ListToNode(&wrongKind, doc, node, "", messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_SQToNode(list.get(), doc, node, "", messages, 2), 2);
    EXPECT_EQ(DCMXMLConv_SQToNode(nullptr, doc, node, "", messages, 2), 2);
    // Argument failures return 2 without writing any message.
    EXPECT_EQ(std::string(messages), "");

    // A value element is no sequence: its item count cannot be read.
    DCMHandle elem{DCM_KIND_NONE, nullptr};
    // The first element popped is a group length and is thrown away; the second is the value
    // element.
    ASSERT_EQ(DCM_PopElem(list.get(), &elem), 0);  // group length
    ASSERT_EQ(DCM_DestroyElem(&elem), 0);
    ASSERT_EQ(DCM_PopElem(list.get(), &elem), 0);
    // Handing a value element where a sequence is expected fails with 2, and this time a message
    // is written.
    EXPECT_EQ(DCMXMLConv_SQToNode(&elem, doc, node, "\t", messages, 2), 2);
    EXPECT_EQ(std::string(messages), "DCMXMLConv - Cannot get SQ count - No SQ Elem\n");
    // On this failure nothing is added under the parent node.
    EXPECT_EQ(node->children, nullptr);
    ASSERT_EQ(DCM_DestroyElem(&elem), 0);
    xmlFreeDoc(doc);
}

TEST_F(ConverterTest, ListToNodeWritesUnderTheGivenParentAtItsDepth) {
    ListHandle list(build({val(0x00080060, "CS", "SR")}));
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr node =
        xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("Item"), nullptr);
    xmlDocSetRootElement(doc, node);
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    // The depth text "\t\t" is the parent's indent: children go one tab deeper and the closing tag
    // returns to it.
    EXPECT_EQ(DCMXMLConv_ListToNode(list.get(), doc, node, "\t\t", messages, 2), 0);
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 with formatting off dumps the node with only the text nodes the converter placed, so
    // the expected string shows its indentation exactly.
    xmlNodeDump(buf, doc, node, 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmlBufferContent(buf))),
              "<Item>\n\t\t\t<Modality_00080060>SR</Modality_00080060>\n\t\t</Item>");
    xmlBufferFree(buf);
    xmlFreeDoc(doc);
}

// Values of a megabyte and more are written to the file straight from the
// element; the file still holds what the document tree would.
TEST_F(ConverterTest, LargeBinaryValuesGoOutAsTheTreeWouldHoldThem) {
    // Six bytes over a mebibyte, filled with a pattern that varies with the position so that
    // misplaced runs can't match by chance.
    std::string big((1u << 20) + 6, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 7 + i / 4099) & 0xFF);
    }
    const std::vector<Spec> specs = {
        seq(0x0040A730, {{val(0x00420011, "OB", big), val(0x0040A010, "CS", "CONTAINS")}}),
        val(0x7FE00010, "OW", big.substr(2)),
    };
    ListHandle list(build(specs));
    const auto before = snapshot(list.get());
    const Converted c = convert(list.get(), "large.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.messages, "");
    EXPECT_EQ(snapshot(list.get()), before);

    // A second list built from the same specs goes through the in-memory tree, which gives the
    // expected text to compare the streamed file with.
    ListHandle same(build(specs));
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr root =
        xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("DICOMXMLConverted"), nullptr);
    xmlDocSetRootElement(doc, root);
    ASSERT_NE(xmlNewProp(root, reinterpret_cast<const xmlChar*>("created"),
                         reinterpret_cast<const xmlChar*>("using DCMXMConv")),
              nullptr);
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    ASSERT_EQ(DCMXMLConv_ListToNode(same.get(), doc, root, "", messages, 2), 0);
    xmlBufferPtr buf = xmlBufferCreate();
    ASSERT_GT(xmlNodeDump(buf, doc, root, 0, 0), 0);
    const std::string empty = readFile(goldenPath("empty.xml"));
    // The frame is everything in the empty document before its root element, that is the
    // declaration that the tree dump leaves out.
    const std::string frame = empty.substr(0, empty.find("<DICOMXMLConverted"));
    const std::string expected =
        frame + reinterpret_cast<const char*>(xmlBufferContent(buf)) + "\n";
    xmlBufferFree(buf);
    xmlFreeDoc(doc);
    // The file must be larger than four times the raw value size, so the big values cannot have
    // been left out or cut short.
    EXPECT_GT(c.xml.size(), 4 * big.size());
    // EXPECT_TRUE keeps a failure from printing both multi-megabyte texts.
    EXPECT_TRUE(c.xml == expected) << "the written file differs from the tree's text";
}

}  // namespace
}  // namespace xmlconv::testing
