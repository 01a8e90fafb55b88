// Compiled stylesheets kept between calls, so a batch of reports parses and compiles its
// stylesheet once instead of once per report.
//
// An entry is keyed by the stylesheet's canonical path, modification time and size: an edited
// file misses and is compiled again. A compiled stylesheet is lent to one transform at a time:
// take() removes it from the cache and give() puts it back, so concurrent calls on the same file
// each hold their own copy and nothing compiled is ever shared between running transforms. At
// most kMaxIdle compiled stylesheets wait in the cache; the oldest is freed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "xml_handles.h"

namespace tarvex::render::detail {

struct StylesheetKey {
    std::string path;  // canonical
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;

    bool operator==(const StylesheetKey&) const = default;

    // The key of the file as it is now; nullopt when it cannot be examined (the caller then
    // compiles without the cache and reports what reading the file says).
    static std::optional<StylesheetKey> of(const std::string& xslPath);
};

struct CompiledStylesheet {
    StylesheetPtr style;
    std::string messages;  // what compiling it reported; repeated to every call that uses it
};

class StylesheetCache {
public:
    static constexpr std::size_t kMaxIdle = 4;

    static StylesheetCache& instance();

    StylesheetCache() = default;
    ~StylesheetCache();
    StylesheetCache(const StylesheetCache&) = delete;
    StylesheetCache& operator=(const StylesheetCache&) = delete;

    // A compiled stylesheet for the key, now owned by the caller until it is given back.
    [[nodiscard]] std::optional<CompiledStylesheet> take(const StylesheetKey& key);
    // Returns a stylesheet that compiled without errors. Entries of the same path with another
    // time or size are freed, and the oldest beyond kMaxIdle.
    void give(StylesheetKey key, CompiledStylesheet compiled);

private:
    struct Entry {
        StylesheetKey key;
        CompiledStylesheet compiled;
    };

    std::mutex mutex_;
    std::list<Entry> idle_;  // most recently given first
};

}  // namespace tarvex::render::detail
