// Reports built in memory, whole or in parts, hold what the converter writes to its file:
// written out they give the file's bytes; without indentation they differ only by the
// white-space text nodes; the frame keeps whole the root content items asked for and the
// others hollow; and the list is the same afterwards.
#include "xmlconv/report_builder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "test_lists.h"
#include "xml_writer.h"
#include "xmlconv/xml_converter.h"

namespace xmlconv::testing {
namespace {

namespace fs = std::filesystem;

// Runs the converter itself on the list and returns the file it wrote; this is the reference that
// every in-memory build must match byte for byte, and the converter's messages are printed if it
// fails.
std::string fileOf(DCMHandle* list) {
    const std::string path = tempPath("reference.xml");
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    EXPECT_EQ(DCMXMLConv_ListToFile(list, path.c_str(), messages, 2), 0) << messages;
    return readFile(path);
}

// Writes a whole built document through writeDocument and reads it back, so it can be compared
// with the output of fileOf.
std::string written(xmlDocPtr doc) {
    const std::string path = tempPath("whole.xml");
    EXPECT_TRUE(writeDocument(doc, path.c_str()));
    return readFile(path);
}

// The file of a report built in parts of `run` content items each.
std::string writtenInParts(ReportBuilder& builder, std::size_t run) {
    const std::string path = tempPath("parts.xml");
    PartsFileWriter writer(path);
    EXPECT_TRUE(writer.ok());
    // The decision keeps no item whole, so every content item reaches the file only through the
    // runs added below.
    const XmlDocPtr frame = builder.frame([](std::string_view) { return false; });
    writer.begin(frame.get());
    // first steps by run, and the last run may ask past the end. For example, 7 items in runs of 3
    // start at 0, 3 and 6, and the last run asks for 3 but gets 1.
    for (std::size_t first = 0; first < builder.contentItemCount(); first += run) {
        const XmlDocPtr items = builder.contentItems(first, run);
        writer.add(items.get());
    }
    // The file is read only after finish has reported whether it succeeded, so an unfinished file
    // fails here.
    EXPECT_TRUE(writer.finish());
    return readFile(path);
}

// True only for a text node whose whole content is spaces, tabs, CR or LF; an empty text also
// counts, because find_first_not_of then returns npos.
bool blankText(xmlNodePtr n) {
    if (n->type != XML_TEXT_NODE || n->content == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(n->content));
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Element names, attributes and texts, white-space-only text nodes left out.
void outline(xmlNodePtr parent, std::string& out) {
    // Each element prints as <name> followed by its children and a nameless </>, and any other
    // node that has content adds that content raw, so two outlines are equal when their names and
    // texts match in the same order.
    for (xmlNodePtr n = parent->children; n != nullptr; n = n->next) {
        if (blankText(n)) {
            continue;
        }
        if (n->type == XML_ELEMENT_NODE) {
            out += '<';
            out += reinterpret_cast<const char*>(n->name);
            out += '>';
            outline(n, out);
            out += "</>";
        } else if (n->content != nullptr) {
            out += reinterpret_cast<const char*>(n->content);
        }
    }
}

std::string outlineOf(xmlDocPtr doc) {
    std::string out;
    // Starts from the document node, so the root element itself is part of the outline.
    outline(reinterpret_cast<xmlNodePtr>(doc), out);
    return out;
}

// A null parent gives an empty vector, so a missing Content Sequence from contentSequence passes
// through as "no items".
std::vector<xmlNodePtr> elementChildren(xmlNodePtr parent) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr n = parent != nullptr ? parent->children : nullptr; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            out.push_back(n);
        }
    }
    return out;
}

// Element names end in the eight hex digits of the tag, so the first root child ending in 0040A730
// is taken; names shorter than eight characters are skipped, and null is returned if none match.
xmlNodePtr contentSequence(xmlDocPtr doc) {
    for (xmlNodePtr n : elementChildren(xmlDocGetRootElement(doc))) {
        const std::string name = reinterpret_cast<const char*>(n->name);
        if (name.size() >= 8 && name.substr(name.size() - 8) == "0040A730") {
            return n;
        }
    }
    return nullptr;
}

// Takes the last eight characters of the element name as the tag, so the name must be at least
// eight characters long.
std::string tagOf(xmlNodePtr n) {
    const std::string name = reinterpret_cast<const char*>(n->name);
    return name.substr(name.size() - 8);
}

// The item's relationship type, spaces trimmed and runs made one.
std::string relationshipOf(xmlNodePtr item) {
    // Only the first child of the 0040A010 element is read. A run of spaces becomes one space only
    // before a later non-space, so " CONTAINS " gives "CONTAINS". p[-1] is read only once out is
    // non-empty, so p is never at the start of the text.
    for (xmlNodePtr n : elementChildren(item)) {
        if (tagOf(n) == "0040A010" && n->children != nullptr) {
            std::string out;
            for (const char* p = reinterpret_cast<const char*>(n->children->content); *p; ++p) {
                if (*p != ' ') {
                    if (!out.empty() && p[-1] == ' ') {
                        out += ' ';
                    }
                    out += *p;
                }
            }
            return out;
        }
    }
    return {};
}

// A report by hand: content items of several relationships, nesting, an empty item, an empty
// sequence, a tag the dictionary does not know, and attributes after the Content Sequence.
std::vector<Spec> handMadeReport() {
    // A coded entry as a code value and its meaning, used both as a concept name and as a
    // modifier.
    const auto code = [](const char* value, const char* meaning) {
        return std::vector<Spec>{val(0x00080100, "SH", value), val(0x00080104, "LO", meaning)};
    };
    const auto item = [&](const char* rel, const char* vt, std::vector<Spec> more) {
        // Every item opens with its relationship, its value type and its concept name, and the
        // extra elements follow these.
        std::vector<Spec> specs = {val(0x0040A010, "CS", rel), val(0x0040A040, "CS", vt),
                                   seq(0x0040A043, {code("C1", "Name")})};
        specs.insert(specs.end(), more.begin(), more.end());
        return specs;
    };
    // The trailing and leading spaces in "CONTAINER ", "HAS OBS CONTEXT " and " CONTAINS ", the {}
    // entries giving empty items, and the "a<b" text holding '<' give the builder trimming,
    // empty-item and escaping cases to match against the converter.
    return {
        val(0x00080060, "CS", "SR"),
        val(0x0040A040, "CS", "CONTAINER "),
        seq(0x0040A730,
            {item("HAS OBS CONTEXT ", "TEXT", {val(0x0040A160, "UT", "observer")}),
             item(
                 "CONTAINS", "CONTAINER ",
                 {seq(0x0040A730, {item("CONTAINS", "TEXT", {val(0x0040A160, "UT", "a<b")}), {}})}),
             item("HAS CONCEPT MOD ", "CODE", {seq(0x0040A168, {code("M", "Mod")})}),
             item(" CONTAINS ", "NUM", {seq(0x0040A300, {}), val(0x00991010, "LO", "private")}),
             {}}),
        val(0x0040A491, "CS", "COMPLETE"),
    };
}

// Case of the parameterized suite: HandMade or one corpus file.
struct Case {
    std::string name;
    fs::path file;  // empty: the hand-made report
};

// Makes gtest show the case name in test output instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ReportBuilderTest : public ::testing::TestWithParam<Case> {
protected:
    // Each test gets its own list. The hand-made report is built and owned here, while a corpus
    // file is read by the toolkit, and the test is skipped if it cannot be read. The bundled
    // dictionary is turned on because corpus files use tags beyond the fixed test table.
    void SetUp() override {
        registerTestDictionary();
        useBundledDictionary(true);
        if (GetParam().file.empty()) {
            owned_ = std::make_unique<ListHandle>(build(handMadeReport()));
            // list_ is a copy of the handle that owned_ keeps, so it must not be destroyed
            // separately.
            list_ = *owned_->get();
        } else if (DCM_ReadFile(GetParam().file.c_str(), &list_) != 0) {
            GTEST_SKIP() << "the toolkit does not read " << GetParam().file;
        }
    }
    void TearDown() override {
        // Only a list read from a file is destroyed here; the hand-made one goes with owned_
        // through ListHandle's destructor.
        if (!owned_ && list_.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
        }
        useBundledDictionary(false);
        removeTempFiles();
    }

    std::unique_ptr<ListHandle> owned_;
    DCMHandle list_{DCM_KIND_NONE, nullptr};
};

TEST_P(ReportBuilderTest, WholeAndPartsWriteTheConvertersFile) {
    const std::string reference = fileOf(&list_);
    // Records each element's tag and object address, so the later check catches a builder that
    // reorders, drops or replaces elements.
    const std::vector<std::string> before = snapshot(&list_);
    {
        ReportBuilder builder(&list_, BuildOptions{});
        ASSERT_TRUE(builder.ok()) << builder.messages();
        const XmlDocPtr whole = builder.whole();
        ASSERT_TRUE(whole);
        EXPECT_TRUE(written(whole.get()) == reference);
        // Runs of one item, of three, and of more items than these reports hold, which puts
        // everything in a single part.
        for (const std::size_t run : {std::size_t{1}, std::size_t{3}, std::size_t{100000}}) {
            SCOPED_TRACE(::testing::Message() << "runs of " << run);
            EXPECT_TRUE(writtenInParts(builder, run) == reference);
        }
    }
    EXPECT_EQ(snapshot(&list_), before);
}

TEST_P(ReportBuilderTest, WithoutIndentationOnlyBlankTextIsMissing) {
    std::string expected;
    {
        // The indented outline is the expected one, since blank text nodes are left out of every
        // outline.
        ReportBuilder indented(&list_, BuildOptions{});
        expected = outlineOf(indented.whole().get());
    }
    ReportBuilder bare(&list_, BuildOptions{2, false, std::nullopt});
    const XmlDocPtr doc = bare.whole();
    EXPECT_EQ(outlineOf(doc.get()), expected);
    // Walks the whole tree with an explicit stack. No blank text may sit under an element that
    // holds elements or under an Item, while a blank text that is a value element's only child is
    // allowed.
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc.get())};
    while (!pending.empty()) {
        xmlNodePtr n = pending.back();
        pending.pop_back();
        // A blank value is a value's only child; indentation sits between elements.
        const bool holdsElements =
            !elementChildren(n).empty() || xmlStrEqual(n->name, BAD_CAST "Item");
        for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
            EXPECT_FALSE(holdsElements && blankText(c)) << "indentation left under " << n->name;
            pending.push_back(c);
        }
    }
}

TEST_P(ReportBuilderTest, FrameKeepsTheItemsAskedForWholeAndTheOthersHollow) {
    ReportBuilder builder(&list_, BuildOptions{});
    const XmlDocPtr whole = builder.whole();
    std::vector<std::string> asked;
    // Records every relationship the frame asks about, and keeps whole only HAS OBS CONTEXT items.
    const XmlDocPtr frame = builder.frame([&](std::string_view relationship) {
        asked.emplace_back(relationship);
        return relationship == "HAS OBS CONTEXT";
    });
    const auto wholeItems = elementChildren(contentSequence(whole.get()));
    const auto frameItems = elementChildren(contentSequence(frame.get()));
    // Hollow items are kept, not dropped, so the frame and the whole report have the same count
    // and positions match.
    ASSERT_EQ(frameItems.size(), wholeItems.size());
    EXPECT_EQ(builder.contentItemCount(), wholeItems.size());
    for (std::size_t i = 0; i < frameItems.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "item " << i + 1);
        std::string full;
        outline(wholeItems[i], full);
        std::string kept;
        outline(frameItems[i], kept);
        // The whole report's relationship, normalized by relationshipOf, chooses the rule. Kept
        // items must outline the same, and hollow ones may hold only relationship, value type and
        // concept name.
        if (relationshipOf(wholeItems[i]) == "HAS OBS CONTEXT") {
            EXPECT_EQ(kept, full);
            continue;
        }
        for (xmlNodePtr n : elementChildren(frameItems[i])) {
            const std::string tag = tagOf(n);
            EXPECT_TRUE(tag == "0040A010" || tag == "0040A040" || tag == "0040A043") << tag;
        }
    }
    // Relationships reach the decision as normalize-space gives them.
    for (const std::string& r : asked) {
        // An empty relationship is accepted, since an item may have none.
        EXPECT_TRUE(r.empty() || (r.front() != ' ' && r.back() != ' ')) << "[" << r << "]";
    }
    // The root's own attributes are all there, after the Content Sequence too.
    std::string frameRoot;
    std::string wholeRoot;
    for (xmlNodePtr n : elementChildren(xmlDocGetRootElement(frame.get()))) {
        frameRoot += tagOf(n);
        frameRoot += ' ';
    }
    for (xmlNodePtr n : elementChildren(xmlDocGetRootElement(whole.get()))) {
        wholeRoot += tagOf(n);
        wholeRoot += ' ';
    }
    EXPECT_EQ(frameRoot, wholeRoot);
}

TEST_P(ReportBuilderTest, ContentItemRunsAreClippedToTheItemsThatExist) {
    ReportBuilder builder(&list_, BuildOptions{});
    const std::size_t count = builder.contentItemCount();
    // With count items, asking for 5 from the last gives exactly one; for example, count 4 starts
    // at 3 and clips to index 3 alone. With no items, the run starts at 0 and gives none.
    const XmlDocPtr tail = builder.contentItems(count > 0 ? count - 1 : 0, 5);
    EXPECT_EQ(elementChildren(contentSequence(tail.get())).size(), count > 0 ? 1U : 0U);
    // A run that starts past the end gives a document with no items, whether it has an empty
    // Content Sequence or none.
    const XmlDocPtr past = builder.contentItems(count + 3, 2);
    EXPECT_TRUE(elementChildren(contentSequence(past.get())).empty());
}

// HandMade comes first, then every .dcm file in the shared corpus/sr folder, sorted by name. A
// missing folder sets ec and leaves only HandMade. Characters other than letters and digits become
// '_', so stems that differ only in such characters would give the same test name.
std::vector<Case> cases() {
    std::vector<Case> out{{"HandMade", {}}};
    const fs::path corpus = fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus, ec)) {
        if (e.path().extension() == ".dcm") {
            std::string name;
            for (const char c : e.path().stem().string()) {
                name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
            }
            out.push_back({name, e.path()});
        }
    }
    std::sort(out.begin() + 1, out.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    return out;
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportBuilderTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

// A builder over something that is not a list builds nothing and says so.
TEST(ReportBuilder, RefusesAHandleThatIsNoList) {
    // A handle of kind none with no object, which the builder must reject.
    DCMHandle none{DCM_KIND_NONE, nullptr};
    ReportBuilder builder(&none, BuildOptions{});
    EXPECT_FALSE(builder.ok());
    EXPECT_FALSE(builder.messages().empty());
    EXPECT_EQ(builder.whole(), nullptr);
    EXPECT_EQ(builder.contentItems(0, 1), nullptr);
}

}  // namespace
}  // namespace xmlconv::testing
