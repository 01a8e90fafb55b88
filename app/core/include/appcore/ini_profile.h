// The viewer's settings store: one INI file, shared by reference count.
//
// The first Acquire creates the single instance, the last Release rewrites the file in a
// tidy layout (leading whitespace stripped, one empty line before every section header
// after the first) and destroys it. Path values are stored relative to the base folder
// where they can be ("./dict/tags.txt") and handed back absolute. Failures of a write or
// of the tidy step are shown through the platform message sink.
//
// Sections and keys are matched without regard to case, the first match wins, a write
// creates a missing file, section or key and keeps every other line. Each write replaces
// the file in one step (a fresh file in the same folder renamed over it), so a failed
// write never loses the old file.
#pragma once

#include <string>

namespace tarvex::app {

class CIniProfile {
public:
    // mode 0: the base folder is the folder of the INI file; any other mode: the folder of
    // the executable. iniPath empty: the executable's path with its extension replaced by
    // ".Ini" (tarvex -> tarvex.Ini). Later calls only count the reference.
    static void Acquire(int mode, const std::string& iniPath);
    // The instance, or nullptr before the first Acquire.
    static CIniProfile* Get();
    // force != 0 drops every reference. The last reference tidies the file and destroys
    // the instance; without an instance nothing happens.
    static void Release(int force);

    // Always 1; a missing file, section or key gives "". Values longer than 10239
    // characters are cut. "./x" (or the Windows form ".\x") comes back as base folder + x.
    int Read(const std::string& section, const std::string& key, std::string& value) const;
    // 1 when stored, 0 (after the message "Write data ERROR to INI file:" + section + ","
    // + key) when the file could not be written or a text holds a line break. A value
    // below the base folder is stored as "./" + the rest.
    [[nodiscard]] int Write(const std::string& section, const std::string& key,
                            const std::string& value);

    const std::string& iniPath() const { return m_strIniPath; }
    const std::string& baseFolder() const { return m_strBaseFolder; }  // ends with "/"
    int referenceCount() const { return m_nRefCount; }

    virtual ~CIniProfile();
    CIniProfile(const CIniProfile&) = delete;
    CIniProfile& operator=(const CIniProfile&) = delete;

private:
    CIniProfile(int mode, std::string iniPath);
    void Tidy() const;

    int m_nMode;
    std::string m_strBaseFolder;
    int m_nRefCount = 0;
    std::string m_strIniPath;
    int m_bShowErrors = 1;
};

// The INI path a program uses when none is given: its own path with the extension of the
// file name (from the last ".") replaced by ".Ini", or ".Ini" appended when it has none.
std::string defaultIniPathFor(const std::string& executablePath);

}  // namespace tarvex::app
