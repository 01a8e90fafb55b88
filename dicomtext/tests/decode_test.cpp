// Text values in any Specific Character Set to UTF-8, for XML and for the
// outputs that carry every character.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dicomtext/charset.h"
#include "dicomtext/unicode.h"

namespace dicomtext {
namespace {

struct DecodeCase {
    const char* label;
    const char* charset;  // value of (0008,0005)
    TextKind kind;
    Repertoire repertoire;
    std::string bytes;
    std::string utf8;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) {
    return os << c.label;
}

const DecodeCase kDecodeCases[] = {
    {"DefaultIsLatin1", "", TextKind::MultiValued, Repertoire::Xml, "Caf\xE9", "Caf\xC3\xA9"},
    {"Latin1", "ISO_IR 100", TextKind::PersonName, Repertoire::Xml, "Buc^J\xE9r\xF4me",
     "Buc^J\xC3\xA9r\xC3\xB4me"},
    {"Utf8", "ISO_IR 192", TextKind::PersonName, Repertoire::Xml,
     "Wang^XiaoDong=\xE7\x8E\x8B^\xE5\xB0\x8F\xE6\x9D\xB1",
     "Wang^XiaoDong=\xE7\x8E\x8B^\xE5\xB0\x8F\xE6\x9D\xB1"},
    {"Utf8Invalid", "ISO_IR 192", TextKind::Unsplit, Repertoire::Xml, "a\xE2\x82z\xF8",
     "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
    {"Greek", "ISO_IR 126", TextKind::PersonName, Repertoire::Xml,
     "\xC4\xE9\xEF\xED\xF5\xF3\xE9\xEF\xF2",
     "\xCE\x94\xCE\xB9\xCE\xBF\xCE\xBD\xCF\x85\xCF\x83\xCE\xB9\xCE\xBF\xCF\x82"},
    {"Cyrillic", "ISO_IR 144", TextKind::PersonName, Repertoire::Xml,
     "\xBB\xEE\xDA\xE1\xDC\xD0\xDD", "\xD0\x9B\xD1\x8E\xD0\xBA\xD1\x81\xD0\xBC\xD0\xB0\xD0\xBD"},
    {"Gb18030", "GB18030", TextKind::PersonName, Repertoire::Xml,
     "Wang^XiaoDong=\xCD\xF5^\xD0\xA1\xB6\xAB",
     "Wang^XiaoDong=\xE7\x8E\x8B^\xE5\xB0\x8F\xE4\xB8\x9C"},
    // Japanese person name: ASCII, then kanji and kana groups with escapes
    // (the PS3.5 example, H.3.1).
    {"Iso2022Jis", "\\ISO 2022 IR 87", TextKind::PersonName, Repertoire::Xml,
     "Yamada^Tarou=\x1B$B;3ED\x1B(B^\x1B$BB@O:\x1B(B=\x1B$B$d$^$@\x1B(B^\x1B$B$?$m$&\x1B(B",
     "Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E="
     "\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0^\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"},
    // The state returns to the first term at "^": the second component has
    // no escape of its own and reads as ASCII.
    {"Iso2022ResetAtCaret", "\\ISO 2022 IR 87", TextKind::PersonName, Repertoire::Xml,
     "\x1B$B;3\x1B(B^AB", "\xE5\xB1\xB1^AB"},
    {"Katakana", "ISO 2022 IR 13\\ISO 2022 IR 87", TextKind::PersonName, Repertoire::Xml,
     "\xD4\xCF\xC0\xDE^\xC0\xDB\xB3",
     "\xEF\xBE\x94\xEF\xBE\x8F\xEF\xBE\x80\xEF\xBE\x9E^"
     "\xEF\xBE\x80\xEF\xBE\x9B\xEF\xBD\xB3"},
    // Korean: the PS3.5 example, H.3.2.
    {"Iso2022Korean", "\\ISO 2022 IR 149", TextKind::PersonName, Repertoire::Xml,
     "Hong^Gildong=\x1B$)C\xFB\xF3^\x1B$)C\xD1\xCE\xD4\xD7",
     "Hong^Gildong=\xE6\xB4\xAA^\xE5\x90\x89\xE6\xB4\x9E"},
    {"Iso2022Gb2312", "\\ISO 2022 IR 58", TextKind::PersonName, Repertoire::Xml,
     "Zhang^XiaoDong=\x1B$)A\xD5\xC5^\x1B$)A\xD0\xA1\xB6\xAB",
     "Zhang^XiaoDong=\xE5\xBC\xA0^\xE5\xB0\x8F\xE4\xB8\x9C"},
    {"Iso2022SwitchesG1", "ISO 2022 IR 100\\ISO 2022 IR 126", TextKind::Unsplit, Repertoire::Xml,
     "\xE9 \x1B-F\xE1\x1B-A\xE9", "\xC3\xA9 \xCE\xB1\xC3\xA9"},
    {"UnknownEscapeIsReplaced", "\\ISO 2022 IR 87", TextKind::Unsplit, Repertoire::Xml, "a\x1B%Gb",
     "a\xEF\xBF\xBD%Gb"},
    // DEL is a character XML 1.0 allows.
    {"ControlCharactersReplaced", "ISO_IR 100", TextKind::Unsplit, Repertoire::Xml,
     "a\x01\tb\x7F\r\n", "a\xEF\xBF\xBD\tb\x7F\r\n"},
    {"UnknownTermFallsBackToLatin1", "ISO_IR 999", TextKind::Unsplit, Repertoire::Xml, "\xE9",
     "\xC3\xA9"},
    // Outside XML (JSON, CSV) every scalar value stays: control characters,
    // U+FFFE, and controls inside a code-extension value.
    {"AnyKeepsControlCharacters", "ISO_IR 100", TextKind::Unsplit, Repertoire::Any,
     "a\x01\tb\x7F\r\n\xE9", "a\x01\tb\x7F\r\n\xC3\xA9"},
    {"AnyKeepsNoncharacters", "ISO_IR 192", TextKind::Unsplit, Repertoire::Any, "\xEF\xBF\xBEx",
     "\xEF\xBF\xBEx"},
    {"XmlReplacesNoncharacters", "ISO_IR 192", TextKind::Unsplit, Repertoire::Xml, "\xEF\xBF\xBEx",
     "\xEF\xBF\xBDx"},
    {"AnyStillReplacesBrokenUtf8", "ISO_IR 192", TextKind::Unsplit, Repertoire::Any,
     "a\xE2\x82z\xED\xA0\x80", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
    {"AnyIso2022Control", "\\ISO 2022 IR 87", TextKind::Unsplit, Repertoire::Any,
     "\x1B$B;3\x1B(B\x02x", "\xE5\xB1\xB1\x02x"},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesUtf8) {
    const DecodeCase& c = GetParam();
    TextDecoder decoder(c.repertoire);
    std::string out;
    decoder.decode(Charset::fromValue(c.charset), c.bytes, c.kind, out);
    EXPECT_EQ(out, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Charsets, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& p) {
                             return std::string(p.param.label);
                         });

}  // namespace
}  // namespace dicomtext
