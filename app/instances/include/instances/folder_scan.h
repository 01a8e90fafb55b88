// The instances below one folder, from the headers of its files, read on several threads.
//
// What a scan learns is kept per folder (for the last few folders scanned in this process):
// the next scan of the same folder walks it again but reads only the files that are new or
// changed since, so opening a second report from a folder costs a directory walk.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "instances/folder_walk.h"
#include "instances/instance_header.h"

namespace tarvex::instances {

struct IndexedInstance {
    std::string path;
    std::shared_ptr<const InstanceHeader> header;
};

struct FolderScan {
    std::vector<IndexedInstance> instances;  // in walk order (by name, folder by folder)
    std::size_t filesSeen = 0;
    std::size_t headersRead = 0;  // files whose header was read by this scan (not cached)
    bool fileLimitReached = false;
    bool timeLimitReached = false;
    bool stopped = false;
    std::string error;  // the folder could not be read at all
};

// folder: canonical. threads: readers to use (0: one per core, at most four). skip: a file
// (canonical) neither read nor listed: the report whose pictures are looked for, which its
// caller has read already (a large one takes as long to read again as the whole search).
[[nodiscard]] FolderScan scanFolder(const std::string& folder, const WalkLimits& limits,
                                    unsigned threads = 0, const std::string& skip = {});

// Forgets every folder scanned so far (the next scan reads every header again).
void forgetScannedFolders();

// Whether the first bytes of the file can begin DICOM: "DICM" after a preamble, or the
// first tag of a file without one. Cheap; a yes still has to be read to be sure.
[[nodiscard]] bool mayBeDicom(const std::string& path);
// The same test over the first bytes of a file (up to 132 of them are looked at).
[[nodiscard]] bool mayBeDicomBytes(std::span<const unsigned char> head);

}  // namespace tarvex::instances
