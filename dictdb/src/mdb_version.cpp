#include "dictdb/mdb_version.h"

#include <mdbtools.h>

namespace tarvex::dictdb {

std::string mdbtoolsVersion() {
    const char* version = mdb_get_version();
    return version != nullptr ? version : "";
}

}  // namespace tarvex::dictdb
