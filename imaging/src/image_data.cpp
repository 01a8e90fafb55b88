/*
 * Reads and checks an image's attributes from an element list it owns, then decodes frames. open
 * must run first. It finds Pixel Data, validates the attributes, picks the encoding, fills
 * m_layout, counts the frames actually present, and reads the LUTs, palette and Presentation LUT
 * Shape. decode checks the index against the declared and available counts, gathers the frame's
 * bytes, runs the decoder for m_info.encoding, then masks and colour-converts the samples. Rescale
 * and window values are looked up per frame: per-frame groups first, then shared groups, then the
 * top-level data set.
 */
#include "image_data.h"

#include <algorithm>

#include "color.h"
#include "dcm/core/vr.h"
#include "stored_values.h"
#include "syntax.h"

namespace tarvex::imaging {

namespace {

constexpr uint32_t kTransferSyntax = tagOf(0x0002, 0x0010);
constexpr uint32_t kSamplesPerPixel = tagOf(0x0028, 0x0002);
constexpr uint32_t kPhotometric = tagOf(0x0028, 0x0004);
constexpr uint32_t kPlanarConfiguration = tagOf(0x0028, 0x0006);
constexpr uint32_t kNumberOfFrames = tagOf(0x0028, 0x0008);
constexpr uint32_t kRows = tagOf(0x0028, 0x0010);
constexpr uint32_t kColumns = tagOf(0x0028, 0x0011);
constexpr uint32_t kBitsAllocated = tagOf(0x0028, 0x0100);
constexpr uint32_t kBitsStored = tagOf(0x0028, 0x0101);
constexpr uint32_t kHighBit = tagOf(0x0028, 0x0102);
constexpr uint32_t kPixelRepresentation = tagOf(0x0028, 0x0103);
constexpr uint32_t kWindowCenter = tagOf(0x0028, 0x1050);
constexpr uint32_t kWindowWidth = tagOf(0x0028, 0x1051);
constexpr uint32_t kRescaleIntercept = tagOf(0x0028, 0x1052);
constexpr uint32_t kRescaleSlope = tagOf(0x0028, 0x1053);
constexpr uint32_t kVoiLutFunction = tagOf(0x0028, 0x1056);
constexpr uint32_t kModalityLutSequence = tagOf(0x0028, 0x3000);
constexpr uint32_t kVoiLutSequence = tagOf(0x0028, 0x3010);
constexpr uint32_t kFrameVoiLutSequence = tagOf(0x0028, 0x9132);
constexpr uint32_t kPixelValueTransformationSequence = tagOf(0x0028, 0x9145);
constexpr uint32_t kPresentationLutShape = tagOf(0x2050, 0x0020);
constexpr uint32_t kSharedFunctionalGroups = tagOf(0x5200, 0x9229);
constexpr uint32_t kPerFrameFunctionalGroups = tagOf(0x5200, 0x9230);
// These two are only checked to tell floating-point images apart from files that have no pixel
// data at all.
constexpr uint32_t kFloatPixelData = tagOf(0x7FE0, 0x0008);
constexpr uint32_t kDoubleFloatPixelData = tagOf(0x7FE0, 0x0009);
constexpr uint32_t kPixelData = tagOf(0x7FE0, 0x0010);

// Matching is exact and case-sensitive; any text not listed gives nullopt.
std::optional<ColorModel> colorModelOf(std::string_view text) {
    struct Name {
        std::string_view text;
        ColorModel model;
    };
    static constexpr Name kNames[] = {
        {"MONOCHROME1", ColorModel::Monochrome1},
        {"MONOCHROME2", ColorModel::Monochrome2},
        {"PALETTE COLOR", ColorModel::PaletteColor},
        {"RGB", ColorModel::Rgb},
        {"YBR_FULL", ColorModel::YbrFull},
        {"YBR_FULL_422", ColorModel::YbrFull422},
        {"YBR_PARTIAL_422", ColorModel::YbrPartial422},
        {"YBR_PARTIAL_420", ColorModel::YbrPartial420},
        {"YBR_ICT", ColorModel::YbrIct},
        {"YBR_RCT", ColorModel::YbrRct},
    };
    for (const Name& name : kNames) {
        if (name.text == text) {
            return name.model;
        }
    }
    return std::nullopt;
}

bool isGray(ColorModel color) {
    return color == ColorModel::Monochrome1 || color == ColorModel::Monochrome2;
}

std::optional<Window> windowIn(const DataSet& dataSet) {
    std::optional<double> center = dataSet.decimal(kWindowCenter);
    std::optional<double> width = dataSet.decimal(kWindowWidth);
    // Both values are needed; either one alone gives no window.
    if (!center || !width) {
        return std::nullopt;
    }
    Window window{*center, *width, VoiFunction::Linear};
    // Absent or unrecognised function text keeps Linear.
    const std::string_view function = dataSet.text(kVoiLutFunction);
    if (function == "LINEAR_EXACT") {
        window.function = VoiFunction::LinearExact;
    } else if (function == "SIGMOID") {
        window.function = VoiFunction::Sigmoid;
    }
    return window;
}

std::string frameCountText(uint32_t frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

}  // namespace

// The element list taken over from Image::adopt is owned here and freed once.
ImageData::~ImageData() {
    if (m_list.object != nullptr) {
        (void)DCM_DestroyElemList(&m_list);
    }
}

bool ImageData::readAttributes(std::string& error) {
    const DataSet& ds = *m_dataSet;
    std::optional<uint16_t> rows = ds.uint16(kRows);
    std::optional<uint16_t> columns = ds.uint16(kColumns);
    std::optional<uint16_t> bitsAllocated = ds.uint16(kBitsAllocated);
    if (!rows || !columns || !bitsAllocated) {
        error = "the image has no Rows, Columns or Bits Allocated";
        return false;
    }
    m_info.rows = *rows;
    m_info.columns = *columns;
    m_info.bitsAllocated = *bitsAllocated;
    // Absent attributes take defaults: one sample, Bits Stored equal to Bits Allocated, and High
    // Bit one below Bits Stored.
    m_info.samplesPerPixel = ds.uint16(kSamplesPerPixel).value_or(1);
    m_info.bitsStored = ds.uint16(kBitsStored).value_or(m_info.bitsAllocated);
    // If Bits Stored is 0, this wraps to 65535 as uint16, and the range check below rejects it.
    m_info.highBit = ds.uint16(kHighBit).value_or(static_cast<uint16_t>(m_info.bitsStored - 1));
    m_info.signedPixels = ds.uint16(kPixelRepresentation).value_or(0) == 1;
    m_info.planarConfiguration = ds.uint16(kPlanarConfiguration).value_or(0);
    m_info.photometric = std::string(ds.text(kPhotometric));
    if (m_info.photometric.empty()) {
        m_info.photometric = m_info.samplesPerPixel == 3 ? "RGB" : "MONOCHROME2";
    }
    std::optional<int64_t> frames = ds.integerText(kNumberOfFrames);
    // When present, Number of Frames must parse as 1 to 2^31-1; when absent, the image has one
    // frame.
    if (ds.has(kNumberOfFrames) && (!frames || *frames < 1 || *frames > 0x7FFFFFFF)) {
        error = "Number of Frames '" + std::string(ds.text(kNumberOfFrames)) + "' is not valid";
        return false;
    }
    m_info.frames = frames ? static_cast<uint32_t>(*frames) : 1;

    if (m_info.rows == 0 || m_info.columns == 0) {
        error = "the image is empty (" + std::to_string(m_info.columns) + "x" +
                std::to_string(m_info.rows) + ")";
        return false;
    }
    std::optional<ColorModel> color = colorModelOf(m_info.photometric);
    if (!color) {
        error = "Photometric Interpretation '" + m_info.photometric + "' is not supported";
        return false;
    }
    m_info.color = *color;
    // Monochrome and palette images need one sample; every other listed model needs three.
    const uint16_t samplesNeeded =
        isGray(m_info.color) || m_info.color == ColorModel::PaletteColor ? 1 : 3;
    if (m_info.samplesPerPixel != samplesNeeded) {
        error = std::to_string(m_info.samplesPerPixel) + " samples per pixel do not fit " +
                m_info.photometric;
        return false;
    }
    const uint16_t bits = m_info.bitsAllocated;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32) {
        error = "Bits Allocated " + std::to_string(bits) + " is not supported";
        return false;
    }
    if (bits == 1 && m_info.samplesPerPixel != 1) {
        error = "1-bit pixels need one sample per pixel";
        return false;
    }
    // Example: Bits Allocated 16, Bits Stored 12 and High Bit 11 pass; High Bit 10 fails because
    // 10 + 1 < 12.
    if (m_info.bitsStored < 1 || m_info.bitsStored > bits || m_info.highBit >= bits ||
        m_info.highBit + 1 < m_info.bitsStored) {
        error = "Bits Stored " + std::to_string(m_info.bitsStored) + " and High Bit " +
                std::to_string(m_info.highBit) + " do not fit Bits Allocated " +
                std::to_string(bits);
        return false;
    }
    if (m_info.bitsStored == 32 && !m_info.signedPixels) {
        error = "unsigned 32-bit pixels are not supported";
        return false;
    }
    // Decoded samples are held 4 bytes each; rows and columns are 16-bit, so this cannot
    // overflow, and a frame larger than the budget is refused before anything is made.
    const uint64_t frameBytes = uint64_t{m_info.rows} * m_info.columns * m_info.samplesPerPixel * 4;
    // Example: 512 x 512 with 3 samples needs 3,145,728 bytes, which the message shows as 3 MiB.
    if (frameBytes > m_limits.maxFrameBytes) {
        error = "a frame of " + std::to_string(m_info.columns) + "x" + std::to_string(m_info.rows) +
                " needs " + std::to_string(frameBytes >> 20) + " MiB, more than the budget of " +
                std::to_string(m_limits.maxFrameBytes >> 20) + " MiB";
        return false;
    }
    return true;
}

bool ImageData::chooseEncoding(std::string& error) {
    m_info.transferSyntax = std::string(m_dataSet->text(kTransferSyntax));
    // Unencapsulated data is native, whatever the transfer syntax says.
    if (!m_pixelData->isEncapsulated()) {
        m_info.encoding = Encoding::Native;
        return true;
    }
    const SyntaxEntry* syntax = findSyntax(m_info.transferSyntax);
    // A syntax known to the table but carrying no encoding cannot be decoded at all.
    if (syntax != nullptr && !syntax->encoding) {
        error = "pixel data in " + std::string(syntax->name) + " (" + m_info.transferSyntax +
                ") cannot be decoded";
        return false;
    }
    // A listed syntax counts as encapsulated when its encoding is not native, or when it is the
    // one UID named here, whose native encoding is then decoded fragment by fragment.
    const bool encapsulatedSyntax =
        syntax != nullptr && (*syntax->encoding != Encoding::Native ||
                              m_info.transferSyntax == "1.2.840.10008.1.2.1.98");
    if (encapsulatedSyntax) {
        m_info.encoding = *syntax->encoding;
        return true;
    }
    // Fragments under a native or unknown syntax: the data tells what it is.
    const std::span<const uint8_t> first = m_pixelData->fragment(1);
    // The first data fragment decides; fragment 0 is the offset table.
    std::optional<Encoding> sniffed = sniffEncoding(first);
    if (!sniffed) {
        error = "the encapsulated pixel data is in no format known here (transfer syntax '" +
                m_info.transferSyntax + "')";
        return false;
    }
    m_info.encoding = *sniffed;
    return true;
}

void ImageData::readPipeline() {
    const DataSet& ds = *m_dataSet;
    if (std::optional<Element> sequence = ds.find(kModalityLutSequence)) {
        if (std::optional<DataSet> item = sequence->item(0)) {
            Lut lut;
            // A broken Modality LUT is recorded in m_lutProblem and left unused, so modalityFor
            // falls back to the rescale values.
            if (readLut(*item, m_info.signedPixels, lut, m_lutProblem)) {
                m_modalityLut = std::move(lut);
            } else {
                m_lutProblem = "the Modality LUT cannot be used: " + m_lutProblem;
            }
        }
    }
    if (std::optional<Element> sequence = ds.find(kVoiLutSequence)) {
        if (std::optional<DataSet> item = sequence->item(0)) {
            // VOI input is the modality output, negative when the rescale makes it so.
            const bool signedInput =
                m_info.signedPixels || ds.decimal(kRescaleIntercept).value_or(0) < 0;
            Lut lut;
            std::string ignored;
            if (readLut(*item, signedInput, lut, ignored)) {
                m_voiLut = std::move(lut);  // a broken VOI LUT falls back to min-max
            }
        }
    }
    if (m_info.color == ColorModel::PaletteColor) {
        // Channels are read in order, and the loop ends at the first failure, whose reason stays
        // in m_paletteProblem.
        for (int channel = 0; channel < 3 && m_paletteProblem.empty(); ++channel) {
            if (!readPalette(ds, channel, m_palette[static_cast<std::size_t>(channel)],
                             m_paletteProblem)) {
                break;
            }
        }
    }
    const std::string_view shape = ds.text(kPresentationLutShape);
    // INVERSE always inverts and IDENTITY never does; when the shape is neither, only MONOCHROME1
    // images are inverted.
    m_inverted =
        shape == "INVERSE" || (shape != "IDENTITY" && m_info.color == ColorModel::Monochrome1);
}

bool ImageData::open(std::string& error) {
    // Every later step reads through m_dataSet, so this must come first.
    m_dataSet = DataSet::fromHandle(&m_list);
    if (!m_dataSet) {
        error = "no data set to read";
        return false;
    }
    m_pixelData = m_dataSet->find(kPixelData);
    if (!m_pixelData) {
        error = m_dataSet->has(kFloatPixelData) || m_dataSet->has(kDoubleFloatPixelData)
                    ? "floating-point pixel data is not supported"
                    : "not an image: the file holds no Pixel Data";
        return false;
    }
    // chooseEncoding runs only after readAttributes succeeds, and the layout below copies their
    // results.
    if (!readAttributes(error) || !chooseEncoding(error)) {
        return false;
    }
    m_layout.rows = m_info.rows;
    m_layout.columns = m_info.columns;
    m_layout.samples = m_info.samplesPerPixel;
    m_layout.bitsAllocated = m_info.bitsAllocated;
    m_layout.bitsStored = m_info.bitsStored;
    m_layout.highBit = m_info.highBit;
    m_layout.signedPixels = m_info.signedPixels;
    m_layout.planar = m_info.planarConfiguration == 1;
    m_layout.color = m_info.color;
    m_layout.bigEndian = m_pixelData->bigEndian();
    // Big-endian OB data is a byte stream; OW (or an unknown VR) swaps 16-bit words,
    // wider samples swap in their own width.
    m_layout.swapUnit = m_info.bitsAllocated > 16 ? static_cast<uint16_t>(m_info.bitsAllocated / 8)
                                                  : (m_pixelData->vr() == dcm::vr::OB ? 1 : 2);
    if (m_pixelData->isEncapsulated()) {
        m_fragments.build(*m_pixelData, *m_dataSet, m_info.frames, m_info.encoding);
        // Counts only the unbroken run of frames found from frame 0.
        m_available = m_fragments.available();
    } else {
        // 4:2:2 data keeps two samples per pixel. Frames are at most a few GiB of bits and
        // the value at most 4 GiB, so none of this overflows.
        const bool halfChroma =
            m_info.samplesPerPixel == 3 &&
            (m_info.color == ColorModel::YbrFull422 || m_info.color == ColorModel::YbrPartial422);
        // Example: 4:2:2 data of 4 x 2 pixels at 8 bits takes 4 x 2 x 2 x 8 = 128 bits per frame.
        m_frameBits =
            (halfChroma ? m_layout.pixels() * 2 : m_layout.sampleCount()) * m_info.bitsAllocated;
        const uint64_t dataBits = uint64_t{m_pixelData->bytes().size()} * 8;
        // Rounded up, so a last frame that is cut short still counts. Example: 400 bits of data
        // and 192-bit frames give 3, capped at Number of Frames. m_frameBits is never 0, because
        // rows, columns and bits were checked to be nonzero.
        m_available = static_cast<uint32_t>(
            std::min<uint64_t>(m_info.frames, (dataBits + m_frameBits - 1) / m_frameBits));
    }
    readPipeline();
    return true;
}

std::optional<DataSet> ImageData::functionalGroup(uint32_t index, uint32_t sequence) const {
    // Takes the given item of the groups sequence, then the first item of the wanted inner
    // sequence inside it; any missing level gives nullopt.
    auto groupItem = [&](uint32_t groups, std::size_t item) -> std::optional<DataSet> {
        std::optional<Element> all = m_dataSet->find(groups);
        std::optional<DataSet> frame = all ? all->item(item) : std::nullopt;
        std::optional<Element> inner = frame ? frame->find(sequence) : std::nullopt;
        return inner ? inner->item(0) : std::nullopt;
    };
    // A frame's own group wins; otherwise the first shared item is used.
    if (std::optional<DataSet> own = groupItem(kPerFrameFunctionalGroups, index)) {
        return own;
    }
    return groupItem(kSharedFunctionalGroups, 0);
}

ModalityTransform ImageData::modalityFor(uint32_t index) const {
    ModalityTransform transform;
    // A usable Modality LUT overrides rescale; the pointer stays valid as long as this ImageData
    // lives.
    if (m_modalityLut) {
        transform.lut = &*m_modalityLut;
        return transform;
    }
    std::optional<DataSet> group = functionalGroup(index, kPixelValueTransformationSequence);
    // The group is used only when it holds Rescale Slope; otherwise both values come from the
    // top-level data set, defaulting to slope 1 and intercept 0.
    const DataSet& source = group && group->has(kRescaleSlope) ? *group : *m_dataSet;
    transform.slope = source.decimal(kRescaleSlope).value_or(1.0);
    transform.intercept = source.decimal(kRescaleIntercept).value_or(0.0);
    return transform;
}

std::optional<Window> ImageData::window(uint32_t index) const {
    // The frame's group counts only when it yields both center and width; otherwise the top-level
    // values are used.
    if (std::optional<DataSet> group = functionalGroup(index, kFrameVoiLutSequence)) {
        if (std::optional<Window> window = windowIn(*group)) {
            return window;
        }
    }
    return windowIn(*m_dataSet);
}

bool ImageData::frameBytes(uint32_t index, std::span<const uint8_t>& bytes,
                           std::vector<uint8_t>& joined, std::string& error) const {
    if (!m_fragments.found(index)) {
        error = "the frame is not in the pixel data";
        return false;
    }
    const FragmentRange range = m_fragments.range(index);
    // A single fragment is viewed in place, without copying.
    if (range.end - range.first == 1) {
        bytes = m_pixelData->fragment(range.first);
        return true;
    }
    std::size_t total = 0;
    for (uint32_t f = range.first; f < range.end; ++f) {
        total += m_pixelData->fragment(f).size();
    }
    // Several fragments are concatenated into joined, which the caller owns; bytes then views
    // joined, so joined must outlive it.
    joined.reserve(total);
    for (uint32_t f = range.first; f < range.end; ++f) {
        std::span<const uint8_t> part = m_pixelData->fragment(f);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    bytes = joined;
    return true;
}

bool ImageData::decode(uint32_t index, StoredFrame& out, std::string& error) const {
    // Frame numbers in messages are 1-based.
    if (index >= m_info.frames) {
        error = "there is no frame " + std::to_string(index + 1) + " (the image has " +
                frameCountText(m_info.frames) + ")";
        return false;
    }
    if (index >= m_available) {
        error = "frame " + std::to_string(index + 1) + " is missing: the pixel data holds " +
                (m_available == 0 ? std::string("none") : "only " + std::to_string(m_available)) +
                " of the " + frameCountText(m_info.frames);
        // A reason recorded while building the frame table replaces the count message.
        if (!m_fragments.problem().empty()) {
            error = m_fragments.problem();
        }
        return false;
    }
    DecodedSamples samples;
    bool decoded = false;
    if (!m_pixelData->isEncapsulated()) {
        // Native frames are found by bit offset. Example: with 128-bit frames, frame 2 starts at
        // bit 256.
        decoded = decodeNative(m_pixelData->bytes(), uint64_t{index} * m_frameBits, m_layout,
                               samples, error);
    } else {
        std::span<const uint8_t> bytes;
        std::vector<uint8_t> joined;
        if (!frameBytes(index, bytes, joined, error)) {
            return false;
        }
        switch (m_info.encoding) {
            case Encoding::Native:
                // Here the frame's own bytes hold exactly one frame, so decoding starts at bit 0.
                decoded = decodeNative(bytes, 0, m_layout, samples, error);
                break;
            case Encoding::Rle:
                decoded = decodeRle(bytes, m_layout, samples, error);
                break;
            case Encoding::Jpeg:
                decoded = decodeJpeg(bytes, m_layout, samples, error);
                break;
            case Encoding::JpegLs:
                decoded = decodeJpegLs(bytes, m_layout, samples, error);
                break;
            case Encoding::Jpeg2000:
                decoded = decodeJpeg2000(bytes, m_layout, samples, error);
                break;
            case Encoding::HighThroughputJpeg2000:
                decoded = decodeHtj2k(bytes, m_layout, samples, error);
                break;
        }
    }
    if (!decoded) {
        return false;
    }
    // Values the decoder has not already limited to Bits Stored are masked here.
    if (!samples.masked) {
        StoredValueMask(m_info.bitsStored, m_info.signedPixels).apply(samples.values);
    }
    // Models that isYbrModel accepts are converted numerically to RGB using Bits Stored.
    if (isYbrModel(samples.color)) {
        ybrToRgb(samples.values, samples.color, m_info.bitsStored);
        samples.color = ColorModel::Rgb;
    }
    // ICT and RCT are only relabelled as RGB; their values are not converted here.
    if (samples.color == ColorModel::YbrIct || samples.color == ColorModel::YbrRct) {
        samples.color = ColorModel::Rgb;
    }
    out.rows = m_info.rows;
    out.columns = m_info.columns;
    out.samples = m_info.samplesPerPixel;
    out.color = samples.color;
    out.values = std::move(samples.values);
    return true;
}

}  // namespace tarvex::imaging
