// The small text forms the outputs are made of: JSON numbers and strings, base64 fed in
// pieces, and CSV cells with their formula guard.
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64.h"
#include "csv_text.h"
#include "json_text.h"

namespace exportconv {
namespace {

struct NumberCase {
    const char* text;
    const char* json;  // nullptr: not a number of that kind
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c) {
    return os << '"' << c.text << '"';
}

const NumberCase kDecimals[] = {
    {"1.50", "1.50"},
    {"+1.50", "1.50"},
    {".5", "0.5"},
    {"-.5", "-0.5"},
    {"5.", "5"},
    {"007", "7"},
    {"-0", "-0"},
    {"0.000", "0.000"},
    {"1E+05", "1e05"},
    {"-2e-3", "-2e-3"},
    {"1.5E3", "1.5e3"},
    {"", nullptr},
    {"+", nullptr},
    {".", nullptr},
    {"1.2.3", nullptr},
    {"1e", nullptr},
    {"1e+", nullptr},
    {"abc", nullptr},
    {"1,5", nullptr},
    {"NaN", nullptr},
    {"Infinity", nullptr},
    {"0x10", nullptr},
    {"10.50/ 15.00", nullptr},
    {"1 ", nullptr},
};

class DecimalTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecimalTest, KeepsEveryDigitInJsonGrammar) {
    const NumberCase& c = GetParam();
    std::string out = "x";
    const bool ok = appendDecimalNumber(out, c.text);
    EXPECT_EQ(ok, c.json != nullptr);
    EXPECT_EQ(out, c.json != nullptr ? std::string("x") + c.json : "x");
    EXPECT_EQ(isDecimalNumber(c.text), c.json != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecimalTest, ::testing::ValuesIn(kDecimals));

const NumberCase kIntegers[] = {
    {"42", "42"},     {"+007", "7"}, {"-0", "-0"},   {"-2147483648", "-2147483648"},
    {"1.0", nullptr}, {"", nullptr}, {"-", nullptr}, {"1e3", nullptr},
    {" 1", nullptr},
};

class IntegerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IntegerTest, KeepsEveryDigitInJsonGrammar) {
    const NumberCase& c = GetParam();
    std::string out;
    EXPECT_EQ(appendIntegerNumber(out, c.text), c.json != nullptr);
    EXPECT_EQ(out, c.json != nullptr ? c.json : "");
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerTest, ::testing::ValuesIn(kIntegers));

TEST(FloatNumberTest, ShortestTextThatReadsBackAndStringsForTheRest) {
    const auto text = [](double v, bool single) {
        std::string out;
        appendFloatNumber(out, v, single);
        return out;
    };
    // A 32-bit float kept in a double is written as the float it was.
    EXPECT_EQ(text(static_cast<double>(234.1f), true), "234.1");
    EXPECT_EQ(text(0.1, false), "0.1");
    EXPECT_EQ(text(1e300, false), "1e+300");
    EXPECT_EQ(text(-0.0, false), "-0");
    EXPECT_EQ(text(std::numeric_limits<double>::quiet_NaN(), false), "\"NaN\"");
    EXPECT_EQ(text(std::numeric_limits<double>::infinity(), true), "\"Infinity\"");
    EXPECT_EQ(text(-std::numeric_limits<double>::infinity(), false), "\"-Infinity\"");
}

TEST(JsonStringTest, EscapesQuotesBackslashesAndControlCharacters) {
    std::string out;
    appendJsonString(out, "a\"b\\c\n\r\t\b\f\x01\x1F\x7F \xC3\xA9");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001F\x7F \xC3\xA9\"");
    out.clear();
    appendJsonString(out, std::string("nul\0!", 5));
    EXPECT_EQ(out, "\"nul\\u0000!\"");
}

// RFC 4648's test vectors, fed in every split into two pieces.
TEST(Base64Test, GivesTheSameTextWhateverThePieces) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00\x01", 4), "//4AAQ=="},
    };
    for (const auto& [bytes, text] : vectors) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            Base64Encoder encoder;
            std::string out;
            encoder.add({data, cut}, out);
            encoder.add({data + cut, bytes.size() - cut}, out);
            encoder.finish(out);
            EXPECT_EQ(out, text) << "cut at " << cut;
        }
    }
    // One byte at a time.
    Base64Encoder encoder;
    std::string out;
    for (const char c : std::string("foobar")) {
        encoder.add({reinterpret_cast<const uint8_t*>(&c), 1}, out);
    }
    encoder.finish(out);
    EXPECT_EQ(out, "Zm9vYmFy");
}

struct CellCase {
    const char* text;
    const char* cell;
};

std::ostream& operator<<(std::ostream& os, const CellCase& c) {
    return os << '"' << c.text << '"';
}

const CellCase kCells[] = {
    {"", ""},
    {"plain", "plain"},
    {"-2.5", "-2.5"},  // numbers stay numbers
    {"+3", "+3"},
    {"-1e-3", "-1e-3"},
    {"1-2", "1-2"},     // only the first character counts
    {"=1+1", "'=1+1"},  // formulas are guarded
    {"+1+1", "'+1+1"},
    {"-x", "'-x"},
    {"- 2", "'- 2"},
    {"@SUM(A1)", "'@SUM(A1)"},
    {"\tx", "'\tx"},
    {"\rx", "\"'\rx\""},
    {"a,b", "\"a,b\""},  // RFC 4180 quoting
    {"say \"hi\"", "\"say \"\"hi\"\"\""},
    {"line\r\nbreak", "\"line\r\nbreak\""},
    {"=HYPERLINK(\"u\",\"t\")", "\"'=HYPERLINK(\"\"u\"\",\"\"t\"\")\""},
    {"Gr\xC3\xB6\xC3\x9F"
     "e",
     "Gr\xC3\xB6\xC3\x9F"
     "e"},
};

class CsvCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCellTest, GuardsFormulasAndQuotes) {
    std::string out;
    appendCsvCell(out, GetParam().text);
    EXPECT_EQ(out, GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Cells, CsvCellTest, ::testing::ValuesIn(kCells));

TEST(CsvRowTest, CommasBetweenCellsAndCrlfAfter) {
    std::string out;
    const std::string_view cells[] = {"a", "", "b,c", "-1"};
    appendCsvRow(out, cells);
    EXPECT_EQ(out, "a,,\"b,c\",-1\r\n");
}

}  // namespace
}  // namespace exportconv
