// Text of a failed system call, shared by the file services.
#pragma once

#include <cstring>
#include <string>

namespace tarvex::platform {

// "what: <the system's text for code>".
inline std::string errnoText(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

}  // namespace tarvex::platform
