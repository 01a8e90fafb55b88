// The version of mdbtools, which reads Access dictionaries, as loaded at run time.
#pragma once

#include <string>

namespace tarvex::dictdb {

[[nodiscard]] std::string mdbtoolsVersion();

}  // namespace tarvex::dictdb
