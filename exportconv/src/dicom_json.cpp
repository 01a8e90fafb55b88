/*
 * Writes a DICOM data set as DICOM JSON Model text into a byte sink. JsonWriter::dataSet writes
 * one object per data set and calls element for each member. element writes the key and "vr", then
 * the sequence items (back through dataSet), a binary value, or text and numbers chosen by the
 * VR's JsonForm. Text is decoded with the Specific Character Set of the nearest data set that
 * declares one. Small values are built in text_ and handed on by emit and spill. Binary values
 * stream through Base64Sink or go to the bulk data store.
 */
#include "exportconv/dicom_json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "base64.h"
#include "dicomtext/charset.h"
#include "dicomtext/unicode.h"
#include "json_text.h"
#include "json_vr.h"
#include "text_out.h"
#include "vr_facts.h"

namespace exportconv {

namespace {

using dicomtext::Charset;
using dicomtext::Repertoire;

constexpr uint32_t kSpecificCharacterSet = 0x00080005;
constexpr uint16_t kMetaGroup = 0x0002;
constexpr uint16_t kItemGroup = 0xFFFE;
// Chunk starts stay on unit boundaries, so writeLittleEndian can swap each chunk on its own and no
// unit straddles two chunks.
constexpr std::size_t kChunk = std::size_t{48} * 1024;  // a multiple of 3 and of every swap unit

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isPad(char c) {
    return c == ' ' || c == '\0';
}

// Strips trailing spaces and NULs, and leading ones only when leadingToo is set; an all-pad value
// becomes empty.
std::string_view trimmed(std::string_view s, bool leadingToo) {
    while (!s.empty() && isPad(s.back())) {
        s.remove_suffix(1);
    }
    while (leadingToo && !s.empty() && isPad(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

// Calls part(piece) for each piece of s between separators.
template <typename Part>
void splitEach(std::string_view s, char separator, Part&& part) {
    // Two separators in a row, or one at either end, yield empty pieces; an empty s still gives
    // one empty piece.
    for (;;) {
        const std::size_t at = s.find(separator);
        part(s.substr(0, at));
        if (at == std::string_view::npos) {
            return;
        }
        s.remove_prefix(at + 1);
    }
}

// Encodes what it is given as base64 into the output text.
class Base64Sink final : public ByteSink {
public:
    explicit Base64Sink(TextOut& out) : out_(out) {}
    // text_ is cleared on each call, so only the letters for whole three-byte groups are passed
    // on; up to two bytes wait in the encoder until finish.
    [[nodiscard]] bool write(std::string_view bytes) override {
        text_.clear();
        encoder_.add({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, text_);
        out_.put(text_);
        return !out_.failed();
    }
    void finish() {
        text_.clear();
        encoder_.finish(text_);
        out_.put(text_);
    }

private:
    TextOut& out_;
    Base64Encoder encoder_;
    std::string text_;
};

// The bytes of a binary value, little endian, in chunks.
bool writeLittleEndian(const dcm::ElementView& e, ByteSink& sink) {
    const std::span<const uint8_t> bytes = e.bytes();
    // A big-endian value is turned around one unit at a time; little-endian data, or a unit of 0
    // or 1, goes out in chunks as it is.
    const uint8_t unit = e.bigEndian() ? swapUnit(e.vr()) : 1;
    if (unit <= 1) {
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            if (!sink.write(asText(bytes.subspan(at, std::min(kChunk, bytes.size() - at))))) {
                return false;
            }
        }
        return true;
    }
    std::vector<uint8_t> swapped(kChunk);
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        for (std::size_t i = 0; i < n; ++i) {
            // A last unit cut short (an odd length) keeps its bytes as they are.
            const std::size_t unitStart = i - i % unit;
            const bool whole = at + unitStart + unit <= bytes.size();
            // The byte at offset k of a unit comes from offset unit-1-k, so with a unit of 4 the
            // bytes 11 22 33 44 go out as 44 33 22 11.
            swapped[i] = whole ? bytes[at + unitStart + (unit - 1 - i % unit)] : bytes[at + i];
        }
        if (!sink.write(asText(std::span<const uint8_t>(swapped.data(), n)))) {
            return false;
        }
    }
    return true;
}

// Encapsulated pixel data as a reader holds it: every fragment as an item.
bool writeEncapsulated(const dcm::ElementView& e, ByteSink& sink) {
    for (std::size_t i = 0; i < e.fragmentCount(); ++i) {
        const std::span<const uint8_t> fragment = e.fragment(i);
        const auto length = static_cast<uint32_t>(fragment.size());
        // An eight-byte item header: a fixed four-byte tag, then the fragment length as 32-bit
        // little endian, so a length of 300 is written as 2C 01 00 00.
        const std::array<char, 8> header{'\xFE',
                                         '\xFF',
                                         '\x00',
                                         '\xE0',
                                         static_cast<char>(length & 0xFF),
                                         static_cast<char>((length >> 8) & 0xFF),
                                         static_cast<char>((length >> 16) & 0xFF),
                                         static_cast<char>(length >> 24)};
        if (!sink.write({header.data(), header.size()})) {
            return false;
        }
        for (std::size_t at = 0; at < fragment.size(); at += kChunk) {
            const auto piece = fragment.subspan(at, std::min(kChunk, fragment.size() - at));
            if (!sink.write(asText(piece))) {
                return false;
            }
        }
    }
    return true;
}

// Must match what writeEncapsulated produces, headers included: fragments of 100 and 3 bytes give
// 8+100 + 8+3 = 119.
std::size_t encapsulatedSize(const dcm::ElementView& e) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < e.fragmentCount(); ++i) {
        size += 8 + e.fragment(i).size();
    }
    return size;
}

class JsonWriter {
public:
    JsonWriter(ByteSink& sink, const JsonOptions& options) : out_(sink), options_(options) {}

    // The walk starts with an empty Charset; a recorded error takes precedence over a failed
    // flush.
    bool write(const dcm::DataSetView& data, std::string& error) {
        dataSet(data, Charset(), true);
        out_.put('\n');
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        if (!out_.flush()) {
            error = "cannot write the JSON output";
            return false;
        }
        return true;
    }

private:
    using Producer = std::function<bool(ByteSink&)>;

    void dataSet(const dcm::DataSetView& data, const Charset& inherited, bool topLevel) {
        // A data set's own Specific Character Set applies to it and to its items; otherwise the
        // parent's carries down.
        const dcm::ElementView* declared = data.find(kSpecificCharacterSet);
        const Charset charset =
            declared != nullptr ? Charset::fromValue(asText(declared->bytes())) : inherited;
        out_.put('{');
        bool first = true;
        bool any = false;
        uint32_t last = 0;
        for (const dcm::ElementView& e : data) {
            // Leaves out the file meta group at the top level, every element of group FFFE, and an
            // element whose tag repeats the one just written; any keeps a first tag of 0 from
            // counting as a repeat.
            if ((topLevel && e.group() == kMetaGroup) || e.group() == kItemGroup ||
                (any && e.tag() == last)) {
                continue;
            }
            any = true;
            last = e.tag();
            if (!first) {
                out_.put(',');
            }
            first = false;
            element(e, charset);
            // The object is left open here; once error_ is set, write returns it instead of
            // success.
            if (!error_.empty() || out_.failed()) {
                return;
            }
        }
        out_.put('}');
    }

    void key(uint32_t tag) {
        std::array<char, 16> text{};
        // Tag 0x00100010 gives "00100010": eleven characters plus the terminator, within the 16.
        std::snprintf(text.data(), text.size(), "\"%08X\":", tag);
        out_.put(text.data());
    }

    void vr(std::string_view name) {
        out_.put("{\"vr\":\"");
        out_.put(name);
        out_.put('"');
    }

    void element(const dcm::ElementView& e, const Charset& charset) {
        key(e.tag());
        if (e.isEncapsulated()) {
            vr("OB");
            // Encapsulated data goes to the bulk store whenever there is one, and is sized with
            // its item headers.
            binary(e.tag(), encapsulatedSize(e), true,
                   [&e](ByteSink& sink) { return writeEncapsulated(e, sink); });
        } else if (e.isSequence()) {
            vr("SQ");
            items(e, charset);
        } else {
            // An SQ that holds bytes instead of items (implicit data that did not
            // parse as items) is bytes of unknown encoding; one without either is an
            // empty sequence.
            const bool bytesInSequence =
                jsonVR(e.vr()).form == JsonForm::Sequence && e.length() > 0;
            // VRCode 0 has no row of its own, so jsonVR gives the UN row.
            const JsonVR& row = jsonVR(bytesInSequence ? VRCode{0} : e.vr());
            vr(row.name);
            value(e, row, charset);
        }
        out_.put('}');
    }

    void items(const dcm::ElementView& e, const Charset& charset) {
        // With no items the object holds only its "vr", with no "Value".
        if (e.itemCount() == 0) {
            return;
        }
        out_.put(",\"Value\":[");
        for (std::size_t i = 0; i < e.itemCount(); ++i) {
            if (i > 0) {
                out_.put(',');
            }
            const std::optional<dcm::DataSetView> item = e.item(i);
            if (item) {
                dataSet(*item, charset, false);
            } else {
                // An item that cannot be read still takes its place as an empty object, so later
                // items keep their indices.
                out_.put("{}");
            }
        }
        out_.put(']');
    }

    void value(const dcm::ElementView& e, const JsonVR& row, const Charset& charset) {
        // An empty value writes only the "vr" member, e.g. {"vr":"PN"}.
        if (e.length() == 0) {
            return;
        }
        switch (row.form) {
            case JsonForm::Binary:
            case JsonForm::Sequence:  // not reached: such an element is written as UN
                binary(e.tag(), e.length(), false,
                       [&e](ByteSink& sink) { return writeLittleEndian(e, sink); });
                return;
            case JsonForm::Float:
            case JsonForm::BinaryInteger:
            case JsonForm::Tag:
                binaryNumbers(e, row);
                return;
            case JsonForm::Strings:
            case JsonForm::Text:
            case JsonForm::PersonName:
            case JsonForm::Decimal:
            case JsonForm::Integer:
                texts(e, row, charset);
                return;
        }
    }

    void binaryNumbers(const dcm::ElementView& e, const JsonVR& row) {
        const std::size_t count = e.valueCount();
        if (count == 0) {
            // A VR the toolkit reads no numbers from: the bytes are kept instead.
            binary(e.tag(), e.length(), false,
                   [&e](ByteSink& sink) { return writeLittleEndian(e, sink); });
            return;
        }
        text_.assign(",\"Value\":[");
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                text_ += ',';
            }
            if (row.form == JsonForm::Float) {
                const std::optional<double> v = e.number(i);
                // A number that cannot be read becomes null; FL values print as 32-bit floats.
                v ? appendFloatNumber(text_, *v, row.singlePrecision) : void(text_ += "null");
                continue;
            }
            const std::optional<int64_t> v = e.integer(i);
            if (!v) {
                text_ += "null";
            } else if (row.form == JsonForm::Tag) {
                std::array<char, 16> tag{};
                // AT values print as eight hex digits in quotes: 0x0020000D gives "0020000D".
                std::snprintf(tag.data(), tag.size(), "\"%08X\"", static_cast<uint32_t>(*v));
                text_ += tag.data();
            } else {
                text_ += std::to_string(*v);
            }
            spill();
        }
        text_ += ']';
        emit();
    }

    void texts(const dcm::ElementView& e, const JsonVR& row, const Charset& charset) {
        // Trailing pad always goes; leading spaces go only for rows that mark them as padding.
        const std::string_view raw = trimmed(asText(e.bytes()), row.leadingSpacesPad);
        if (raw.empty()) {
            return;
        }
        decoded_.clear();
        // VRs that use the character set are decoded with the one in force; the rest go through
        // appendLatin1.
        if (usesCharacterSet(e.vr())) {
            decoder_.decode(charset, raw, textKindOf(e.vr()), decoded_);
        } else {
            dicomtext::appendLatin1(decoded_, raw, Repertoire::Any);
        }
        text_.assign(",\"Value\":[");
        // LT, ST, UT and UR have the Text form: one string, backslashes included. Every other form
        // splits at each backslash.
        if (row.form == JsonForm::Text) {
            appendJsonString(text_, decoded_);
        } else {
            bool first = true;
            splitEach(decoded_, '\\', [&](std::string_view one) {
                if (!first) {
                    text_ += ',';
                }
                first = false;
                oneText(trimmed(one, row.leadingSpacesPad), row);
                spill();
            });
        }
        text_ += ']';
        emit();
    }

    void oneText(std::string_view one, const JsonVR& row) {
        // An empty part between backslashes becomes null, so the other parts keep their positions.
        if (one.empty()) {
            text_ += "null";
            return;
        }
        switch (row.form) {
            case JsonForm::PersonName:
                personName(one);
                return;
            case JsonForm::Decimal:
                // Text that is not a valid DS is kept as a JSON string instead of being dropped,
                // e.g. "1.5x".
                if (!appendDecimalNumber(text_, one)) {
                    appendJsonString(text_, one);
                }
                return;
            case JsonForm::Integer:
                if (!appendIntegerNumber(text_, one)) {
                    appendJsonString(text_, one);
                }
                return;
            default:
                appendJsonString(text_, one);
                return;
        }
    }

    void personName(std::string_view name) {
        static constexpr std::array<std::string_view, 3> kGroups{"Alphabetic", "Ideographic",
                                                                 "Phonetic"};
        std::array<std::string_view, 3> groups{};
        std::size_t g = 0;
        std::string_view rest = name;
        // Splits at the first two "=" only, into alphabetic, ideographic and phonetic groups:
        // "A^B=C" gives "A^B" and "C", with no phonetic group.
        while (g + 1 < groups.size()) {
            const std::size_t at = rest.find('=');
            if (at == std::string_view::npos) {
                break;
            }
            groups[g++] = rest.substr(0, at);
            rest.remove_prefix(at + 1);
        }
        groups[g] = rest;  // a fourth group and beyond stay with the third
        bool any = false;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // Empty components at the end of a group, with their "^", say nothing.
            std::string_view group = trimmed(groups[i], false);
            // So "A^B^^" is written as "A^B", and a group of only "^" is left out.
            while (!group.empty() && (group.back() == '^' || group.back() == ' ')) {
                group.remove_suffix(1);
            }
            if (group.empty()) {
                continue;
            }
            text_ += any ? ",\"" : "{\"";
            text_ += kGroups[i];
            text_ += "\":";
            appendJsonString(text_, group);
            any = true;
        }
        // A name whose groups are all empty is null.
        text_ += any ? "}" : "null";
    }

    // A binary value inline, or in the store when there is one and the value is
    // long (always, for encapsulated data).
    void binary(uint32_t tag, std::size_t size, bool alwaysBulk, const Producer& produce) {
        if (size == 0) {
            return;
        }
        // The store is used only when there is one and, unless alwaysBulk is set, the size is
        // above bulkThreshold; a size equal to it stays inline.
        if (options_.bulkData != nullptr && (alwaysBulk || size > options_.bulkThreshold)) {
            std::string uri;
            std::string error;
            if (!options_.bulkData->store(tag, produce, uri, error)) {
                // A failed store leaves this member unwritten; the message comes from the store,
                // or is a default when the store gives none.
                error_ = error.empty() ? "cannot store bulk data" : error;
                return;
            }
            text_.assign(",\"BulkDataURI\":");
            appendJsonString(text_, uri);
            emit();
            return;
        }
        out_.put(",\"InlineBinary\":\"");
        Base64Sink sink(out_);
        // A failed write leaves the string unclosed; the failure stays on out_, which dataSet
        // checks after the element.
        if (!produce(sink)) {
            return;
        }
        sink.finish();
        out_.put('"');
    }

    // Hands the pending text on once it is long (a value with many parts)...
    void spill() {
        if (text_.size() >= 4096) {
            emit();
        }
    }
    // ...and at the end of every value.
    void emit() {
        out_.put(text_);
        text_.clear();
    }

    // Wraps the sink given to the constructor; every piece of JSON passes through it.
    TextOut out_;
    // Held by reference, so the options must outlive the writer.
    const JsonOptions& options_;
    dicomtext::TextDecoder decoder_{Repertoire::Any};
    std::string decoded_;
    // Scratch buffers reused across values: decoded_ holds a value's UTF-8, and text_ holds the
    // JSON waiting for emit.
    std::string text_;
    // Holds the first error message; once it is set, dataSet stops at its next check and write
    // fails.
    std::string error_;
};

}  // namespace

// Each call uses a fresh writer, so no state carries between data sets.
bool writeDicomJson(const dcm::DataSetView& data, ByteSink& out, const JsonOptions& options,
                    std::string& error) {
    JsonWriter writer(out, options);
    return writer.write(data, error);
}

}  // namespace exportconv
