// A cap on what libxml2 and libxslt allocate on the calling thread while it lives: building a
// report's tree or transforming it fails with an allocation error (which libxml2 and libxslt
// report as such) instead of taking the machine's memory. One budget at a time per thread;
// every transform of this module runs inside its own (RenderLimits::maxMemoryBytes).
#pragma once

#include <cstddef>

namespace tarvex::render {

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t maxBytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // true once an allocation was refused inside this budget.
    [[nodiscard]] bool exceeded() const;
};

}  // namespace tarvex::render
