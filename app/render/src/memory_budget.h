// Pausing the calling thread's memory budget (render/memory_budget.h): libxml2's allocation
// functions are process-wide; they are replaced once by wrappers that call malloc/free/realloc
// as before and, on a thread inside a MemoryBudget, count the bytes held and refuse what would
// go past the cap.
#pragma once

#include <cstddef>

#include "render/memory_budget.h"

namespace tarvex::render::detail {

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
