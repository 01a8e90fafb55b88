// JPEG baseline, extended and progressive (8-bit samples) through libjpeg-turbo.
//
// The colour transform follows Photometric Interpretation, not libjpeg's guess from
// JFIF/Adobe markers: YBR_* frames are converted from YCbCr to RGB, RGB frames are
// taken as they are. Data that libjpeg only warns about (a premature end, bad
// Huffman codes) fails the frame instead of showing it half grey.
//
// libjpeg reports errors by longjmp: the function holding setjmp keeps no C++
// object of its own, and writes only into objects its caller owns.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "codec.h"

#include <jerror.h>
#include <jpeglib.h>

namespace tarvex::imaging {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failWithMessage(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void onError(j_common_ptr cinfo) {
    failWithMessage(cinfo);
}

// Warnings that mean the picture is damaged end the decoding; the rest are ignored.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) {
        return;
    }
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
            failWithMessage(cinfo);
        default:
            break;
    }
}

bool isYbr(ColorModel color) {
    return color == ColorModel::YbrFull || color == ColorModel::YbrFull422 ||
           color == ColorModel::YbrPartial422 || color == ColorModel::YbrPartial420 ||
           color == ColorModel::YbrIct;
}

}  // namespace

bool decodeJpegDct(std::span<const uint8_t> frame, const FrameLayout& layout, DecodedSamples& out,
                   std::string& error) {
    jpeg_decompress_struct cinfo{};
    ErrorManager manager{};
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = onError;
    manager.pub.emit_message = onMessage;
    manager.message[0] = '\0';
    if (setjmp(manager.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("the JPEG data is corrupt: ") + manager.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, frame.data(), static_cast<unsigned long>(frame.size()));
    (void)jpeg_read_header(&cinfo, TRUE);
    if (!frameFits(cinfo.image_width, cinfo.image_height,
                   static_cast<uint32_t>(cinfo.num_components), layout, "JPEG", error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.color = layout.color;
    if (cinfo.num_components == 3) {
        if (isYbr(layout.color)) {
            cinfo.jpeg_color_space = JCS_YCbCr;
            out.color = ColorModel::Rgb;
        } else {
            cinfo.jpeg_color_space = JCS_RGB;
        }
        cinfo.out_color_space = JCS_RGB;
    } else if (cinfo.num_components == 1) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    }
    cinfo.dct_method = JDCT_ISLOW;
    (void)jpeg_start_decompress(&cinfo);
    const JDIMENSION rowSamples =
        cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components);
    if (cinfo.output_components != layout.samples ||
        rowSamples != cinfo.image_width * layout.samples) {
        jpeg_destroy_decompress(&cinfo);
        error = "the JPEG decoder delivers a different pixel layout than the image has";
        return false;
    }
    const uint32_t width = cinfo.image_width;
    const uint32_t height = cinfo.image_height;
    out.values.resize(std::size_t{width} * height * layout.samples);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                rowSamples, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        int32_t* dest =
            out.values.data() + static_cast<std::size_t>(cinfo.output_scanline) * rowSamples;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
            break;
        }
        for (JDIMENSION i = 0; i < rowSamples; ++i) {
            dest[i] = row[0][i];
        }
    }
    (void)jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    padToLayout(out, width, height, layout);
    out.masked = false;
    return true;
}

}  // namespace tarvex::imaging
