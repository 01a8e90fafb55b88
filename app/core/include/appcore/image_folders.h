// The folders, beyond the report's own, where the viewer and tarvex-convert look for the
// images a report refers to: INI section General, key "ImageFolders", absolute folders
// separated by ";" (a folder whose name holds ";" cannot be listed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::app {

inline constexpr char kImageFoldersKey[] = "ImageFolders";

// The list as the INI keeps it ("" for none); empty entries are dropped, blanks around an
// entry trimmed.
[[nodiscard]] std::vector<std::string> splitFolderList(std::string_view text);
[[nodiscard]] std::string joinFolderList(const std::vector<std::string>& folders);

// Through the INI store (CIniProfile): the list, or an empty one without a store.
[[nodiscard]] std::vector<std::string> readImageFolders();
// 1 when stored; 0 after the store's own message (a folder holding ";" is refused the same
// way, with "An image folder cannot hold ';': " + the folder).
[[nodiscard]] int writeImageFolders(const std::vector<std::string>& folders);

}  // namespace tarvex::app
