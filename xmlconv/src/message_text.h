// The caller's message text: lines are appended after what it already holds
// and never written past its room. A line that does not fit is cut, so the
// text always stays NUL-terminated inside the room.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace xmlconv {

class MessageText {
public:
    MessageText(char* text, std::size_t room) noexcept : text_(text), room_(room) {
        if (text_ != nullptr && room_ > 0) {
            const void* nul = std::memchr(text_, '\0', room_);
            used_ = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text_)
                                   : room_ - 1;
            text_[used_] = '\0';
        }
    }

    // Appends prefix + detail + "\n".
    void line(std::string_view prefix, std::string_view detail = {}) noexcept {
        append(prefix);
        append(detail);
        append("\n");
    }

    // Replaces the whole text.
    void replace(std::string_view whole) noexcept {
        used_ = 0;
        if (text_ != nullptr && room_ > 0) {
            text_[0] = '\0';
        }
        append(whole);
    }

private:
    void append(std::string_view s) noexcept {
        if (text_ == nullptr || room_ == 0) {
            return;
        }
        const std::size_t n = std::min(s.size(), room_ - 1 - used_);
        if (n == 0) {
            return;  // an empty view may have no data pointer at all
        }
        std::memcpy(text_ + used_, s.data(), n);
        used_ += n;
        text_[used_] = '\0';
    }

    char* text_;
    std::size_t room_;
    std::size_t used_ = 0;
};

}  // namespace xmlconv
