#include "appcore/ini_profile.h"
#include "fuzz_bodies.h"
#include "fuzz_support.h"

namespace tarvex::fuzz {

std::string IniStore(const uint8_t* data, size_t size) {
    silenceMessages();
    const std::string path = writeScratch("settings.Ini", data, size);
    app::CIniProfile::Acquire(0, path);
    app::CIniProfile* ini = app::CIniProfile::Get();
    std::string problem;
    std::string value;
    for (const char* key : {"DataBaseFileName", "XMLFileName", ""}) {
        (void)ini->Read("General", key, value);
        if (value.size() > 10239 + ini->baseFolder().size()) {
            problem = "a read value is longer than the reader's buffer allows";
        }
    }
    // A value written is read back as written, whatever else the file holds.
    const std::string written = "/opt/styles/report sheet.xsl";
    if (ini->Write("General", "XMLFileName", written) == 1) {
        (void)ini->Read("General", "XMLFileName", value);
        if (value != written && problem.empty()) {
            problem = "a written value reads back as \"" + value.substr(0, 200) + "\"";
        }
    }
    app::CIniProfile::Release(1);
    if (app::CIniProfile::Get() != nullptr && problem.empty()) {
        problem = "a forced release kept the instance";
    }
    return problem;
}

}  // namespace tarvex::fuzz
