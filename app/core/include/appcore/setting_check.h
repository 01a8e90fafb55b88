// The Setting dialog's checks, run before either path is kept: each must name a file this
// process can read and that really loads, the dictionary as text (".txt") or as an Access
// database (".mdb"), the stylesheet as XSLT that compiles. A failure's text names the path.
// The loaded dictionary and the INI file are not touched.
#pragma once

#include <optional>
#include <string>

namespace tarvex::app {

// nullopt when path can serve as the tag dictionary; else why not.
[[nodiscard]] std::optional<std::string> checkDictionaryFile(const std::string& path);
// nullopt when path can serve as the report stylesheet; else why not.
[[nodiscard]] std::optional<std::string> checkStylesheetFile(const std::string& path);

}  // namespace tarvex::app
