#include "appcore/ini_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "appcore/ini_profile.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUserIniName = "tarvex.Ini";

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The settings written into a fresh per-user file: the data installed beside the program.
std::string initialSettings(const std::string& executablePath) {
    return "[General]\nDataBaseFileName=" +
           bundledDataPath(executablePath, "dicom-dictionary.txt") +
           "\nXMLFileName=" + bundledDataPath(executablePath, "SRParser.xsl") + "\n";
}

}  // namespace

std::string bundledDataPath(const std::string& executablePath, const std::string& name) {
    const fs::path data =
        fs::path(platform::folderOfPath(executablePath)) / ".." / "share" / "tarvex" / name;
    return data.lexically_normal().string();
}

std::string userSettingsFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(configHome)) {
        return std::string(configHome) + "/tarvex/";
    }
    std::string home;
    if (const char* variable = std::getenv("HOME"); isAbsolute(variable)) {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && isAbsolute(user->pw_dir)) {
        home = user->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.config/tarvex/";
}

std::string chooseIniPath(const std::string& executablePath) {
    std::string beside = defaultIniPathFor(executablePath);
    std::string besideFolder = platform::folderOfPath(beside);
    if (exists(beside) && !besideFolder.empty() && ::access(besideFolder.c_str(), W_OK) == 0) {
        return beside;
    }
    std::string folder = userSettingsFolder();
    if (folder.empty()) {
        return beside;  // no home folder: the file beside the program, read-only or missing
    }
    std::string path = folder + kUserIniName;
    if (exists(path) || executablePath.empty()) {
        return path;
    }
    // Only the folder made here is closed to others; an existing one keeps its mode.
    std::string folderPath = folder.substr(0, folder.size() - 1);
    std::error_code ec;
    fs::create_directories(fs::path(folderPath).parent_path(), ec);
    std::string error;
    bool created = false;
    if (ec) {
        error = ec.message();
    } else if (::mkdir(folderPath.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
    } else {
        created = platform::writeFileReplacing(path, initialSettings(executablePath), error);
    }
    if (!created) {
        platform::showMessage("Cannot create the settings file " + path + " - " + error);
    }
    return path;
}

}  // namespace tarvex::app
