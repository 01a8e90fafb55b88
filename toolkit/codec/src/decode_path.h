// Where the decoder is: the sequences it is inside and the item of each. Problems carry a copy.
#pragma once

#include <vector>

#include "decode_session.h"

namespace dcm {

// Inside a sequence (or encapsulated pixel data) for as long as its content is read.
class DecodeSession::PathGuard {
public:
    PathGuard(std::vector<PathLevel>& path, uint32_t tag) : path_(path) {
        path_.push_back({tag, 0, false});
    }
    ~PathGuard() { path_.pop_back(); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    std::vector<PathLevel>& path_;
};

// Inside the next item of the innermost sequence for as long as the item is read. (Held by
// index: deeper levels may move the path's storage.)
class DecodeSession::ItemGuard {
public:
    explicit ItemGuard(std::vector<PathLevel>& path) : path_(path), level_(path.size()) {
        if (level_ != 0) {
            ++path_[level_ - 1].items;
            path_[level_ - 1].inItem = true;
        }
    }
    ~ItemGuard() {
        if (level_ != 0) {
            path_[level_ - 1].inItem = false;
        }
    }
    ItemGuard(const ItemGuard&) = delete;
    ItemGuard& operator=(const ItemGuard&) = delete;

private:
    std::vector<PathLevel>& path_;
    std::size_t level_;  // the level's index + 1; 0 outside any sequence
};

}  // namespace dcm
