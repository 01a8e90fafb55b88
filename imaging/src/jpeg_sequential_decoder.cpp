// Sequential DCT JPEG with Huffman coding at 12 bits per sample (the extended
// process), which the system's libjpeg-turbo, built for 8-bit samples, cannot
// read. Interleaved and single-component scans, any sampling factors (chroma is
// widened by repetition), restart intervals, 8- and 16-bit quantisation tables.
// The inverse DCT is computed in floating point.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "byte_order.h"
#include "codec.h"
#include "jpeg_entropy.h"
#include "jpeg_markers.h"

namespace tarvex::imaging {

namespace {

using namespace jpeg;

// Maps the k-th coefficient, in the order the entropy coder delivers them, to its row-major index
// in an 8x8 block. decodeBlock and readQuantTables both use it, so coefficients and quantisation
// values end up in the same natural order.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// cos((2x + 1) u pi / 16) * C(u) / 2 for x, u in 0..7.
const std::array<std::array<double, 8>, 8>& idctBasis() {
    // Built once on the first call, as a function-local static. The table is indexed [spatial
    // position][frequency] and serves both the row and the column pass of decodeBlock.
    static const auto basis = [] {
        std::array<std::array<double, 8>, 8> table{};
        for (int x = 0; x < 8; ++x) {
            for (int u = 0; u < 8; ++u) {
                // C(0) is 1/sqrt(2), so the u = 0 column holds (1/sqrt(2))/2 = sqrt(2)/4; every
                // other column uses 1/2.
                const double scale = u == 0 ? std::numbers::sqrt2 / 4 : 0.5;
                table[x][u] = scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
            }
        }
        return table;
    }();
    return basis;
}

// Turns the size-bit magnitude read after a Huffman code into a signed value, where codes whose
// top bit is clear stand for negatives. For size 3, bits 2 (binary 010) give 2 - 8 + 1 = -5, while
// bits 5 stay 5. Size 0 carries no bits and means 0.
int32_t extend(uint32_t bits, int size) {
    if (size == 0) {
        return 0;
    }
    const int32_t value = static_cast<int32_t>(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

struct ComponentState {
    int blocksWide = 0;  // blocks of the component's plane, padded to whole MCUs
    int blocksHigh = 0;
    std::vector<int32_t> plane;  // blocksWide * 8 x blocksHigh * 8 samples
    // Running DC value: each block's coded DC is a difference added to it. scan resets it to 0 at
    // the start of a scan and at every restart marker.
    int32_t dcPredictor = 0;
    // Huffman table slots, chosen by the most recent scan that includes this component.
    int dcTable = 0;
    int acTable = 0;
    // Set once a scan has covered the component; run refuses to assemble the image until every
    // component has it.
    bool decoded = false;
};

// Decodes one frame held in m_data. run walks the segments: DQT, DHT and DRI fill tables, the SOF
// sizes the component planes, and each SOS decodes blocks into those planes. assemble then
// upsamples the planes into interleaved samples.
class SequentialDecoder {
public:
    SequentialDecoder(std::span<const uint8_t> data, const FrameLayout& layout)
        : m_data(data), m_layout(layout) {}

    bool run(DecodedSamples& out, std::string& error);

private:
    bool readQuantTables(std::span<const uint8_t> payload, std::string& error);
    bool startFrame(std::span<const uint8_t> payload, std::string& error);
    bool scan(std::span<const uint8_t> header, SegmentReader& reader, std::string& error);
    bool decodeBlock(BitReader& bits, ComponentState& component, int quant, int32_t* dest,
                     int stride, std::string& error);
    void assemble(DecodedSamples& out) const;

    std::span<const uint8_t> m_data;
    // Held by reference, so the layout must outlive the decoder.
    const FrameLayout& m_layout;
    FrameHeader m_frame;
    // Four quantisation tables, each stored in row-major order.
    std::array<std::array<uint16_t, 64>, 4> m_quant{};
    std::array<HuffmanTable, 4> m_dc{};
    std::array<HuffmanTable, 4> m_ac{};
    std::array<ComponentState, 4> m_components{};
    // Largest sampling factors over all components. They set the MCU size (8*m_maxH by 8*m_maxV
    // samples) and the upsampling ratios in assemble.
    int m_maxH = 1;
    int m_maxV = 1;
    int m_mcusWide = 0;
    int m_mcusHigh = 0;
    // Units between restart markers, set by a DRI segment; 0 means there are no restarts.
    uint32_t m_restartInterval = 0;
};

bool SequentialDecoder::readQuantTables(std::span<const uint8_t> payload, std::string& error) {
    while (!payload.empty()) {
        // The top nibble gives the entry precision (0 for one byte per entry, 1 for two bytes
        // big-endian) and the bottom nibble gives the slot. One DQT payload can carry several
        // tables back to back.
        const int precision = payload[0] >> 4;
        const int id = payload[0] & 0x0F;
        // 65 bytes for an 8-bit table, 129 for a 16-bit one.
        const std::size_t size = 1 + 64 * (precision == 0 ? 1u : 2u);
        if (id > 3 || precision > 1 || payload.size() < size) {
            error = "a JPEG quantisation table is invalid";
            return false;
        }
        for (int k = 0; k < 64; ++k) {
            m_quant[id][kZigzag[k]] =
                precision == 0 ? payload[1 + k] : loadBe16(payload.data() + 1 + 2 * k);
        }
        payload = payload.subspan(size);
    }
    return true;
}

bool SequentialDecoder::startFrame(std::span<const uint8_t> payload, std::string& error) {
    if (!parseFrameHeader(kSof1, payload, m_frame, error)) {
        return false;
    }
    // A line count of 0 in the frame header is replaced by the row count from the layout.
    const uint32_t lines = m_frame.lines == 0 ? m_layout.rows : m_frame.lines;
    m_frame.lines = static_cast<uint16_t>(lines);
    if (!frameFits(m_frame.samplesPerLine, lines, m_frame.componentCount, m_layout, "JPEG",
                   error)) {
        return false;
    }
    for (int c = 0; c < m_frame.componentCount; ++c) {
        const Component& comp = m_frame.components[c];
        // Sampling factors must lie in 1..4 and the quantisation slot in 0..3, since the slot
        // indexes the four-entry m_quant.
        if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4 || comp.quantTable > 3) {
            error = "the JPEG frame header has invalid sampling factors";
            return false;
        }
        m_maxH = std::max<int>(m_maxH, comp.h);
        m_maxV = std::max<int>(m_maxV, comp.v);
    }
    // Example: a width of 100 samples with m_maxH 2 gives (100 + 15) / 16 = 7 MCUs. A component
    // with h 1 then gets 7 blocks (56 samples) per row, and one with h 2 gets 14.
    m_mcusWide = (m_frame.samplesPerLine + 8 * m_maxH - 1) / (8 * m_maxH);
    m_mcusHigh = static_cast<int>((lines + 8u * m_maxV - 1) / (8u * m_maxV));
    for (int c = 0; c < m_frame.componentCount; ++c) {
        ComponentState& state = m_components[c];
        state.blocksWide = m_mcusWide * m_frame.components[c].h;
        state.blocksHigh = m_mcusHigh * m_frame.components[c].v;
        // Planes cover whole MCUs, so blocks that reach past the image edge still land inside the
        // buffer; assemble reads only the image area.
        state.plane.assign(std::size_t{static_cast<unsigned>(state.blocksWide)} * 8 *
                               static_cast<unsigned>(state.blocksHigh) * 8,
                           0);
    }
    return true;
}

bool SequentialDecoder::decodeBlock(BitReader& bits, ComponentState& component, int quant,
                                    int32_t* dest, int stride, std::string& error) {
    std::array<double, 64> coef{};
    // The DC symbol is the bit size of the difference. A negative result marks an invalid code,
    // and any size above 16 is also rejected.
    const int dcSize = bits.decode(m_dc[component.dcTable]);
    if (dcSize < 0 || dcSize > 16) {
        error = "the JPEG data holds an invalid Huffman code: it is corrupt";
        return false;
    }
    component.dcPredictor += extend(bits.bits(dcSize), dcSize);
    // Coefficients are dequantised as they are read and stored at row-major positions, so the
    // transform below works on plain values.
    coef[0] = component.dcPredictor * static_cast<double>(m_quant[quant][0]);
    for (int k = 1; k < 64;) {
        const int symbol = bits.decode(m_ac[component.acTable]);
        if (symbol < 0) {
            error = "the JPEG data holds an invalid Huffman code: it is corrupt";
            return false;
        }
        // Each AC symbol packs a zero run in its high nibble and the bit size of the next nonzero
        // coefficient in its low nibble.
        const int run = symbol >> 4;
        const int size = symbol & 0x0F;
        // Size 0 with run 15 skips 16 zeros. Size 0 with any other run ends the block, and the
        // remaining coefficients stay zero.
        if (size == 0) {
            if (run != 15) {
                break;  // end of block
            }
            k += 16;
            continue;
        }
        k += run;
        // Keeps the kZigzag index in range: a run that lands past the last coefficient means the
        // data is corrupt.
        if (k > 63) {
            error = "a JPEG block runs past its 64 coefficients: the data is corrupt";
            return false;
        }
        const int at = kZigzag[static_cast<std::size_t>(k)];
        coef[static_cast<std::size_t>(at)] =
            extend(bits.bits(size), size) *
            static_cast<double>(m_quant[quant][static_cast<std::size_t>(at)]);
        ++k;
    }
    // Separable inverse DCT: rows of coefficients, then columns.
    const auto& basis = idctBasis();
    // rowPass[v*8+x] holds the 1-D inverse transform along u of coefficient row v; the second loop
    // then transforms each column along v.
    std::array<double, 64> rowPass{};
    for (int v = 0; v < 8; ++v) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int u = 0; u < 8; ++u) {
                sum += basis[x][u] * coef[v * 8 + u];
            }
            rowPass[v * 8 + x] = sum;
        }
    }
    // The level shift adds 2^(precision-1) and clamps to 0..2^precision-1. At 12-bit precision
    // that is +2048 and 0..4095; at 8-bit it is +128 and 0..255.
    const double shift = std::ldexp(1.0, m_frame.precision - 1);
    const double top = std::ldexp(1.0, m_frame.precision) - 1;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v) {
                sum += basis[y][v] * rowPass[v * 8 + x];
            }
            dest[y * stride + x] =
                static_cast<int32_t>(std::lround(std::clamp(sum + shift, 0.0, top)));
        }
    }
    return true;
}

bool SequentialDecoder::scan(std::span<const uint8_t> header, SegmentReader& reader,
                             std::string& error) {
    // The header must hold the component count, two bytes per component and three trailing bytes,
    // and it must name between 1 and the frame's component count of components.
    if (header.empty() || header.size() < 1u + 2u * header[0] + 3u || header[0] < 1 ||
        header[0] > m_frame.componentCount) {
        error = "the JPEG scan header is invalid";
        return false;
    }
    const int count = header[0];
    std::array<int, 4> members{};
    for (int c = 0; c < count; ++c) {
        const uint8_t id = header[1 + 2 * c];
        int index = -1;
        // Components are matched by their frame id; if an id appears twice, the last match is
        // used.
        for (int f = 0; f < m_frame.componentCount; ++f) {
            if (m_frame.components[f].id == id) {
                index = f;
            }
        }
        const int dc = header[2 + 2 * c] >> 4;
        const int ac = header[2 + 2 * c] & 0x0F;
        if (index < 0 || dc > 3 || ac > 3 || !m_dc[dc].defined() || !m_ac[ac].defined()) {
            error = "the JPEG scan names a component or Huffman table that is not defined";
            return false;
        }
        members[c] = index;
        m_components[index].dcTable = dc;
        m_components[index].acTable = ac;
        m_components[index].dcPredictor = 0;
    }
    const uint8_t* tail = header.data() + 1 + 2 * count;
    // Spectral start 0, spectral end 63 and successive approximation 0 are the only values
    // accepted here; anything else is refused.
    if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) {
        error = "the JPEG scan is not a sequential scan";
        return false;
    }
    // Entropy-coded data begins right after the SOS payload, at the reader's current position.
    BitReader bits(m_data, reader.position());
    // A single-component scan walks that component's blocks one at a time; an
    // interleaved one walks MCUs of every member's H x V blocks.
    const bool single = count == 1;
    const Component& first = m_frame.components[members[0]];
    // Example: width 100, h 1 and m_maxH 2 give a plane 50 samples wide, so a single-component
    // scan has (50 + 7) / 8 = 7 block columns. It covers the component's own samples rather than
    // padded MCUs.
    const int planeWidth = (m_frame.samplesPerLine * first.h + m_maxH - 1) / m_maxH;
    const int planeHeight = (m_frame.lines * first.v + m_maxV - 1) / m_maxV;
    const int unitsWide = single ? (planeWidth + 7) / 8 : m_mcusWide;
    const int unitsHigh = single ? (planeHeight + 7) / 8 : m_mcusHigh;
    // Counts the units (MCUs, or single blocks) left before the next RST marker is expected.
    uint32_t untilRestart = m_restartInterval;
    for (int my = 0; my < unitsHigh; ++my) {
        for (int mx = 0; mx < unitsWide; ++mx) {
            if (m_restartInterval != 0) {
                if (untilRestart == 0) {
                    // A marker is expected before the unit that follows each full interval, and
                    // every member's predictor is reset along with it.
                    if (bits.overran() || !bits.restart()) {
                        error = "a JPEG restart marker is missing: the data is corrupt";
                        return false;
                    }
                    for (int c = 0; c < count; ++c) {
                        m_components[members[c]].dcPredictor = 0;
                    }
                    untilRestart = m_restartInterval;
                }
                --untilRestart;
            }
            for (int c = 0; c < count; ++c) {
                ComponentState& comp = m_components[members[c]];
                const Component& info = m_frame.components[members[c]];
                // In a single-component scan each unit is one block, so the unit row and column
                // are the block row and column.
                const int h = single ? 1 : info.h;
                const int v = single ? 1 : info.v;
                const int stride = comp.blocksWide * 8;
                for (int by = 0; by < v; ++by) {
                    for (int bx = 0; bx < h; ++bx) {
                        const std::size_t blockRow = static_cast<std::size_t>(my) *
                                                         static_cast<std::size_t>(v) +
                                                     static_cast<std::size_t>(by);
                        const std::size_t blockColumn = static_cast<std::size_t>(mx) *
                                                            static_cast<std::size_t>(h) +
                                                        static_cast<std::size_t>(bx);
                        // Points at the block's top-left sample in the padded plane; stride is the
                        // plane's width in samples.
                        int32_t* dest = comp.plane.data() +
                                        blockRow * 8 * static_cast<std::size_t>(stride) +
                                        blockColumn * 8;
                        if (!decodeBlock(bits, comp, info.quantTable, dest, stride, error)) {
                            return false;
                        }
                    }
                }
            }
        }
    }
    // Overrun is checked once after all units, so a short stream is reported here rather than at
    // the block that ran out.
    if (bits.overran()) {
        error = "the JPEG data ends before the image does: the frame is short or corrupt";
        return false;
    }
    for (int c = 0; c < count; ++c) {
        m_components[members[c]].decoded = true;
    }
    // Hands the position after the entropy-coded data back to the segment walker, so it resumes at
    // the next marker.
    reader.seek(bits.position());
    return true;
}

// Nearest-neighbour upsampling: each output sample takes the plane sample at x*h/m_maxH,
// y*v/m_maxV. With v 1 and m_maxV 2, output rows 0 and 1 both read plane row 0, and rows 2 and 3
// read row 1. Component c is stored at offset c of each pixel.
void SequentialDecoder::assemble(DecodedSamples& out) const {
    const std::size_t width = m_frame.samplesPerLine;
    const std::size_t height = m_frame.lines;
    const std::size_t samples = m_frame.componentCount;
    out.values.assign(width * height * samples, 0);
    for (std::size_t c = 0; c < samples; ++c) {
        const ComponentState& comp = m_components[c];
        const int h = m_frame.components[c].h;
        const int v = m_frame.components[c].v;
        const std::size_t stride = static_cast<std::size_t>(comp.blocksWide) * 8;
        for (std::size_t y = 0; y < height; ++y) {
            const std::size_t sy =
                y * static_cast<std::size_t>(v) / static_cast<std::size_t>(m_maxV);
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t sx =
                    x * static_cast<std::size_t>(h) / static_cast<std::size_t>(m_maxH);
                out.values[(y * width + x) * samples + c] = comp.plane[sy * stride + sx];
            }
        }
    }
}

bool SequentialDecoder::run(DecodedSamples& out, std::string& error) {
    bool haveFrame = false;
    const bool walked = forEachSegment(
        m_data,
        [&](uint8_t marker, std::span<const uint8_t> payload, SegmentReader& reader) {
            // A second SOF sets haveFrame to false and stops the walk, so only one frame is
            // decoded.
            if (marker == kSof0 || marker == kSof1) {
                haveFrame = !haveFrame && startFrame(payload, error);
                return haveFrame;
            }
            // Any other frame type is refused.
            if (isSof(marker)) {
                error = "the frame is not sequential Huffman-coded JPEG data";
                return false;
            }
            if (marker == kDqt) {
                return readQuantTables(payload, error);
            }
            if (marker == kDht) {
                // One DHT payload can fill both DC and AC slots.
                return readHuffmanTables(payload, m_dc, &m_ac, error);
            }
            if (marker == kDri) {
                // A DRI payload shorter than two bytes stops the walk.
                m_restartInterval = payload.size() >= 2 ? loadBe16(payload.data()) : 0;
                return payload.size() >= 2;
            }
            if (marker == kSos) {
                // A scan that comes before any frame header stops the walk.
                return haveFrame && scan(payload, reader, error);
            }
            return true;
        },
        error);
    if (!walked) {
        return false;
    }
    if (!haveFrame) {
        error = "the JPEG data holds no frame";
        return false;
    }
    // A component that no scan covered fails the decode.
    for (int c = 0; c < m_frame.componentCount; ++c) {
        if (!m_components[c].decoded) {
            error = "the JPEG data ends before every component is decoded";
            return false;
        }
    }
    assemble(out);
    padToLayout(out, m_frame.samplesPerLine, m_frame.lines, m_layout);
    out.color = m_layout.color;
    out.masked = false;
    return true;
}

}  // namespace

// Builds a decoder over the frame bytes and runs it; run fills out and error.
bool decodeJpegSequential(std::span<const uint8_t> frame, const FrameLayout& layout,
                          DecodedSamples& out, std::string& error) {
    SequentialDecoder decoder(frame, layout);
    return decoder.run(out, error);
}

}  // namespace tarvex::imaging
