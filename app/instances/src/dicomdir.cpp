/*
 * Reads a DICOMDIR through the flat toolkit interface and turns each directory record that names
 * both a file and an instance UID into an entry whose path lies below the DICOMDIR's folder. Each
 * Referenced File ID is joined to that folder one value at a time. When a part does not exist as
 * written, a NameMatcher looks it up without regard to case in a listing of the folder reached so
 * far, and keeps that listing for later parts. Records whose IDs hold unusable parts, or whose
 * existing file resolves through links to a place outside the folder, are counted as refused
 * together with their ID text. Records for missing files are kept with exists left false.
 */
#include "instances/dicomdir.h"

#include <map>
#include <memory>
#include <optional>

#include "dcm/dataset_view.h"
#include "instances/folder_walk.h"
#include "instances/list_handle.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace tarvex::instances {

namespace {

constexpr uint32_t kDirectoryRecordSequence = 0x00041220;
constexpr uint32_t kReferencedFileId = 0x00041500;
constexpr uint32_t kReferencedSopClassUidInFile = 0x00041510;
constexpr uint32_t kReferencedSopInstanceUidInFile = 0x00041511;

// A part is refused when it is empty, a dot entry, or holds a slash or NUL, so each accepted part
// adds exactly one name level below the path it is appended to.
bool isSafeComponent(std::string_view part) {
    return !part.empty() && part != "." && part != ".." &&
           part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

// lstat does not follow links, so a dangling link still counts as present here; its target is
// judged afterwards through canonicalPath, which gives an empty path for it.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Finds names in folders without regard to case, listing each folder once.
class NameMatcher {
public:
    // The entry of folder whose name equals name, ignoring case; empty when there is none.
    std::string find(const std::string& folder, const std::string& name) {
        // try_emplace adds an empty listing the first time a folder is asked for; a folder that
        // cannot be opened keeps that empty listing and is not opened again.
        auto [it, fresh] = m_listings.try_emplace(folder);
        if (fresh) {
            std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
            while (dir) {
                const dirent* entry = ::readdir(dir.get());
                if (entry == nullptr) {
                    break;
                }
                // readdir order is kept, so when several entries differ only in case, the first
                // one listed is the one returned.
                it->second.emplace_back(entry->d_name);
            }
        }
        for (const std::string& candidate : it->second) {
            if (strcasecmp(candidate.c_str(), name.c_str()) == 0) {
                return candidate;
            }
        }
        return {};
    }

private:
    // Maps a folder path to its entry names; one matcher lives for a single readDicomdir call.
    std::map<std::string, std::vector<std::string>> m_listings;
};

// The file a Referenced File ID names below root, or nullopt when the ID is malformed.
std::optional<std::string> resolve(const dcm::ElementView& fileId, const std::string& root,
                                   NameMatcher& matcher) {
    // Each value of the ID is one path component, so an ID with no values names nothing and is
    // refused.
    const std::size_t parts = fileId.valueCount();
    if (parts == 0) {
        return std::nullopt;
    }
    std::string path = root;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::optional<std::string_view> part = fileId.textPart(i);
        if (!part || !isSafeComponent(*part)) {
            return std::nullopt;
        }
        std::string next = path;
        next += '/';
        next += *part;
        // The exact name is tried first and only a miss costs a listing; e.g. for the ID
        // IMAGES\IM1 under /media holding "images", /media/IMAGES misses and the path becomes
        // /media/images. With no match at all, the part is kept as written, so the final path may
        // name a missing file.
        if (!exists(next)) {
            const std::string matched = matcher.find(path, std::string(*part));
            if (!matched.empty()) {
                next = path;
                next += '/';
                next += matched;
            }
        }
        path = std::move(next);
    }
    return path;
}

}  // namespace

DicomdirRead readDicomdir(const std::string& dicomdirPath) {
    DicomdirRead read;
    ListHandle list;
    const DCMStatus status = DCM_ReadFile(dicomdirPath.c_str(), list.get());
    // An incomplete file still yields the records read before its end.
    if (!readSomething(status, list)) {
        read.error = statusText(status);
        return read;
    }
    const std::optional<dcm::DataSetView> set = dcm::DataSetView::FromHandle(list.get());
    const dcm::ElementView* records =
        set ? set->find(kDirectoryRecordSequence) : nullptr;
    if (records == nullptr) {
        read.error = "it lists no directory records";
        return read;
    }
    // IDs are relative to the folder holding the DICOMDIR; folderOf gives "." for a bare file
    // name.
    const std::string root = folderOf(dicomdirPath);
    NameMatcher matcher;
    for (std::size_t i = 0; i < records->itemCount(); ++i) {
        const std::optional<dcm::DataSetView> record = records->item(i);
        if (!record) {
            continue;
        }
        const dcm::ElementView* fileId = record->find(kReferencedFileId);
        const std::string_view uid = record->text(kReferencedSopInstanceUidInFile);
        if (fileId == nullptr || uid.empty()) {
            continue;  // a patient, study or series record
        }
        const std::optional<std::string> path = resolve(*fileId, root, matcher);
        if (!path) {
            ++read.refused;
            read.refusedFileIds.emplace_back(fileId->text());
            continue;
        }
        DicomdirEntry entry;
        entry.sopInstanceUid = std::string(uid);
        entry.sopClassUid = std::string(record->text(kReferencedSopClassUidInFile));
        // An existing file is replaced by its canonical path, which must lie strictly below root.
        // A missing one keeps its joined path so the index can report it as absent.
        if (exists(*path)) {
            entry.path = canonicalPath(*path);
            if (entry.path.empty() || !isInside(entry.path, root)) {
                ++read.refused;  // a symlink out of the folder
                read.refusedFileIds.emplace_back(fileId->text());
                continue;
            }
            entry.exists = true;
        } else {
            entry.path = *path;
        }
        read.entries.push_back(std::move(entry));
    }
    return read;
}

}  // namespace tarvex::instances
