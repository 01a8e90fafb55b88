// JPEG 2000 (lossless and lossy, raw codestream or JP2 file) through OpenJPEG.
// OpenJPEG undoes the codestream's component transform itself, so YBR_RCT and
// YBR_ICT frames come out in RGB.
#include <algorithm>
#include <cstring>

#include "codec.h"

#include <openjpeg.h>

namespace tarvex::imaging {

namespace {

// Reading position over a caller-owned buffer; OpenJPEG reaches it through the user-data pointer,
// so frame must stay alive until decoding ends.
struct MemoryStream {
    std::span<const uint8_t> data;
    std::size_t at = 0;
};

// Copies at most count bytes and advances. At the end it returns (OPJ_SIZE_T)-1, which OpenJPEG
// takes as the end of the stream rather than a read of zero bytes.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const std::size_t left = stream->data.size() - stream->at;
    if (left == 0) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const std::size_t take = std::min<std::size_t>(count, left);
    std::memcpy(buffer, stream->data.data() + stream->at, take);
    stream->at += take;
    return take;
}

// Clamps the move so the position stays inside the buffer and returns the step actually taken.
// Example: at 10 of 100 bytes, a skip of 500 moves 90 and returns 90.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const auto left = static_cast<OPJ_OFF_T>(stream->data.size() - stream->at);
    const OPJ_OFF_T step = std::clamp<OPJ_OFF_T>(count, -static_cast<OPJ_OFF_T>(stream->at), left);
    stream->at = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(stream->at) + step);
    return step;
}

// Offsets from 0 to the buffer size inclusive are accepted; the size itself places the reader at
// the end.
OPJ_BOOL seekTo(OPJ_OFF_T offset, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (offset < 0 || static_cast<uint64_t>(offset) > stream->data.size()) {
        return OPJ_FALSE;
    }
    stream->at = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// Called from OpenJPEG's C code, which no exception may cross: a message that finds no memory
// to be kept is dropped, and the decoder's failure is reported without it.
void keepMessage(const char* text, void* user) noexcept {
    // Only the first error is kept and later ones are ignored; trailing newlines and spaces are
    // trimmed so the text reads well after a colon.
    auto* message = static_cast<std::string*>(user);
    if (message->empty() && text != nullptr) {
        try {
            *message = text;
        } catch (...) {
            return;
        }
        while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) {
            message->pop_back();
        }
    }
}

void ignoreMessage(const char* /*text*/, void* /*user*/) {}

// A buffer opening with these eight bytes is decoded as a JP2 file, anything else as a raw
// codestream.
bool isJp2File(std::span<const uint8_t> data) {
    static constexpr uint8_t kSignature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    return data.size() >= sizeof kSignature &&
           std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

// Deleters that let unique_ptr release each OpenJPEG object on every return path.
struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

}  // namespace

bool decodeJpeg2000(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
                    std::string& error) {
    MemoryStream source{frame, 0};
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(isJp2File(frame) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    // A 64 KiB internal buffer; OPJ_TRUE makes it an input stream.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!codec || !stream) {
        error = "out of memory while decoding JPEG 2000 data";
        return false;
    }
    std::string message;
    opj_set_error_handler(codec.get(), keepMessage, &message);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // The declared length tells OpenJPEG where the data ends.
    opj_stream_set_user_data_length(stream.get(), frame.size());
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* rawImage = nullptr;
    if (opj_setup_decoder(codec.get(), &parameters) == OPJ_FALSE ||
        opj_read_header(stream.get(), codec.get(), &rawImage) == OPJ_FALSE) {
        // rawImage is not yet owned by a unique_ptr here, so it is released by hand.
        opj_image_destroy(rawImage);
        error = "the JPEG 2000 header is corrupt" + (message.empty() ? "" : ": " + message);
        return false;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> image(rawImage);
    // Computed before the checks: with reversed corners the unsigned difference wraps, but the
    // test below refuses the frame first. Because of the short-circuit, frameFits runs only for a
    // non-negative size, and an empty error afterwards is taken to mean the negative case.
    const uint32_t width = image->x1 - image->x0;
    const uint32_t height = image->y1 - image->y0;
    if (image->x1 < image->x0 || image->y1 < image->y0 ||
        !frameFits(width, height, image->numcomps, layout, "JPEG 2000", error)) {
        if (error.empty()) {
            error = "the JPEG 2000 frame has a negative size";
        }
        return false;
    }
    for (uint32_t c = 0; c < image->numcomps; ++c) {
        // Each component must be full resolution and at most 16 bits, so its plane can be copied
        // pixel for pixel into the output.
        if (image->comps[c].dx != 1 || image->comps[c].dy != 1 || image->comps[c].prec > 16) {
            error = "subsampled or deeper than 16-bit JPEG 2000 components are not supported";
            return false;
        }
    }
    if (opj_decode(codec.get(), stream.get(), image.get()) == OPJ_FALSE ||
        opj_end_decompress(codec.get(), stream.get()) == OPJ_FALSE) {
        error = "the JPEG 2000 data is corrupt" + (message.empty() ? "" : ": " + message);
        return false;
    }
    const std::size_t pixels = std::size_t{width} * height;
    // OpenJPEG's separate planes are interleaved: sample c of pixel p lands at p * samples + c.
    // Example: with 3 samples, pixel 2's second component goes to index 7.
    out.values.resize(pixels * layout.samples);
    for (uint32_t c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // A component without data, or with dimensions other than the image's, cannot fill the
        // whole frame.
        if (comp.data == nullptr || comp.w != width || comp.h != height) {
            error = "the JPEG 2000 decoder delivered an incomplete frame";
            return false;
        }
        for (std::size_t p = 0; p < pixels; ++p) {
            out.values[p * layout.samples + c] = comp.data[p];
        }
    }
    // Without a component transform in the codestream the samples are what the data
    // set says; with one, OpenJPEG has already turned them back into RGB.
    out.color = layout.color;
    if (layout.samples == 3) {
        // Reads whether the default tile uses a component transform; missing info counts as none.
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
        const bool transformed = info != nullptr && info->m_default_tile_info.mct != 0;
        opj_destroy_cstr_info(&info);
        // YBR_ICT and YBR_RCT are relabelled RGB even without the flag.
        if (transformed || layout.color == ColorModel::YbrIct ||
            layout.color == ColorModel::YbrRct) {
            out.color = ColorModel::Rgb;
        }
    }
    padToLayout(out, width, height, layout);
    out.masked = false;
    return true;
}

}  // namespace tarvex::imaging
