// One function per parser under fuzzing: each takes the raw input, drives the
// parser the way the viewer does and returns "" or a description of a broken
// invariant. The libFuzzer entry points abort on a description; the
// regression replay test expects "" for every committed input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dcm {
class DCMElemList;
}

namespace tarvex::fuzz {

// Writes the list in each native transfer syntax and reads it back; the list
// is left as it was. "" when every copy reads back as the same tree.
std::string WriteBack(dcm::DCMElemList& list);

// DCM_ReadMemory; what was read, written in each native transfer syntax, must
// read back as the same tree; then the XML conversion to a file, which must
// parse back.
std::string ReadAndConvert(const uint8_t* data, size_t size);
// The toolkit dictionary loader (brace and paren lines, "#!BinRTC" images).
std::string ToolkitDictionary(const uint8_t* data, size_t size);
// The viewer's text dictionary loader and its lookups.
std::string TextDictionary(const uint8_t* data, size_t size);
// The INI store over the input as its file: reads, a write read back, the tidy step.
std::string IniStore(const uint8_t* data, size_t size);
// The bundled report stylesheet applied to the input as the report XML.
std::string RenderReport(const uint8_t* data, size_t size);
// Our RLE decoder: the first 4 bytes choose the frame's layout, the rest is the frame.
std::string RleFrame(const uint8_t* data, size_t size);
// Our JPEG decoders (lossless and 12-bit sequential) the same way.
std::string JpegFrame(const uint8_t* data, size_t size);
// A DICOM image from memory through the whole display pipeline: every frame decoded,
// shown, its modality values windowed.
std::string ImagePipeline(const uint8_t* data, size_t size);

}  // namespace tarvex::fuzz
