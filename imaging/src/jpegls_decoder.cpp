// JPEG-LS lossless and near-lossless through CharLS. CharLS hands 8-bit samples
// out as bytes and deeper ones as 16-bit words; a frame coded without interleave
// comes out one colour plane after another. The CharLS kept here has no bound on
// its Golomb parameter and can spin for minutes on corrupt data, so the decode runs
// against a deadline far beyond what a good frame takes.
#include <cstring>

#include "codec.h"
#include "run_within.h"

#include <charls/charls.h>

namespace tarvex::imaging {

namespace {

struct Decoded {
    std::vector<uint8_t> bytes;
    std::string error;  // empty when the frame decoded
};

// Two seconds, and one more for every 10 MB of samples: CharLS writes a good frame
// at well over 50 MB a second.
std::chrono::milliseconds deadlineFor(std::size_t bytes) {
    return std::chrono::milliseconds(2000 + bytes / 10'000);
}

Decoded decodeOnItsOwn(const std::vector<uint8_t>& frame, std::size_t size) {
    Decoded result;
    try {
        charls::jpegls_decoder decoder;
        decoder.source(frame.data(), frame.size());
        decoder.read_header();
        result.bytes.resize(size);
        decoder.decode(result.bytes.data(), result.bytes.size());
    } catch (const charls::jpegls_error& failure) {
        result.error = std::string("the JPEG-LS data is corrupt: ") + failure.what();
    } catch (const std::bad_alloc&) {
        result.error = "out of memory while decoding JPEG-LS data";
    }
    return result;
}

}  // namespace

bool decodeJpegLs(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
                  std::string& error) {
    try {
        charls::jpegls_decoder decoder;
        decoder.source(frame.data(), frame.size());
        decoder.read_header();
        const charls::frame_info info = decoder.frame_info();
        if (info.component_count < 1 ||
            !frameFits(info.width, info.height, static_cast<uint32_t>(info.component_count), layout,
                       "JPEG-LS", error)) {
            return false;
        }
        if (info.bits_per_sample < 2 || info.bits_per_sample > 16) {
            error = "JPEG-LS precision " + std::to_string(info.bits_per_sample) +
                    " is outside 2 to 16 bits";
            return false;
        }
        const bool planar =
            decoder.interleave_mode() == charls::interleave_mode::none && layout.samples > 1;
        const std::size_t size = decoder.destination_size();
        const std::size_t bytesPerSample = info.bits_per_sample > 8 ? 2 : 1;
        const std::size_t pixels = std::size_t{info.width} * info.height;
        const std::size_t samples = layout.samples;
        if (size != pixels * samples * bytesPerSample) {
            error = "the JPEG-LS decoder delivers a different pixel layout than the image has";
            return false;
        }
        std::optional<Decoded> done = runWithin<Decoded>(
            deadlineFor(size), [copy = std::vector<uint8_t>(frame.begin(), frame.end()), size] {
                return decodeOnItsOwn(copy, size);
            });
        if (!done) {
            error = "the JPEG-LS data is corrupt: its decoder had not finished after " +
                    std::to_string(deadlineFor(size).count() / 1000) + " seconds";
            return false;
        }
        if (!done->error.empty()) {
            error = std::move(done->error);
            return false;
        }
        const std::vector<uint8_t>& decoded = done->bytes;

        out.values.resize(pixels * samples);
        for (std::size_t i = 0; i < out.values.size(); ++i) {
            // i runs over the decoder's order; planar data goes to its interleaved place.
            const std::size_t dest = planar ? (i % pixels) * samples + i / pixels : i;
            if (bytesPerSample == 2) {
                uint16_t word = 0;  // CharLS writes words in the machine's byte order
                std::memcpy(&word, decoded.data() + 2 * i, sizeof word);
                out.values[dest] = word;
            } else {
                out.values[dest] = decoded[i];
            }
        }
        padToLayout(out, info.width, info.height, layout);
        out.color = layout.color;
        out.masked = false;
        return true;
    } catch (const charls::jpegls_error& failure) {
        error = std::string("the JPEG-LS data is corrupt: ") + failure.what();
    } catch (const std::bad_alloc&) {
        error = "out of memory while decoding JPEG-LS data";
    }
    return false;
}

}  // namespace tarvex::imaging
