// High-Throughput JPEG 2000 through OpenJPH. OpenJPH reports errors by calling a
// process-wide handler: ours turns them into an exception carrying the text, and
// its warnings and notes are kept off the terminal.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "codec.h"
#include "j2k_codestream_check.h"

#include <openjph/ojph_arch.h>
#include <openjph/ojph_codestream.h>
#include <openjph/ojph_file.h>
#include <openjph/ojph_mem.h>
#include <openjph/ojph_message.h>
#include <openjph/ojph_params.h>

namespace tarvex::imaging {

namespace {

// OpenJPH's handler classes have no virtual destructor; ours live for the whole
// process and are never deleted through the base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class DecodeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Installed as OpenJPH's error handler. The throw unwinds out of the library call and is caught in
// decodeHtj2k, which turns it into error text.
class ThrowingError final : public ojph::message_error {
public:
    void operator()(int /*code*/, const char* /*file*/, int /*line*/, const char* format,
                    ...) override {
        char text[256];
        va_list args;
        va_start(args, format);
        // Messages longer than 255 characters are cut short; vsnprintf still ends the buffer with
        // a terminator.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        throw DecodeFailure(text);
    }
};

class SilentWarning final : public ojph::message_warning {
public:
    void operator()(int /*code*/, const char* /*file*/, int /*line*/, const char* /*format*/,
                    ...) override {}
};

class SilentInfo final : public ojph::message_info {
public:
    void operator()(int /*code*/, const char* /*file*/, int /*line*/, const char* /*format*/,
                    ...) override {}
};

#pragma GCC diagnostic pop

// The handlers are process-wide, so call_once installs them once, even when first decodes run
// concurrently. The handler objects are static, so the pointers handed to OpenJPH stay valid for
// the whole process.
void configureMessagesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        static ThrowingError error;
        static SilentWarning warning;
        static SilentInfo info;
        ojph::configure_error(&error);
        ojph::configure_warning(&warning);
        ojph::configure_info(&info);
    });
}

}  // namespace

bool decodeHtj2k(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
                 std::string& error) {
    // Must run before any OpenJPH call, so that errors raised there reach ThrowingError.
    configureMessagesOnce();
    // OpenJPH sizes its buffers from the headers as they stand: check them first.
    if (std::string problem; !checkJ2kCodestream(frame, problem)) {
        error = "the HTJ2K data is corrupt: " + problem;
        return false;
    }
    try {
        ojph::mem_infile file;
        file.open(frame.data(), frame.size());
        ojph::codestream codestream;
        codestream.read_headers(&file);
        ojph::param_siz siz = codestream.access_siz();
        const ojph::point extent = siz.get_image_extent();
        const ojph::point offset = siz.get_image_offset();
        // These are unsigned subtractions; the check below rejects an offset past the extent
        // before either value is used.
        const uint32_t width = extent.x - offset.x;
        const uint32_t height = extent.y - offset.y;
        const uint32_t components = siz.get_num_components();
        // When extent < offset, the check stops before frameFits runs and error stays empty, so
        // the negative-size text is set; otherwise frameFits has already written its own reason.
        if (extent.x < offset.x || extent.y < offset.y ||
            !frameFits(width, height, components, layout, "HTJ2K", error)) {
            if (error.empty()) {
                error = "the HTJ2K frame has a negative size";
            }
            return false;
        }
        for (uint32_t c = 0; c < components; ++c) {
            const ojph::point step = siz.get_downsampling(c);
            // Capping depth at 16 also keeps the shifts for the clamp range inside int32.
            if (step.x != 1 || step.y != 1 || siz.get_bit_depth(c) > 16) {
                error = "subsampled or deeper than 16-bit HTJ2K components are not supported";
                return false;
            }
        }
        const bool transformed = codestream.access_cod().is_using_color_transform();
        // In interleaved mode each pull yields one line of one component, with the components in
        // turn for each row, which is the order the loops below expect.
        codestream.set_planar(false);
        codestream.create();
        out.values.resize(std::size_t{width} * height * components);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t c = 0; c < components; ++c) {
                ojph::ui32 component = 0;
                ojph::line_buf* line = codestream.pull(component);
                // The component index comes back from pull and is used to place the samples, so it
                // is range-checked along with the line length.
                if (line == nullptr || component >= components || line->size < width) {
                    error = "the HTJ2K decoder delivered an incomplete frame";
                    return false;
                }
                // Lossy data can overshoot its range by a little: clamp, as OpenJPEG does.
                const uint32_t depth = siz.get_bit_depth(component);
                const bool isSigned = siz.is_signed(component);
                // Example: unsigned 12-bit clamps to 0 to 4095, and signed 12-bit to -2048 to
                // 2047.
                const int32_t low = isSigned ? -(int32_t{1} << (depth - 1)) : 0;
                const int32_t high =
                    isSigned ? (int32_t{1} << (depth - 1)) - 1 : (int32_t{1} << depth) - 1;
                // Output is pixel-interleaved. Example: with width 4 and 3 components, row 1,
                // component 2 starts at 14, and x = 1 lands at 17.
                int32_t* dest = out.values.data() + std::size_t{y} * width * components + component;
                for (uint32_t x = 0; x < width; ++x) {
                    dest[std::size_t{x} * components] = std::clamp(line->i32[x], low, high);
                }
            }
        }
        codestream.close();
        padToLayout(out, width, height, layout);
        // A three-sample frame that used the codestream's colour transform, or one declared ICT or
        // RCT, is reported as RGB; any other frame keeps its declared model.
        out.color = (layout.samples == 3 && transformed) || layout.color == ColorModel::YbrIct ||
                            layout.color == ColorModel::YbrRct
                        ? ColorModel::Rgb
                        : layout.color;
        // Values are not limited to Bits Stored here, so the caller masks them.
        out.masked = false;
        return true;
    } catch (const DecodeFailure& failure) {
        error = std::string("the HTJ2K data is corrupt: ") + failure.what();
    } catch (const std::bad_alloc&) {
        error = "out of memory while decoding HTJ2K data";
    } catch (const std::exception& failure) {
        error = std::string("the HTJ2K data is corrupt: ") + failure.what();
    }
    return false;
}

}  // namespace tarvex::imaging
