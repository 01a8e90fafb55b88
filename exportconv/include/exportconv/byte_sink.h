// Where a converter's output goes: a file, a pipe, a string in a test. The
// converters write in pieces and never hold a whole output in memory.
#pragma once

#include <string>
#include <string_view>

namespace exportconv {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends bytes; false when they could not be written (the output is then
    // unusable and the converter stops).
    [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
};

// Collects everything in a string (tests, small outputs).
class StringSink final : public ByteSink {
public:
    [[nodiscard]] bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

}  // namespace exportconv
