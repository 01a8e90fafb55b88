// Decoding of DICOM text values into UTF-8 by the Specific Character Set
// (0008,0005).
//
// A single defined term without "ISO 2022" decodes the whole value with that
// character set (default repertoire and ISO_IR 100 as Latin-1, ISO_IR 192 as
// UTF-8, the others through iconv). With code extensions the value is split
// at its escape sequences and each run is decoded with the code element it
// selects; the state goes back to the first term's at control characters,
// at "\" between values and at "^" and "=" in person names. Bytes that do
// not decode become U+FFFD, and so do characters outside the decoder's
// repertoire (see unicode.h).
//
// Shared by the converters: the XML report and the machine-readable outputs
// read the same bytes the same way.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dicomtext/unicode.h"

#include <iconv.h>

namespace dicomtext {

// Where in a value the character-set state goes back to the initial one.
enum class TextKind {
    Unsplit,      // LT, ST, UT: only at control characters
    MultiValued,  // also at "\"
    PersonName,   // also at "\", "^" and "="
};

// The character set one data set (or item) declares.
class Charset {
public:
    enum class G0 { Ascii, Jis0208, Jis0212 };
    enum class G1 { None, Iconv, Katakana };

    // The default repertoire (no Specific Character Set).
    Charset() = default;
    // From the raw value of (0008,0005), e.g. "\ISO 2022 IR 87".
    [[nodiscard]] static Charset fromValue(std::string_view value);

    // Whole-value decoding for a single non-extended term: the iconv name, or
    // "" for Latin-1 and "UTF-8" for UTF-8.
    [[nodiscard]] bool extended() const noexcept { return extended_; }
    [[nodiscard]] const std::string& wholeValueCode() const noexcept { return whole_; }
    [[nodiscard]] G1 initialG1() const noexcept { return g1_; }
    [[nodiscard]] const std::string& initialG1Code() const noexcept { return g1Code_; }

private:
    bool extended_ = false;
    std::string whole_;  // "" = Latin-1
    G1 g1_ = G1::None;
    std::string g1Code_;
};

// Converts text values; keeps the iconv descriptors it opens for the
// length of one conversion.
class TextDecoder {
public:
    explicit TextDecoder(Repertoire repertoire) : repertoire_(repertoire) {}
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the UTF-8 of value (already cut at its first NUL) to out.
    void decode(const Charset& cs, std::string_view value, TextKind kind, std::string& out);

    // Appends bytes converted with iconv from code to UTF-8; bytes that do
    // not convert become U+FFFD. An unknown code falls back to Latin-1.
    void convert(const std::string& code, std::string_view bytes, std::string& out);

private:
    void decodeExtended(const Charset& cs, std::string_view value, TextKind kind, std::string& out);
    iconv_t open(const std::string& code);

    Repertoire repertoire_;
    std::map<std::string, iconv_t> open_;
    std::string scratch_;
};

}  // namespace dicomtext
