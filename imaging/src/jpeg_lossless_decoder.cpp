// JPEG lossless (process 14, SOF3): Huffman-coded differences from one of seven
// predictors, any precision from 2 to 16 bits, point transform, restart intervals,
// one or several scans. Every component must be sampled 1x1 (as in every DICOM
// lossless image).
#include <algorithm>

#include "byte_order.h"
#include "codec.h"
#include "jpeg_entropy.h"
#include "jpeg_markers.h"

namespace tarvex::imaging {

namespace {

using namespace jpeg;

// One component of a scan: where its samples sit in each interleaved pixel, and which DC-class
// Huffman table decodes it.
struct ScanComponent {
    int index = 0;  // position in the frame header
    int table = 0;
};

// Tables, the restart interval and m_decoded persist across the segments of one frame, so DHT and
// DRI segments apply to every later scan. run drives forEachSegment, startFrame sizes the output
// on SOF3, and scan decodes each SOS into it.
class LosslessDecoder {
public:
    LosslessDecoder(std::span<const uint8_t> data, const FrameLayout& layout)
        : m_data(data), m_layout(layout) {}

    bool run(DecodedSamples& out, std::string& error);

private:
    bool startFrame(std::span<const uint8_t> payload, DecodedSamples& out, std::string& error);
    bool scan(std::span<const uint8_t> header, SegmentReader& reader, std::vector<int32_t>& samples,
              std::string& error);

    std::span<const uint8_t> m_data;
    // Held by reference, so the layout must outlive the decoder. decodeJpegLossless keeps both
    // alive for one call.
    const FrameLayout& m_layout;
    FrameHeader m_frame;
    std::array<HuffmanTable, 4> m_tables{};
    // 0 means that no restart markers are expected.
    uint32_t m_restartInterval = 0;
    // Rows decoded: the frame's own count, or the layout's rows when the frame gives 0.
    uint32_t m_lines = 0;
    // Indexed by frame component. Set only after a scan decoding that component succeeds.
    std::array<bool, 4> m_decoded{};
};

bool LosslessDecoder::scan(std::span<const uint8_t> header, SegmentReader& reader,
                           std::vector<int32_t>& samples, std::string& error) {
    // The scan header has a count byte, two bytes per component and three trailing bytes. For
    // example, 3 components need 1 + 6 + 3 = 10 bytes.
    if (header.empty() || header.size() < 1u + 2u * header[0] + 3u) {
        error = "the JPEG scan header is short";
        return false;
    }
    const int count = header[0];
    if (count < 1 || count > m_frame.componentCount) {
        error = "the JPEG scan names " + std::to_string(count) + " components";
        return false;
    }
    std::array<ScanComponent, 4> comps{};
    for (int c = 0; c < count; ++c) {
        const uint8_t id = header[1 + 2 * c];
        const uint8_t table = header[2 + 2 * c] >> 4;
        int index = -1;
        // No break, so if component ids repeat, the last matching frame component is used.
        for (int f = 0; f < m_frame.componentCount; ++f) {
            if (m_frame.components[f].id == id) {
                index = f;
            }
        }
        if (index < 0 || table >= m_tables.size() || !m_tables[table].defined()) {
            error = "the JPEG scan names a component or Huffman table that is not defined";
            return false;
        }
        comps[c] = {index, table};
    }
    const uint8_t* tail = header.data() + 1 + 2 * count;
    // The first trailing byte is the predictor selection, and the low nibble of the third is the
    // point transform. The middle byte is not read.
    const int predictor = tail[0];
    const int pointTransform = tail[2] & 0x0F;
    const int precision = m_frame.precision;
    // A point transform below the precision keeps the shift at 489 at 0 or more.
    if (predictor < 1 || predictor > 7 || pointTransform >= precision) {
        error = "the JPEG lossless scan has selection value " + std::to_string(predictor) +
                " and point transform " + std::to_string(pointTransform);
        return false;
    }

    const int stride = m_frame.componentCount;
    const std::size_t columns = m_frame.samplesPerLine;
    const std::size_t rowStride = columns * static_cast<std::size_t>(stride);
    // The first sample of each interval is predicted as half the reduced range. For example,
    // precision 12 with point transform 0 gives 2048, and precision 16 with point transform 2
    // gives 8192.
    const int32_t initial = 1 << (precision - pointTransform - 1);
    // Starts just after the SOS segment, where forEachSegment left the reader. At the end the
    // reader is moved past the bytes consumed here.
    BitReader bits(m_data, reader.position());
    uint32_t untilRestart = m_restartInterval;
    bool intervalStart = true;    // the next sample starts a restart interval
    std::size_t intervalRow = 0;  // the row in which the current interval began

    for (std::size_t y = 0; y < m_lines; ++y) {
        int32_t* row = samples.data() + y * rowStride;
        for (std::size_t x = 0; x < columns; ++x) {
            // Each sample position is one restart unit, since every component is 1x1. When the
            // count reaches 0, an RSTn must come next; overran is checked first because restart
            // clears the padding count.
            if (m_restartInterval != 0) {
                if (untilRestart == 0) {
                    if (bits.overran() || !bits.restart()) {
                        error = "a JPEG restart marker is missing: the data is corrupt";
                        return false;
                    }
                    untilRestart = m_restartInterval;
                    intervalStart = true;
                }
                --untilRestart;
            }
            // An interval can begin mid-row. The rest of its first row then predicts from the left
            // neighbour, and column 0 of later rows predicts from the sample above.
            if (intervalStart) {
                intervalRow = y;
            }
            for (int c = 0; c < count; ++c) {
                int32_t* at = row + x * static_cast<std::size_t>(stride) + comps[c].index;
                int32_t predicted;
                if (intervalStart) {
                    predicted = initial;
                } else if (y == intervalRow) {
                    predicted = at[-stride];
                } else if (x == 0) {
                    predicted = at[-static_cast<std::ptrdiff_t>(rowStride)];
                } else {
                    const int32_t ra = at[-stride];
                    const int32_t rb = at[-static_cast<std::ptrdiff_t>(rowStride)];
                    const int32_t rc = at[-static_cast<std::ptrdiff_t>(rowStride) - stride];
                    // The seven selection values. For example, with ra=100, rb=110 and rc=105,
                    // predictor 4 gives 105, predictor 5 gives 102 and predictor 7 gives 105.
                    switch (predictor) {
                        case 1:
                            predicted = ra;
                            break;
                        case 2:
                            predicted = rb;
                            break;
                        case 3:
                            predicted = rc;
                            break;
                        case 4:
                            predicted = ra + rb - rc;
                            break;
                        case 5:
                            predicted = ra + ((rb - rc) >> 1);
                            break;
                        case 6:
                            predicted = rb + ((ra - rc) >> 1);
                            break;
                        default:
                            predicted = (ra + rb) >> 1;
                            break;
                    }
                }
                // The symbol is the difference's bit count, 0 to 16. Category 16 means a
                // difference of 32768 with no extra bits.
                const int category = bits.decode(m_tables[comps[c].table]);
                if (category < 0 || category > 16) {
                    error = "the JPEG data holds an invalid Huffman code: it is corrupt";
                    return false;
                }
                int32_t diff = 0;
                if (category == 16) {
                    diff = 32768;
                } else if (category > 0) {
                    const int32_t raw = static_cast<int32_t>(bits.bits(category));
                    // Extra bits whose top bit is 0 encode a negative difference. For example,
                    // category 3 with raw 2 gives 2 - 8 + 1 = -5, and raw 5 gives 5. The sum below
                    // wraps modulo 65536.
                    diff = raw < (1 << (category - 1)) ? raw - (1 << category) + 1 : raw;
                }
                *at = (predicted + diff) & 0xFFFF;
            }
            // Cleared after the first sample, so only that sample takes the initial prediction.
            intervalStart = false;
        }
    }
    // Any zero bits consumed beyond the real data mean the scan was cut short or corrupt.
    if (bits.overran()) {
        error = "the JPEG data ends before the image does: the frame is short or corrupt";
        return false;
    }
    for (int c = 0; c < count; ++c) {
        // Marked only after the whole scan has decoded, so a failed scan marks nothing.
        m_decoded[static_cast<std::size_t>(comps[c].index)] = true;
    }
    // Shift the point transform back in for the components of this scan.
    if (pointTransform > 0) {
        // Steps one pixel at a time through the whole buffer. For example, a point transform of 1
        // turns 300 into 600.
        for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(stride)) {
            for (int c = 0; c < count; ++c) {
                samples[i + static_cast<std::size_t>(comps[c].index)] <<= pointTransform;
            }
        }
    }
    // Lands at or before the marker that ends the scan, because fill never moves past a marker.
    // nextMarker then skips any bytes before the next 0xFF.
    reader.seek(bits.position());
    return true;
}

// Parses the SOF3 header, rejects unsupported precision, size or sampling, and zero-fills an
// interleaved buffer. Sample (x, y, c) sits at (y × columns + x) × components + c.
bool LosslessDecoder::startFrame(std::span<const uint8_t> payload, DecodedSamples& out,
                                 std::string& error) {
    if (!parseFrameHeader(kSof3, payload, m_frame, error)) {
        return false;
    }
    if (m_frame.precision < 2 || m_frame.precision > 16) {
        error = "JPEG lossless precision " + std::to_string(m_frame.precision) +
                " is outside 2 to 16 bits";
        return false;
    }
    // No line count here means one given later (DNL): take the image's.
    m_lines = m_frame.lines == 0 ? m_layout.rows : m_frame.lines;
    if (!frameFits(m_frame.samplesPerLine, m_lines, m_frame.componentCount, m_layout, "JPEG",
                   error)) {
        return false;
    }
    for (int c = 0; c < m_frame.componentCount; ++c) {
        if (m_frame.components[c].h != 1 || m_frame.components[c].v != 1) {
            error = "subsampled JPEG lossless components are not supported";
            return false;
        }
    }
    out.values.assign(std::size_t{m_frame.samplesPerLine} * m_lines * m_frame.componentCount, 0);
    return true;
}

// Walks the segments, then requires a frame in which every component was decoded by some scan
// before padding the samples to the layout.
bool LosslessDecoder::run(DecodedSamples& out, std::string& error) {
    bool haveFrame = false;
    const bool walked = forEachSegment(
        m_data,
        [&](uint8_t marker, std::span<const uint8_t> payload, SegmentReader& reader) {
            if (marker == kSof3) {
                // A second SOF3 sets haveFrame to false and stops the walk. forEachSegment then
                // reports the data as corrupt.
                haveFrame = !haveFrame && startFrame(payload, out, error);
                return haveFrame;
            }
            if (isSof(marker)) {
                error = "the frame is not JPEG lossless data";
                return false;
            }
            if (marker == kDht) {
                // A null ac skips AC-class tables, since lossless scans use DC tables only.
                return readHuffmanTables(payload, m_tables, nullptr, error);
            }
            if (marker == kDri) {
                // The interval is big-endian. A payload shorter than two bytes fails the walk.
                m_restartInterval = payload.size() >= 2 ? loadBe16(payload.data()) : 0;
                return payload.size() >= 2;
            }
            if (marker == kSos) {
                // An SOS before any SOF3 fails.
                return haveFrame && scan(payload, reader, out.values, error);
            }
            // Every other segment, such as DQT, APPn or COM, is ignored.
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
    // A component that no scan named would stay all zeros, so it fails instead.
    for (int c = 0; c < m_frame.componentCount; ++c) {
        if (!m_decoded[static_cast<std::size_t>(c)]) {
            error = "the JPEG data ends before every component is decoded";
            return false;
        }
    }
    padToLayout(out, m_frame.samplesPerLine, m_lines, m_layout);
    out.color = m_layout.color;
    out.masked = false;
    return true;
}

}  // namespace

bool decodeJpegLossless(std::span<const uint8_t> frame, const FrameLayout& layout,
                        DecodedSamples& out, std::string& error) {
    // A fresh decoder for each frame, so tables and the restart interval never carry over between
    // frames.
    LosslessDecoder decoder(frame, layout);
    return decoder.run(out, error);
}

}  // namespace tarvex::imaging
