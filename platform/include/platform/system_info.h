// Names of the machine, the user and the calling thread, as the event log records them.
#pragma once

#include <string>

namespace tarvex::platform {

std::string hostName();  // gethostname; empty when unknown
std::string userName();  // from the password database for the effective user; empty when unknown
long threadId();         // the kernel's thread id of the caller

}  // namespace tarvex::platform
