// What the window shows for an encapsulated document instead of a converted report: the PDF
// itself (the browser engine's own PDF viewer shows, searches and prints it), or a CDA
// document made readable (its sections' narrative as a page, its XML below them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::app {

struct EncapsulatedPage {
    bool ok = false;
    std::string pagePath;  // the file to show
    std::string message;   // why not, when !ok
};

// For a DICOM file holding an encapsulated PDF or CDA document: writes the file to show beside
// target (target + ".pdf" or ".html") and names it. nullopt for every other file.
[[nodiscard]] std::optional<EncapsulatedPage> prepareEncapsulatedPage(const std::string& path,
                                                                      const std::string& target);

// The readable HTML page of a CDA document (its bytes); title heads it.
[[nodiscard]] std::string cdaPage(const std::vector<uint8_t>& bytes, const std::string& title);

}  // namespace tarvex::app
