#include "appcore/about_info.h"

#include "appcore/app_session.h"
#include "appcore/ini_profile.h"
#include "dictdb/mdb_version.h"
#include "eventlog/event_log.h"
#include "render/library_versions.h"

namespace tarvex::app {

namespace {

constexpr const char* kVersionText = "Tarvex Version 1.0";
constexpr const char* kBuildDate = __DATE__;

std::string orNone(const std::string& path) {
    return path.empty() ? std::string("(none)") : path;
}

}  // namespace

AboutInfo aboutInfo() {
    AboutInfo info;
    info.version = kVersionText;
    info.buildDate = kBuildDate;
    info.libraries = {
        {"libxml2", render::libxml2Version()},
        {"libxslt", render::libxsltVersion()},
        {"mdbtools", dictdb::mdbtoolsVersion()},
    };
    const ReportSettings settings = readSettings();
    const CIniProfile* ini = CIniProfile::Get();
    info.files = {
        {"Settings", orNone(ini != nullptr ? ini->iniPath() : std::string())},
        {"Dictionary", orNone(settings.dictionaryPath)},
        {"Stylesheet", orNone(settings.stylesheetPath)},
        {"Event log", orNone(eventlog::GetEventLog().LogFile())},
    };
    return info;
}

std::string aboutText(const AboutInfo& info) {
    std::string text = info.version;
    text += "\nBuilt ";
    text += info.buildDate;
    text += '\n';
    for (const auto& [name, version] : info.libraries) {
        text += name;
        text += ' ';
        text += version;
        text += '\n';
    }
    for (const auto& [what, path] : info.files) {
        text += what;
        text += ": ";
        text += path;
        text += '\n';
    }
    return text;
}

}  // namespace tarvex::app
