#include "appcore/image_folders.h"

#include "appcore/ini_profile.h"
#include "platform/message_sink.h"

namespace tarvex::app {

namespace {

constexpr char kSection[] = "General";
constexpr char kSeparator = ';';

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> splitFolderList(std::string_view text) {
    std::vector<std::string> folders;
    while (!text.empty()) {
        const std::size_t cut = text.find(kSeparator);
        const std::string_view entry = trimmed(text.substr(0, cut));
        if (!entry.empty()) {
            folders.emplace_back(entry);
        }
        if (cut == std::string_view::npos) {
            break;
        }
        text.remove_prefix(cut + 1);
    }
    return folders;
}

std::string joinFolderList(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        const std::string_view entry = trimmed(folder);
        if (entry.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += kSeparator;
        }
        text += entry;
    }
    return text;
}

std::vector<std::string> readImageFolders() {
    std::string text;
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Read(kSection, kImageFoldersKey, text);
    }
    return splitFolderList(text);
}

int writeImageFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.find(kSeparator) != std::string::npos) {
            platform::showMessage("An image folder cannot hold ';': " + folder,
                                  platform::MessageIcon::None);
            return 0;
        }
    }
    CIniProfile* ini = CIniProfile::Get();
    return ini != nullptr ? ini->Write(kSection, kImageFoldersKey, joinFolderList(folders)) : 0;
}

}  // namespace tarvex::app
