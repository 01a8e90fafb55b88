#include "stylesheet_cache.h"

#include <system_error>
#include <utility>

#include "memory_budget.h"

namespace tarvex::render::detail {

std::optional<StylesheetKey> StylesheetKey::of(const std::string& xslPath) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(xslPath, error);
    if (error) {
        return std::nullopt;
    }
    const auto status = std::filesystem::status(canonical, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    const auto modified = std::filesystem::last_write_time(canonical, error);
    if (error) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(canonical, error);
    if (error) {
        return std::nullopt;
    }
    return StylesheetKey{canonical.string(), modified, size};
}

StylesheetCache& StylesheetCache::instance() {
    static StylesheetCache cache;
    return cache;
}

StylesheetCache::~StylesheetCache() {
    const BudgetPause pause;
    idle_.clear();
}

std::optional<CompiledStylesheet> StylesheetCache::take(const StylesheetKey& key) {
    const std::lock_guard lock(mutex_);
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->key == key) {
            CompiledStylesheet compiled = std::move(it->compiled);
            idle_.erase(it);
            return compiled;
        }
    }
    return std::nullopt;
}

void StylesheetCache::give(StylesheetKey key, CompiledStylesheet compiled) {
    std::list<Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end();) {
            const auto next = std::next(it);
            if (it->key.path == key.path && !(it->key == key)) {
                dropped.splice(dropped.end(), idle_, it);
            }
            it = next;
        }
        idle_.push_front(Entry{std::move(key), std::move(compiled)});
        while (idle_.size() > kMaxIdle) {
            dropped.splice(dropped.end(), idle_, std::prev(idle_.end()));
        }
    }
    // Compiled in an earlier call: freeing it is no part of this call's memory.
    const BudgetPause pause;
    dropped.clear();
}

}  // namespace tarvex::render::detail
