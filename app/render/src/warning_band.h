// The band a rendered report carries when its file ends early.
//
// The converter marks the XML of such a file with a processing instruction (see
// DCMXMLCONV_INCOMPLETE_PI in xmlconv) holding what the reader found. The band is put into the
// HTML the stylesheet made, right after <body>, so it shows whatever stylesheet renders the
// report (a user's own included), on screen, in print and in a PDF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace tarvex::render::detail {

// The processing instruction's name, as the converter writes it.
inline constexpr const char* kIncompleteInstruction = "tarvex-incomplete";

// The text of the instruction before the root element, when the report has one.
[[nodiscard]] std::optional<std::string> incompleteNote(const xmlDoc& doc);

// html with the band after its <body> tag (or its <html> tag, or at its start).
[[nodiscard]] std::string withWarningBand(const std::string& html, std::string_view detail);

}  // namespace tarvex::render::detail
