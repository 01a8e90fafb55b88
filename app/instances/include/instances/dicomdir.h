// The instances a DICOMDIR lists, with the files they are in.
//
// A record's Referenced File ID is a path below the DICOMDIR's own folder, one component per
// value. Nothing in it is trusted: a component that is empty, "." or "..", or holds a "/",
// refuses the record, and so does a file that resolves (through symlinks) to anywhere
// outside the folder. Names are matched exactly first, then without regard to case (a CD
// mounted on Linux often shows its upper-case names in lower case).
#pragma once

#include <string>
#include <vector>

namespace tarvex::instances {

struct DicomdirEntry {
    std::string sopInstanceUid;
    std::string sopClassUid;  // as the record gives it (may be empty)
    std::string path;     // where the record says the file is (canonical when it exists)
    bool exists = false;  // false: the record names a file that is not there
};

struct DicomdirRead {
    std::vector<DicomdirEntry> entries;
    std::size_t refused = 0;  // records whose path climbs out of the folder or is malformed
    // The Referenced File IDs of those records, as they stand ("..\\etc\\passwd").
    std::vector<std::string> refusedFileIds;
    std::string error;        // the DICOMDIR could not be read
};

// dicomdirPath: the DICOMDIR file (canonical).
[[nodiscard]] DicomdirRead readDicomdir(const std::string& dicomdirPath);

}  // namespace tarvex::instances
