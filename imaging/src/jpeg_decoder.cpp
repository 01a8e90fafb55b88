// The JPEG family: the frame's own SOF marker decides which decoder reads it, so a
// frame filed under the wrong JPEG transfer syntax still decodes.
#include <cstdio>

#include "codec.h"
#include "jpeg_markers.h"

namespace tarvex::imaging {

bool decodeJpeg(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
                std::string& error) {
    jpeg::FrameHeader header;
    if (!jpeg::findFrameHeader(frame, header, error)) {
        return false;
    }
    // Marker 0 means that no SOF came before the first scan or the end of the data. SOF3 and SOF55
    // choose their decoders regardless of the transfer syntax the frame was filed under.
    switch (header.marker) {
        case 0:
            error = "the JPEG data holds no frame header";
            return false;
        case jpeg::kSof3:
            return decodeJpegLossless(frame, layout, out, error);
        case jpeg::kSof55:
            return decodeJpegLs(frame, layout, out, error);
        case jpeg::kSof0:
        case jpeg::kSof1:
        case jpeg::kSof2:
        case 0xC9:  // arithmetic-coded sequential and progressive
        case 0xCA:
            // All five processes go to libjpeg-turbo for 8-bit samples. At 12 bits only C0 and C1
            // go to the sequential decoder, because 0xC9 and 0xCA are above 0xC9 - 1 and
            // progressive is excluded.
            if (header.precision == 8) {
                return decodeJpegDct(frame, layout, out, error);
            }
            if (header.precision == 12 && header.marker != jpeg::kSof2 && header.marker < 0xC9) {
                return decodeJpegSequential(frame, layout, out, error);
            }
            // For example, 12-bit C2 gives "12-bit progressive JPEG cannot be decoded", and 12-bit
            // C9 gives the arithmetic-coded message.
            error = std::to_string(header.precision) + "-bit " +
                    (header.marker == jpeg::kSof2 ? "progressive" : "arithmetic-coded") +
                    " JPEG cannot be decoded";
            return false;
        default: {
            char marker[8];
            // Two hex digits after the fixed "FF". For example, 0xC5 gives "FFC5".
            std::snprintf(marker, sizeof marker, "%02X", header.marker);
            error = std::string("this JPEG process (SOF marker FF") + marker + ") is not supported";
            return false;
        }
    }
}

}  // namespace tarvex::imaging
