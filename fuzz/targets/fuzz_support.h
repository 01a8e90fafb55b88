// Small helpers the fuzz targets share: a private scratch folder for the
// process, whole-file writes into it, and a message sink that keeps quiet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "platform/message_sink.h"

#include <unistd.h>

namespace tarvex::fuzz {

// One folder per process under TMPDIR (or /tmp), removed at exit.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tarvex-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removeCommand;
        removeCommand = "rm -rf '" + pattern + "'";
        std::atexit([] { (void)std::system(removeCommand.c_str()); });
        return pattern + "/";
    }();
    return folder;
}

// Writes the input as the whole of scratchFolder() + name and returns the path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = scratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
    return path;
}

class QuietSink final : public platform::MessageSink {
public:
    void show(std::string_view /*text*/, platform::MessageIcon /*icon*/) override {}
};

inline void silenceMessages() {
    static QuietSink sink;
    (void)platform::setMessageSink(&sink);
}

// The viewer's set-up, once per process: messages kept quiet, the bundled dictionary
// answering the toolkit's lookups.
inline void useBundledDictionary() {
    static const bool done = [] {
        silenceMessages();
        dictdb::CDCMDictFun::CreateDictionary();
        (void)dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(std::string(TARVEX_SOURCE_DIR) +
                                                                   "/data/dicom-dictionary.txt");
        (void)DCM_SetLookupCallback(&dictdb::DictLookupCallback);
        return true;
    }();
    (void)done;
}

}  // namespace tarvex::fuzz
