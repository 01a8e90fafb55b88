// A cap on what libxml2 and libxslt may allocate on the calling thread while one
// transform runs. A stylesheet that builds ever larger strings or trees fails with an
// allocation error instead of taking the machine's memory.
//
// libxml2's allocation functions are process-wide; they are replaced once by wrappers
// that call malloc/free/realloc as before and, on a thread inside a MemoryBudget, count
// the bytes held and refuse what would go past the cap.
#pragma once

#include <cstddef>

namespace tarvex::render::detail {

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t maxBytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // true once an allocation was refused inside this budget.
    [[nodiscard]] bool exceeded() const;
};

}  // namespace tarvex::render::detail
