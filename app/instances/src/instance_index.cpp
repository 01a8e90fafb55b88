/*
 * Builds an index from SOP Instance UID to file. The report's folder is scanned first, then the
 * nearest DICOMDIR at or above it is read, then each extra folder is scanned; all of these share
 * one deadline and one stop flag. Scanned instances go into m_scanned with their headers. DICOMDIR
 * records for UIDs not scanned go into m_listed and are read only on the first find for them, with
 * the outcome cached in m_listedRead under m_mutex. m_searched gathers one text per searched
 * place, with a note on errors or limits, for searchedText.
 */
#include "instances/instance_index.h"

#include <algorithm>

#include "instances/dicomdir.h"
#include "instances/folder_scan.h"
#include "instances/folder_walk.h"

#include <strings.h>
#include <sys/stat.h>

namespace tarvex::instances {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The DICOMDIR file in folder ("DICOMDIR" in any case), or empty.
std::string dicomdirIn(const std::string& folder) {
    // Three spellings are tried in order, and the first that is a regular file wins; for the root
    // folder, the empty prefix avoids a double slash.
    for (const char* name : {"DICOMDIR", "dicomdir", "DicomDir"}) {
        std::string path = (folder == "/" ? std::string() : folder) + "/" + name;
        if (isRegularFile(path)) {
            return path;
        }
    }
    return {};
}

// Only the first note that applies is given: error, then file limit, then time limit.
std::string withNote(const std::string& folder, const FolderScan& scan,
                     const IndexLimits& limits) {
    if (!scan.error.empty()) {
        return folder + " (" + scan.error + ")";
    }
    if (scan.fileLimitReached) {
        return folder + " (first " + std::to_string(limits.maxFilesPerFolder) + " files)";
    }
    if (scan.timeLimitReached) {
        return folder + " (stopped after " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.maxTime)
                                  .count()) +
               " s)";
    }
    return folder;
}

}  // namespace

std::shared_ptr<const InstanceIndex> InstanceIndex::build(const Sources& sources,
                                                          const IndexLimits& limits,
                                                          const std::atomic<bool>* stop) {
    std::shared_ptr<InstanceIndex> index(new InstanceIndex);
    // One deadline for the whole build, so time spent on the report folder reduces what is left
    // for the other folders.
    const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
    std::string report;
    std::string reportFolder;
    if (!sources.reportPath.empty()) {
        // Canonical, so the report's folder compares with other canonical folders and the skip
        // path can match the walk's paths.
        report = canonicalPath(sources.reportPath);
        reportFolder = report.empty() ? std::string() : folderOf(report);
    }
    if (!reportFolder.empty()) {
        // The report file itself is skipped. The DICOMDIR is read after the scan, so its records
        // are kept only for UIDs the scan did not find.
        index->addFolder(reportFolder, limits, deadline, stop, report);
        index->addDicomdir(reportFolder, limits.dicomdirLevelsUp);
    }
    for (const std::string& folder : sources.folders) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        const std::string canonical = canonicalPath(folder);
        if (canonical.empty()) {
            index->m_searched.push_back(folder + " (not found)");
            continue;
        }
        index->addFolder(canonical, limits, deadline, stop);
    }
    index->m_stopped = stop != nullptr && stop->load();
    return index;
}

void InstanceIndex::addFolder(const std::string& folder, const IndexLimits& limits,
                              std::chrono::steady_clock::time_point deadline,
                              const std::atomic<bool>* stop, const std::string& skip) {
    // A folder equal to or inside one already added is not scanned again; a folder added later
    // that contains an earlier one is still scanned in full.
    const bool covered = std::any_of(m_folders.begin(), m_folders.end(), [&](const auto& f) {
        return f == folder || isInside(folder, f);
    });
    if (covered) {
        return;
    }
    m_folders.push_back(folder);
    WalkLimits walk;
    walk.maxFiles = limits.maxFilesPerFolder;
    walk.maxDepth = limits.maxDepth;
    walk.deadline = deadline;
    walk.stop = stop;
    const FolderScan scan = scanFolder(folder, walk, limits.threads, skip);
    for (const IndexedInstance& found : scan.instances) {
        // try_emplace keeps the first file found for a UID, so later copies, including those in
        // other folders, are ignored.
        m_scanned.try_emplace(found.header->sopInstanceUid, Located{found.path, found.header, {}});
    }
    m_searched.push_back(withNote(folder, scan, limits));
}

void InstanceIndex::addDicomdir(const std::string& reportFolder, int levelsUp) {
    std::string folder = reportFolder;
    // Looks in reportFolder and up to levelsUp parents: levelsUp 2 from /a/b/c tries /a/b/c, /a/b
    // and /a. The root check ends the climb, since folderOf("/") is "/" again.
    for (int level = 0; level <= levelsUp; ++level) {
        const std::string found = dicomdirIn(folder);
        if (!found.empty()) {
            const std::string dicomdir = canonicalPath(found);
            const DicomdirRead read = readDicomdir(dicomdir);
            for (const DicomdirEntry& entry : read.entries) {
                if (m_scanned.find(entry.sopInstanceUid) == m_scanned.end()) {
                    m_listed.try_emplace(entry.sopInstanceUid,
                                         Listed{entry.path, entry.exists, dicomdir});
                }
            }
            std::string note = dicomdir;
            if (!read.error.empty()) {
                note += " (" + read.error + ")";
            } else if (read.refused > 0) {
                note += " (" + std::to_string(read.refused) +
                        " records refused: their paths leave its folder)";
            }
            m_searched.push_back(note);
            return;  // the nearest one only
        }
        if (folder == "/") {
            return;
        }
        folder = folderOf(folder);
    }
}

std::optional<Located> InstanceIndex::find(std::string_view uid) const {
    // m_scanned and m_listed change only during build, so they are read here without the lock;
    // only the cache of listed reads is guarded.
    if (auto it = m_scanned.find(uid); it != m_scanned.end()) {
        return it->second;
    }
    auto listed = m_listed.find(uid);
    if (listed == m_listed.end()) {
        return std::nullopt;
    }
    // The lock is held across the file read, so concurrent finds of listed UIDs wait on one
    // another and each listed UID is read at most once.
    std::lock_guard lock(m_mutex);
    if (auto it = m_listedRead.find(uid); it != m_listedRead.end()) {
        return it->second;
    }
    // Every outcome, failures included, is cached, so a missing or mismatched file is reported the
    // same way on later finds without being read again.
    Located located{listed->second.path, nullptr, {}};
    if (!listed->second.exists) {
        located.error = listed->second.dicomdir + " lists it in " + listed->second.path +
                        ", which is missing";
    } else {
        HeaderRead read = readInstanceHeader(listed->second.path);
        if (!read.header) {
            located.error = listed->second.path + ": " + read.error;
        } else if (read.header->sopInstanceUid != uid) {
            located.error = listed->second.dicomdir + " lists it in " + listed->second.path +
                            ", which holds " + read.header->sopInstanceUid;
        } else {
            located.header = std::make_shared<const InstanceHeader>(std::move(*read.header));
        }
    }
    m_listedRead.emplace(std::string(uid), located);
    return located;
}

std::string InstanceIndex::searchedText() const {
    std::string text;
    for (const std::string& place : m_searched) {
        text += (text.empty() ? "" : ", ") + place;
    }
    return text.empty() ? std::string("nothing") : text;
}

}  // namespace tarvex::instances
