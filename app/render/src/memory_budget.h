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

// Suspends the calling thread's budget for its lifetime: what is allocated or freed meanwhile
// belongs to no call (a cached stylesheet outlives the call that compiled it and is freed by
// another one, or at exit).
class BudgetPause {
public:
    BudgetPause();
    ~BudgetPause();
    BudgetPause(const BudgetPause&) = delete;
    BudgetPause& operator=(const BudgetPause&) = delete;

private:
    std::size_t limit_;
    std::size_t held_;
    bool exceeded_;
};

}  // namespace tarvex::render::detail
