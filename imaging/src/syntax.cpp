/*
 * Maps a transfer syntax UID to a readable name and the decoder family it needs, and guesses the
 * family from a frame's first bytes when no usable UID is at hand. findSyntax searches a static
 * table, so the pointer it returns stays valid for the whole program. sniffEncoding tries JPEG
 * 2000, then the JPEG family, then RLE, and the first match wins. Inside the JPEG family it reads
 * the frame header to tell JPEG-LS from other JPEG processes.
 */
#include "syntax.h"

#include <array>

#include "fragment_frames.h"
#include "jpeg_markers.h"

namespace tarvex::imaging {

namespace {

// Entries with nullopt are UIDs the code recognises but does not decode. They still give a name
// for messages, unlike an unknown UID, which yields nullptr. Each UID appears once, so entry order
// never changes a lookup. The data-set-level variants (deflated, encapsulated uncompressed) map to
// Native.
constexpr std::array kSyntaxes = {
    SyntaxEntry{"1.2.840.10008.1.2", "Implicit VR Little Endian", Encoding::Native},
    SyntaxEntry{"1.2.840.10008.1.2.1", "Explicit VR Little Endian", Encoding::Native},
    SyntaxEntry{"1.2.840.10008.1.2.1.98", "Encapsulated Uncompressed Explicit VR Little Endian",
                Encoding::Native},
    SyntaxEntry{"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", Encoding::Native},
    SyntaxEntry{"1.2.840.10008.1.2.2", "Explicit VR Big Endian", Encoding::Native},
    SyntaxEntry{"1.2.840.10008.1.2.5", "RLE Lossless", Encoding::Rle},
    SyntaxEntry{"1.2.840.10008.1.2.4.50", "JPEG Baseline", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.51", "JPEG Extended", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.55", "JPEG Full Progression", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.57", "JPEG Lossless", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.70", "JPEG Lossless, First-Order Prediction", Encoding::Jpeg},
    SyntaxEntry{"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless", Encoding::JpegLs},
    SyntaxEntry{"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless", Encoding::JpegLs},
    SyntaxEntry{"1.2.840.10008.1.2.4.90", "JPEG 2000 Lossless", Encoding::Jpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.91", "JPEG 2000", Encoding::Jpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Lossless",
                Encoding::Jpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component", Encoding::Jpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless",
                Encoding::HighThroughputJpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 RPCL Lossless",
                Encoding::HighThroughputJpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000",
                Encoding::HighThroughputJpeg2000},
    SyntaxEntry{"1.2.840.10008.1.2.4.94", "JPIP Referenced", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.100.1", "MPEG2 Main Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.101", "MPEG2 High Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.101.1", "MPEG2 High Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.102.1", "MPEG-4 AVC/H.264", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.103.1", "MPEG-4 AVC/H.264 BD-compatible", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.104", "MPEG-4 AVC/H.264 for 2D Video", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.104.1", "MPEG-4 AVC/H.264 for 2D Video", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.105", "MPEG-4 AVC/H.264 for 3D Video", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.105.1", "MPEG-4 AVC/H.264 for 3D Video", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.106", "MPEG-4 AVC/H.264 Stereo", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.106.1", "MPEG-4 AVC/H.264 Stereo", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.110", "JPEG XL Lossless", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.4.112", "JPEG XL", std::nullopt},
    SyntaxEntry{"1.2.840.10008.1.2.8.1", "Deflated Image Frame Compression", std::nullopt},
};

}  // namespace

// The comparison is exact, so a UID that still carries a trailing padding byte finds no entry.
const SyntaxEntry* findSyntax(std::string_view uid) noexcept {
    for (const SyntaxEntry& entry : kSyntaxes) {
        if (entry.uid == uid) {
            return &entry;
        }
    }
    return nullptr;
}

std::optional<Encoding> sniffEncoding(std::span<const uint8_t> frame) noexcept {
    if (looksLikeFrameStart(frame, Encoding::Jpeg2000)) {
        return Encoding::Jpeg2000;
    }
    // JPEG-LS streams pass the same start check as JPEG. They are told apart only by the frame
    // header's SOF marker.
    if (looksLikeFrameStart(frame, Encoding::Jpeg)) {
        jpeg::FrameHeader header;
        std::string ignored;
        // The parse message is discarded. If no frame header is found, the frame is still reported
        // as plain JPEG.
        if (jpeg::findFrameHeader(frame, header, ignored) && header.marker == jpeg::kSof55) {
            return Encoding::JpegLs;
        }
        return Encoding::Jpeg;
    }
    if (looksLikeFrameStart(frame, Encoding::Rle)) {
        return Encoding::Rle;
    }
    // Data that matches none of the three starts gives nullopt. Native data is never guessed here.
    return std::nullopt;
}

}  // namespace tarvex::imaging
