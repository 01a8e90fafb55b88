// File and folder services of the viewer: the private temporary folder, copies and
// whole-file writes that replace their target in one step, the executable's path and
// the process's current folder. Paths are 8-bit text with "/" as the separator.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvex::platform {

// The process's own folder for temporary files, ending with "/". The first call makes it
// with mkdtemp as $XDG_RUNTIME_DIR/tarvex-XXXXXX when that variable names a folder, else as
// ${TMPDIR:-/tmp}/tarvex-XXXXXX, mode 0700, so two running programs never share a file;
// later calls give the same folder (a fresh one when it has vanished, say to a cleaner of
// old files). Every call checks it is still a real folder (not a symlink) owned by the
// effective user and closed to everybody else, and refuses it otherwise (false, with the
// reason in error). It is removed with everything in it when the process that made it
// ends through exit; a forked child uses its parent's folder and never removes it.
// Safe to call from any thread.
[[nodiscard]] bool privateTempFolder(std::string& folder, std::string& error);

// Removes the folder now, when this process made it; the next privateTempFolder makes a
// fresh one. For programs that end with _exit, and for tests.
void removePrivateTempFolder();

// Whether a write to path goes straight into it instead of through a fresh file renamed
// over it: path is, or links to, a character device or a named pipe (/dev/null, /dev/stdout).
[[nodiscard]] bool writesStraightThrough(const std::string& path);

// Copies from to to, replacing an existing target. The bytes go to a fresh file in the
// target's folder that is then renamed over the target, so a symlink planted at the target
// is replaced, never followed, and a failed copy leaves the old target whole. Copying a
// file onto itself succeeds without touching it. The copy keeps the mode of the file it
// replaces (new files get 0666 less the umask). Here and in the writers below, a target
// that is or links to a device or a named pipe is written straight through instead.
[[nodiscard]] bool copyFileReplacing(const std::string& from, const std::string& to,
                                     std::string& error);

// Writes content as the whole of path with the same fresh-file-and-rename step, flushed to
// disk before the rename (for settings; copies into the temporary folder are not flushed).
[[nodiscard]] bool writeFileReplacing(const std::string& path, std::string_view content,
                                      std::string& error);

// Streams a whole file: produce writes the content through write (which answers false
// once a write has failed) into a fresh file that then replaces path, as for
// writeFileReplacing but without the flush to disk (for outputs that can be made again).
// When produce answers false (with its reason in error) or a write fails, nothing is left
// behind and the old path stays as it was.
using WriteBytes = std::function<bool(std::string_view bytes)>;
using FileProducer = std::function<bool(const WriteBytes& write, std::string& error)>;
[[nodiscard]] bool streamFileReplacing(const std::string& path, const FileProducer& produce,
                                       std::string& error);

// Whether path names a regular file this process can open for reading; otherwise false
// with the reason ("No such file or directory", "Is a directory", "Not a regular file").
// Never blocks: a named pipe or a device is refused, not opened for a read that could hang.
[[nodiscard]] bool canReadRegularFile(const std::string& path, std::string& reason);

// Full path of the running program (/proc/self/exe); empty when it cannot be read.
std::string executablePath();

// The process's current folder (empty when unknown) and its change.
std::string currentFolder();
[[nodiscard]] bool setCurrentFolder(const std::string& folder);

// The last component of a path ("report.dcm" for "/data/report.dcm").
std::string fileNameOfPath(std::string_view path);
// Everything up to and including the last "/" ("" when there is none).
std::string folderOfPath(std::string_view path);

}  // namespace tarvex::platform
