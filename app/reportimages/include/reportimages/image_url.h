// The addresses a report page uses for its pictures. The stylesheet writes them; the viewer
// answers them through its own URL scheme, and the HTML export replaces them with data: URIs.
//
//   tarvex-image:item/PATH           the picture of content item PATH ("1.2.3"): its image
//                                     (first referenced frame), with its graphic drawn
//   tarvex-image:item/PATH?frame=N   the same on frame N (1-based) of the referenced image
//
// A link to the same address opens the picture in the viewer's image pane.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::reportimages {

inline constexpr char kImageScheme[] = "tarvex-image";

struct ImageUrl {
    std::string itemPath;
    std::optional<uint32_t> frame;
    bool operator==(const ImageUrl&) const = default;
};

// nullopt for anything that is not one of the forms above (paths are digits and dots, the
// frame a number from 1).
[[nodiscard]] std::optional<ImageUrl> parseImageUrl(std::string_view url);
[[nodiscard]] std::string imageUrl(const ImageUrl& url);

}  // namespace tarvex::reportimages
