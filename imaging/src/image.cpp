/*
 * Opens a DICOM data set from a file or from memory. The reader fills an element list, adopt hands
 * ownership of that list to a new ImageData, and only an ImageData whose open succeeds becomes an
 * Image. Frame, window and info calls forward to ImageData. guarded turns an out-of-memory
 * exception during decoding into a failed frame with error text.
 */
#include "imaging/image.h"

#include <new>

#include "image_data.h"

namespace tarvex::imaging {

namespace {

// Uses the reader's own text when it has one; otherwise it falls back to the bare status number.
std::string statusText(DCMStatus status) {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) == 0 && text != nullptr) {
        return text;
    }
    return "status " + std::to_string(status);
}

// A read that did not give the whole data set: the status text and what the reader found. A file
// that ends early hands out what was read; it is not shown as an image here, and is freed.
Image::Opened refusedRead(const char* what, DCMStatus status, DCMHandle& list) {
    // The reader may leave a partial list behind; it is destroyed so that it is not leaked.
    if (list.object != nullptr) {
        (void)DCM_DestroyElemList(&list);
    }
    Image::Opened failed;
    failed.error = std::string(what) + statusText(status);
    DCMReadError detail{};
    // The detail is appended only when it belongs to this same status and carries text.
    if (DCM_GetLastReadError(&detail) == 0 && detail.status == status && detail.text[0] != '\0') {
        failed.error += ": ";
        failed.error += detail.text;
    }
    return failed;
}

}  // namespace

Image::Image(std::unique_ptr<ImageData> data) : m_data(std::move(data)) {}
Image::~Image() = default;

Image::Opened Image::adopt(DCMHandle* list, const Limits& limits) {
    Opened opened;
    if (list == nullptr || list->kind != DCM_KIND_ELEMLIST || list->object == nullptr) {
        opened.error = "no element list to read";
        return opened;
    }
    // Ownership moves to this copy and the caller's handle is cleared, so only ImageData ever
    // destroys the list.
    const DCMHandle taken = *list;
    list->kind = DCM_KIND_NONE;
    list->object = nullptr;
    try {
        auto data = std::make_unique<ImageData>(taken, limits);
        // If open fails, data is destroyed here and its destructor frees the list, while
        // opened.error keeps the reason and opened.image stays empty.
        if (data->open(opened.error)) {
            opened.image.reset(new Image(std::move(data)));
        }
    } catch (const std::bad_alloc&) {
        opened.error = "out of memory while opening the image";
    }
    return opened;
}

Image::Opened Image::openFile(const std::string& path, const Limits& limits) {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const DCMStatus status = DCM_ReadFile(path.c_str(), &list);
    if (status != 0) {
        return refusedRead("cannot read the DICOM file - ", status, list);
    }
    return adopt(&list, limits);
}

Image::Opened Image::openMemory(const void* data, std::size_t size, const Limits& limits) {
    // DCM_ReadMemory takes a 32-bit size, so a larger buffer is refused instead of truncated.
    if (size > UINT32_MAX) {
        Opened failed;
        failed.error = "the data is larger than 4 GiB";
        return failed;
    }
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const DCMStatus status = DCM_ReadMemory(data, static_cast<uint32_t>(size), &list);
    if (status != 0) {
        return refusedRead("cannot read the DICOM data - ", status, list);
    }
    return adopt(&list, limits);
}

const ImageInfo& Image::info() const noexcept {
    return m_data->info();
}

uint32_t Image::frameCount() const noexcept {
    return m_data->info().frames;
}

uint32_t Image::availableFrames() const noexcept {
    return m_data->availableFrames();
}

// The decoders report bad data by result; memory running out is the one exception
// that can reach here, and it fails the frame like any other problem.
template <typename Body>
static bool guarded(std::string& error, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        error = "out of memory while decoding the frame";
        return false;
    }
}

bool Image::decodeFrame(uint32_t index, StoredFrame& out, std::string& error) const {
    return guarded(error, [&] { return m_data->decode(index, out, error); });
}

bool Image::modalityFrame(uint32_t index, ModalityFrame& out, std::string& error) const {
    return guarded(error, [&] { return m_data->modality(index, out, error); });
}

bool Image::renderFrame(uint32_t index, DisplayFrame& out, std::string& error) const {
    return guarded(error, [&] { return m_data->render(index, out, error); });
}

// When memory runs out, the caller gets no window instead of an exception.
std::optional<Window> Image::window(uint32_t index) const {
    try {
        return m_data->window(index);
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // reading the functional groups ran out of memory
    }
}

bool Image::inverted() const noexcept {
    return m_data->inverted();
}

DisplayFrame Image::applyWindow(const ModalityFrame& frame, const Window& window) const {
    return m_data->applyWindow(frame, window);
}

// Any value outside the listed enumerators falls through to "unknown".
const char* encodingName(Encoding encoding) noexcept {
    switch (encoding) {
        case Encoding::Native:
            return "native";
        case Encoding::Rle:
            return "RLE Lossless";
        case Encoding::Jpeg:
            return "JPEG";
        case Encoding::JpegLs:
            return "JPEG-LS";
        case Encoding::Jpeg2000:
            return "JPEG 2000";
        case Encoding::HighThroughputJpeg2000:
            return "High-Throughput JPEG 2000";
    }
    return "unknown";
}

}  // namespace tarvex::imaging
