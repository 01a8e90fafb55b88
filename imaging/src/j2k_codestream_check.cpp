/*
 * Walks a JPEG 2000 codestream's marker segments with a single cursor, m_pos, and rejects any
 * header whose lengths, counts or indices disagree with each other, without decoding any
 * coefficients. Checker::run reads the main header first: SOC, then SIZ, which fixes the component
 * and tile counts that every later check uses, then segments up to the first SOT. Coding and
 * quantization segments are collected into Scope records, the main header's kept in m_main and
 * each tile-part's built afresh, and consistent() resolves them per component. The tile-part walk
 * then jumps from SOT to SOT by each tile-part's declared length, reading only its header.
 */
#include "j2k_codestream_check.h"

#include <array>
#include <bit>
#include <optional>
#include <set>
#include <vector>

namespace tarvex::imaging {

namespace {

// Marker codes, compared with big-endian 16-bit reads from the stream.
constexpr uint16_t kSoc = 0xFF4F;
constexpr uint16_t kCap = 0xFF50;
constexpr uint16_t kSiz = 0xFF51;
constexpr uint16_t kCod = 0xFF52;
constexpr uint16_t kCoc = 0xFF53;
constexpr uint16_t kTlm = 0xFF55;
constexpr uint16_t kPlm = 0xFF57;
constexpr uint16_t kPlt = 0xFF58;
constexpr uint16_t kCpf = 0xFF59;
constexpr uint16_t kQcd = 0xFF5C;
constexpr uint16_t kQcc = 0xFF5D;
constexpr uint16_t kCrg = 0xFF63;
constexpr uint16_t kCom = 0xFF64;
constexpr uint16_t kSot = 0xFF90;
constexpr uint16_t kSod = 0xFF93;
constexpr uint16_t kEoc = 0xFFD9;

// Upper bound on the decomposition levels a COD or COC may give; it also caps listed quantization
// at 3 * 32 + 1 = 97 subbands.
constexpr unsigned kMaxLevels = 32;
// A DICOM frame has 1, 3 or (retired) 4 samples per pixel; more is never an image we show,
// and the per-component checks below stay small.
constexpr unsigned kMaxComponents = 4;
constexpr uint64_t kMaxTiles = 65535;  // a tile index is 16 bits

// Formats a marker for error messages. Only the low byte is converted, since marker() accepts only
// codes of 0xFF00 and above. Example: 0xFF5C gives "FF5C".
std::string hex(uint16_t marker) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "FF00";
    text[2] = kDigits[(marker >> 4) & 0xF];
    text[3] = kDigits[marker & 0xF];
    return text;
}

// Big-endian read, the byte order of JPEG 2000 header fields; bytes 0x00 0x2F give 47. The caller
// must keep at + 1 inside bytes.
uint16_t u16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Two big-endian halves joined, so bytes 00 00 01 00 give 256.
uint32_t u32(std::span<const uint8_t> bytes, std::size_t at) {
    return uint32_t{u16(bytes, at)} << 16 | u16(bytes, at + 2);
}

// What one scope (the main header, or one tile's headers) says about decomposition
// levels and quantization, overall and for single components.
struct Coding {
    // A component with L levels needs quantization for 3 * L + 1 subbands.
    unsigned levels = 0;
    bool reversible = true;  // the 5-3 wavelet, whose coefficients are not quantized
};

struct Quantization {
    // Number of subband entries listed; stays 0 for the derived form.
    unsigned subbands = 0;
    bool quantized = false;  // a step size per subband, or one derived for all
    bool derived = false;    // one value for every subband, whatever the levels
};

// Each field stays empty until a segment sets it, so resolution can tell an absent segment from
// one with zero values; the arrays are indexed by component.
struct Scope {
    std::optional<Coding> coding;
    std::optional<Quantization> quantization;
    std::array<std::optional<Coding>, kMaxComponents> componentCoding{};
    std::array<std::optional<Quantization>, kMaxComponents> componentQuantization{};
};

class Checker {
public:
    explicit Checker(std::span<const uint8_t> data) : m_data(data) {}

    // The order matters: tileParts relies on the cursor the main header leaves just past the first
    // SOT, and on m_components, m_tiles and m_main set while reading it.
    bool run(std::string& error) {
        if (!mainHeader(error)) {
            return false;
        }
        return tileParts(error);
    }

private:
    struct Segment {
        uint16_t marker = 0;
        std::span<const uint8_t> body;  // after the length field
    };

    // Stores the message and returns false, so every check can end with return fail(...).
    bool fail(std::string& error, std::string text) {
        error = std::move(text);
        return false;
    }

    // Reads two bytes at m_pos as a marker and advances past them; a value below 0xFF00 means the
    // cursor is not on a marker.
    bool marker(uint16_t& out, std::string& error) {
        if (m_pos + 2 > m_data.size()) {
            return fail(error, "the codestream ends inside its headers");
        }
        out = u16(m_data, m_pos);
        m_pos += 2;
        if (out < 0xFF00) {
            return fail(error, "a header holds bytes that are not a marker");
        }
        return true;
    }

    // Expects m_pos at a segment's length field, which counts itself but not the marker. Example:
    // length 10 gives an 8-byte body and moves m_pos 10 bytes on. A length below 2 would give a
    // negative body size and is refused.
    bool segmentBody(uint16_t code, Segment& out, std::string& error) {
        if (m_pos + 2 > m_data.size()) {
            return fail(error, "the codestream ends inside its headers");
        }
        const uint16_t length = u16(m_data, m_pos);
        if (length < 2 || m_pos + length > m_data.size()) {
            return fail(error, "the " + hex(code) + " segment's length runs past the data");
        }
        out.marker = code;
        out.body = m_data.subspan(m_pos + 2, length - 2u);
        m_pos += length;
        return true;
    }

    // Hands each marker segment of a header to `handle`, up to the marker `end` that closes it.
    template <typename Handle>
    bool eachSegment(uint16_t end, std::string& error, Handle handle) {
        // The end of each segment comes only from its length field. On a true return the closing
        // marker has already been consumed and m_pos lies just past it.
        while (true) {
            uint16_t code = 0;
            if (!marker(code, error)) {
                return false;
            }
            if (code == end) {
                return true;
            }
            Segment segment;
            if (!segmentBody(code, segment, error) || !handle(segment)) {
                return false;
            }
        }
    }

    static bool isCoding(uint16_t code) {
        return code == kCod || code == kCoc || code == kQcd || code == kQcc;
    }

    // SIZ must come directly after SOC, because codingSegment checks component indices against the
    // count it sets.
    bool mainHeader(std::string& error) {
        uint16_t code = 0;
        if (!marker(code, error) || code != kSoc) {
            return fail(error, "the codestream does not start with SOC");
        }
        Segment siz;
        if (!marker(code, error) || code != kSiz || !segmentBody(code, siz, error) ||
            !size(siz.body, error)) {
            // The readers above set error themselves when they fail, so an empty error here means
            // the marker read was not SIZ.
            return error.empty() ? fail(error, "SIZ does not follow SOC") : false;
        }
        const bool read = eachSegment(kSot, error, [&](const Segment& segment) {
            if (isCoding(segment.marker)) {
                return codingSegment(segment, m_main, error);
            }
            switch (segment.marker) {
            case kCap:
                // The body is the 32-bit capability word plus one 16-bit word per bit set in it.
                // Example: a word with three bits set needs 4 + 6 = 10 bytes.
                if (segment.body.size() < 4 ||
                    segment.body.size() != 4 + 2u * std::popcount(u32(segment.body, 0))) {
                    return fail(error, "the CAP segment's length does not match its contents");
                }
                return true;
            // Accepted without reading their contents; segmentBody has already kept their lengths
            // inside the data.
            case kCpf:
            case kTlm:
            case kPlm:
            case kCrg:
            case kCom:
                return true;
            default:
                return fail(error, "the main header holds marker " + hex(segment.marker) +
                                       ", which is not supported");
            }
        });
        if (!read) {
            return false;
        }
        // Both are required in the main header, and every tile's resolution falls back on them.
        if (!m_main.coding || !m_main.quantization) {
            return fail(error, "the main header lacks its COD or QCD segment");
        }
        // With no tile scope this checks what the main header alone puts in force for every
        // component.
        return consistent(m_main, nullptr, error);
    }

    // Body offsets: capabilities at 0, image size at 2 and 6, image offset at 10 and 14, tile size
    // at 18 and 22, tile offset at 26 and 30, component count at 34, then three bytes per
    // component from 36.
    bool size(std::span<const uint8_t> body, std::string& error) {
        // 38 bytes is the fixed part plus one component's three bytes, the smallest body that can
        // pass.
        if (body.size() < 38) {
            return fail(error, "the SIZ segment is too short");
        }
        const uint64_t width = u32(body, 2), height = u32(body, 6);
        const uint64_t left = u32(body, 10), top = u32(body, 14);
        const uint64_t tileWidth = u32(body, 18), tileHeight = u32(body, 22);
        const uint64_t tileLeft = u32(body, 26), tileTop = u32(body, 30);
        m_components = u16(body, 34);
        if (m_components < 1 || m_components > kMaxComponents) {
            return fail(error, "the codestream has " + std::to_string(m_components) +
                                   " components; at most " + std::to_string(kMaxComponents) +
                                   " are read");
        }
        // Example: three components need 36 + 9 = 45 bytes.
        if (body.size() != 36 + 3u * m_components) {
            return fail(error, "the SIZ segment's length does not match its components");
        }
        // The image must end after its offset, tiles cannot be empty, and the first tile must
        // start at or before the image offset and still reach past it.
        if (width <= left || height <= top || tileWidth == 0 || tileHeight == 0 ||
            tileLeft > left || tileTop > top || tileLeft + tileWidth <= left ||
            tileTop + tileHeight <= top) {
            return fail(error, "the SIZ segment's image and tile grid do not fit together");
        }
        // The tile grid is counted in 32 bits by the decoder: keep its sums inside them.
        if (width + tileWidth > UINT32_MAX || height + tileHeight > UINT32_MAX) {
            return fail(error, "the SIZ segment's tiles are too large");
        }
        // Tiles are counted from the tile grid's origin with ceiling division. Example: width
        // 1000, tile offset 0, tile width 256 give (1000 + 255) / 256 = 4 columns; height 600 with
        // tile height 256 gives 3 rows, so 12 tiles.
        m_tiles = ((width - tileLeft + tileWidth - 1) / tileWidth) *
                  ((height - tileTop + tileHeight - 1) / tileHeight);
        if (m_tiles > kMaxTiles) {
            return fail(error, "the image has " + std::to_string(m_tiles) + " tiles");
        }
        // Per component, the depth byte with its top bit masked off must be under 38, and both
        // sampling-factor bytes must be non-zero.
        for (unsigned c = 0; c < m_components; ++c) {
            const uint8_t depth = body[36 + 3 * c];
            if ((depth & 0x7F) >= 38 || body[37 + 3 * c] == 0 || body[38 + 3 * c] == 0) {
                return fail(error, "component " + std::to_string(c) +
                                       " has a bit depth or sampling that is not valid");
            }
        }
        return true;
    }

    // COD, COC, QCD or QCC, in the main header or in a tile's first tile-part.
    bool codingSegment(const Segment& segment, Scope& scope, std::string& error) {
        // body is narrowed past the component index, so codingStyle and quantizationStyle see the
        // same layout for per-component and scope-wide segments.
        std::span<const uint8_t> body = segment.body;
        std::optional<unsigned> component;
        if (segment.marker == kCoc || segment.marker == kQcc) {
            // An index takes two bytes only with 257 or more components; size() caps m_components
            // at kMaxComponents, so it is always one byte here.
            const std::size_t indexBytes = m_components < 257 ? 1 : 2;
            if (body.size() < indexBytes) {
                return fail(error, "the " + hex(segment.marker) + " segment is too short");
            }
            component = indexBytes == 1 ? body[0] : u16(body, 0);
            if (*component >= m_components) {
                return fail(error, "the " + hex(segment.marker) + " segment names component " +
                                       std::to_string(*component) + " of " +
                                       std::to_string(m_components));
            }
            body = body.subspan(indexBytes);
        }
        // A COC or QCC fills its component's slot in scope, a COD or QCD the scope-wide slot; a
        // later segment of the same kind in the same scope replaces the earlier one.
        if (segment.marker == kCod || segment.marker == kCoc) {
            Coding coding;
            if (!codingStyle(body, segment.marker == kCod, coding, error)) {
                return false;
            }
            (component ? scope.componentCoding[*component] : scope.coding) = coding;
            return true;
        }
        Quantization quantization;
        if (!quantizationStyle(body, quantization, error)) {
            return false;
        }
        (component ? scope.componentQuantization[*component] : scope.quantization) = quantization;
        return true;
    }

    // On success coding holds the level count and wavelet kind that consistent() compares with the
    // quantization.
    bool codingStyle(std::span<const uint8_t> body, bool wholeImage, Coding& coding,
                     std::string& error) {
        // COD: Scod, progression, layers (2), colour transform, then the shared part.
        // COC: Scoc, then the shared part.
        const std::size_t head = wholeImage ? 5 : 1;
        if (body.size() < head + 5) {
            return fail(error, "a coding style segment is too short");
        }
        const uint8_t style = body[0];
        // COD allows only the low three style bits and needs a progression order of at most 4, a
        // non-zero layer count and a component-transform flag of 0 or 1; COC allows only the
        // precinct bit.
        if ((style & (wholeImage ? 0xF8 : 0xFE)) != 0 ||
            (wholeImage && (body[1] > 4 || u16(body, 2) == 0 || body[4] > 1))) {
            return fail(error, "a coding style segment holds values that are not valid");
        }
        const std::span<const uint8_t> shared = body.subspan(head);
        // Shared part: levels, code-block width and height exponents, code-block style (not
        // examined), wavelet (1 is the reversible one), then optional precinct sizes.
        const unsigned levels = shared[0];
        coding.levels = levels;
        coding.reversible = shared[4] == 1;
        const unsigned blockWidth = shared[1], blockHeight = shared[2];
        // The two code-block exponents may add up to 8 at most, and a wavelet byte above 1 is
        // refused.
        if (levels > kMaxLevels || blockWidth > 8 || blockHeight > 8 ||
            blockWidth + blockHeight > 8 || shared[4] > 1) {
            return fail(error, "a coding style segment holds values that are not valid");
        }
        const bool precincts = (style & 0x01) != 0;
        // With custom precincts there is one byte per resolution, levels + 1 in all. Example: 5
        // levels give a shared part of 5 + 6 = 11 bytes; without precincts it must be exactly 5.
        if (shared.size() != 5 + (precincts ? levels + 1 : 0)) {
            return fail(error, "a coding style segment's length does not match its levels");
        }
        // Both four-bit precinct exponents must be non-zero for resolutions 1 through levels; the
        // byte for resolution 0 is not examined.
        for (std::size_t r = 1; precincts && r <= levels; ++r) {
            if ((shared[5 + r] & 0x0F) == 0 || (shared[5 + r] >> 4) == 0) {
                return fail(error, "a coding style segment has a precinct that is too small");
            }
        }
        return true;
    }

    // The style byte's low five bits pick the form; its upper bits are not examined.
    bool quantizationStyle(std::span<const uint8_t> body, Quantization& out, std::string& error) {
        if (body.empty()) {
            return fail(error, "a quantization segment is too short");
        }
        // Bytes after the style byte.
        const std::size_t values = body.size() - 1;
        switch (body[0] & 0x1F) {
        case 0:  // one exponent byte per subband
            out.subbands = static_cast<unsigned>(values);
            break;
        case 1:  // one value, derived for every subband
            out.derived = true;
            out.quantized = true;
            if (values != 2) {
                return fail(error, "a derived quantization segment must hold one value");
            }
            break;
        case 2:  // two bytes per subband
            out.quantized = true;
            if (values % 2 != 0) {
                return fail(error, "a quantization segment ends inside a value");
            }
            out.subbands = static_cast<unsigned>(values / 2);
            break;
        default:
            return fail(error, "a quantization segment has a style that is not valid");
        }
        // Listed forms need 1 to 97 entries. Example: 5 levels need 16, which is 16 bytes in the
        // exponent-only form or 32 in the two-byte form.
        if (!out.derived && (out.subbands == 0 || out.subbands > 3 * kMaxLevels + 1)) {
            return fail(error, "a quantization segment lists " + std::to_string(out.subbands) +
                                   " subbands");
        }
        return true;
    }

    // Every component needs the quantization of as many subbands as its levels make, and
    // step sizes exactly when its wavelet is the irreversible one. A tile's own segments
    // come first, then the main header's; a component's own segment before the one for all.
    bool consistent(const Scope& main, const Scope* tile, std::string& error) {
        // For each component, coding and quantization are resolved separately, so they may come
        // from different scopes.
        for (unsigned c = 0; c < m_components; ++c) {
            std::optional<Coding> coding;
            std::optional<Quantization> quantization;
            for (const Scope* scope : {tile, &main}) {
                if (scope == nullptr) {
                    continue;
                }
                if (!coding) {
                    coding = scope->componentCoding[c] ? scope->componentCoding[c] : scope->coding;
                }
                if (!quantization) {
                    quantization = scope->componentQuantization[c] ? scope->componentQuantization[c]
                                                                   : scope->quantization;
                }
            }
            if (!coding || !quantization) {
                continue;  // the main header's own check reports the missing segment
            }
            const std::string name = "component " + std::to_string(c);
            // The reversible wavelet must come with exponent-only quantization and the
            // irreversible one with step sizes, so equal flags mean a mismatch.
            if (coding->reversible == quantization->quantized) {
                return fail(error, name + (coding->reversible
                                               ? " uses the reversible wavelet with step sizes"
                                               : " uses the irreversible wavelet without step "
                                                 "sizes"));
            }
            // Example: 5 levels need 3 * 5 + 1 = 16 subbands. The derived form skips this count,
            // holding one value for all.
            const unsigned needed = 3 * coding->levels + 1;
            if (!quantization->derived && quantization->subbands != needed) {
                return fail(error, name + " has " + std::to_string(coding->levels) +
                                       " decomposition levels but quantization for " +
                                       std::to_string(quantization->subbands) + " subbands");
            }
        }
        return true;
    }

    bool tileParts(std::string& error) {
        // eachSegment in mainHeader consumed the SOT that ended the main header; stepping back two
        // bytes lets this loop read it again as the first tile-part's marker.
        m_pos -= 2;  // back to the first SOT
        // Reaching the end of the data without EOC also returns true.
        while (m_pos < m_data.size()) {
            const std::size_t start = m_pos;
            uint16_t code = 0;
            if (!marker(code, error)) {
                return false;
            }
            if (code == kEoc) {
                return true;
            }
            if (code != kSot) {
                return fail(error, "a tile-part does not start with SOT");
            }
            Segment sot;
            if (!segmentBody(code, sot, error)) {
                return false;
            }
            if (sot.body.size() != 8) {
                return fail(error, "the SOT segment has the wrong length");
            }
            // SOT body: tile index (2 bytes), tile-part length (4), tile-part index, number of
            // tile-parts; a count of 0 leaves the part index unbounded.
            const unsigned tile = u16(sot.body, 0);
            const uint32_t length = u32(sot.body, 2);
            const uint8_t part = sot.body[6], parts = sot.body[7];
            if (tile >= m_tiles || (parts != 0 && part >= parts)) {
                return fail(error, "a tile-part names tile " + std::to_string(tile) +
                                       " (part " + std::to_string(part) + "), which is not there");
            }
            // The length counts from the SOT marker, so 14 is the smallest: marker 2, length field
            // 2, body 8 and SOD 2. It must also fit in the bytes left from start.
            if (length != 0 && (length < 14 || length > m_data.size() - start)) {
                return fail(error, "a tile-part's length runs past the data");
            }
            if (!tilePartHeader(tile, part, error)) {
                return false;
            }
            if (length == 0) {
                return true;  // the last tile-part runs to the end
            }
            // After the header m_pos lies just past SOD; a declared length short of that would put
            // the next tile-part inside this header.
            if (start + length < m_pos) {
                return fail(error, "a tile-part ends inside its own header");
            }
            // Skips the tile's compressed data unread; the next pass expects SOT or EOC there.
            m_pos = start + length;
        }
        return true;
    }

    // Builds a fresh Scope for this tile-part and checks it against m_main only when the header
    // holds a coding or quantization segment.
    bool tilePartHeader(unsigned tile, unsigned part, std::string& error) {
        Scope scope;
        bool coding = false;
        const bool read = eachSegment(kSod, error, [&](const Segment& segment) {
            if (isCoding(segment.marker)) {
                // Coding and quantization may change only in a tile's first part.
                if (part != 0 || m_tilesWithCoding.contains(tile)) {
                    return fail(error, "a later tile-part changes its tile's coding");
                }
                coding = true;
                return codingSegment(segment, scope, error);
            }
            if (segment.marker == kPlt || segment.marker == kCom) {
                return true;
            }
            return fail(error, "a tile-part header holds marker " + hex(segment.marker) +
                                   ", which is not supported");
        });
        if (!read) {
            return false;
        }
        // Without such segments the tile uses the main header's, which mainHeader has already
        // checked.
        if (coding) {
            m_tilesWithCoding.insert(tile);
            return consistent(m_main, &scope, error);
        }
        return true;
    }

    // The checker only reads the codestream and must not outlive it.
    std::span<const uint8_t> m_data;
    // One cursor shared by every reader; each read advances it.
    std::size_t m_pos = 0;
    unsigned m_components = 0;
    uint64_t m_tiles = 0;
    Scope m_main;
    // Tiles whose first tile-part already set coding or quantization.
    std::set<unsigned> m_tilesWithCoding;
};

}  // namespace

// Each call builds a new Checker, so no state carries over between codestreams.
bool checkJ2kCodestream(std::span<const uint8_t> codestream, std::string& error) {
    Checker checker(codestream);
    return checker.run(error);
}

}  // namespace tarvex::imaging
