#include "appcore/app_session.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "appcore/ini_location.h"
#include "appcore/ini_profile.h"
#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "eventlog/event_log.h"
#include "platform/file_system.h"

namespace tarvex::app {

namespace {

constexpr const char* kSection = "General";
constexpr const char* kDictionaryKey = "DataBaseFileName";
constexpr const char* kStylesheetKey = "XMLFileName";
constexpr const char* kLogFileName = "Tarvex.log";

std::string readKey(const char* key) {
    std::string value;
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Read(kSection, key, value);
    }
    return value;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool isBundledDictionary(const std::string& dictionaryPath) {
    const std::string bundled = bundledDataPath(platform::executablePath(), "dicom-dictionary.txt");
    std::error_code ec;
    const auto size = std::filesystem::file_size(dictionaryPath, ec);
    if (ec || size != std::filesystem::file_size(bundled, ec) || ec) {
        return false;
    }
    const std::string text = readWhole(dictionaryPath);
    return !text.empty() && text == readWhole(bundled);
}

void loadDictionaryAndRegister(const std::string& dictionaryPath) {
    dictdb::CDCMDictFun::CreateDictionary();
    // A failed load has told the user itself; lookups then find no names.
    (void)dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(dictionaryPath);
    (void)DCM_SetLookupCallback(dictdb::DictLookupCallback);
}

void runStartupSteps(const StartupOptions& options) {
    CIniProfile::Acquire(
        0, options.iniPath.empty() ? chooseIniPath(platform::executablePath()) : options.iniPath);
    eventlog::GetEventLog().SetLogFile(platform::folderOfPath(CIniProfile::Get()->iniPath()) +
                                       kLogFileName);
    loadDictionaryAndRegister(readKey(kDictionaryKey));
}

void runExitSteps() {
    dictdb::CDCMDictFun::DestroyDictionary();
    CIniProfile::Release(0);
}

ReportSettings readSettings() {
    return ReportSettings{readKey(kDictionaryKey), readKey(kStylesheetKey)};
}

void applySettings(const ReportSettings& settings) {
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Write(kSection, kDictionaryKey, settings.dictionaryPath);
        (void)ini->Write(kSection, kStylesheetKey, settings.stylesheetPath);
    }
    if (dictdb::CDCMDictFun* dictionary = dictdb::CDCMDictFun::GetDictionary()) {
        (void)dictionary->LoadDictionary(settings.dictionaryPath);
    }
}

std::optional<std::string> takeIniOption(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--ini" && i + 1 < args.size()) {
            std::string path = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return path;
        }
        if (arg.rfind("--ini=", 0) == 0) {
            std::string path = arg.substr(6);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return path;
        }
        if (arg == "--") {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace tarvex::app
