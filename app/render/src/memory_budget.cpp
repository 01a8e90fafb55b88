#include "memory_budget.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <libxml/xmlmemory.h>

#include <malloc.h>

namespace tarvex::render::detail {
namespace {

struct ThreadBudget {
    std::size_t limit = 0;  // 0: no budget active on this thread
    std::size_t held = 0;
    bool exceeded = false;
};

thread_local ThreadBudget t_budget;

bool admit(std::size_t more) {
    ThreadBudget& budget = t_budget;
    if (budget.limit == 0) {
        return true;
    }
    if (more > budget.limit - std::min(budget.held, budget.limit)) {
        budget.exceeded = true;
        return false;
    }
    return true;
}

void account(void* block, bool added) {
    ThreadBudget& budget = t_budget;
    if (budget.limit == 0 || block == nullptr) {
        return;
    }
    const std::size_t size = malloc_usable_size(block);
    if (added) {
        budget.held += size;
    } else {
        budget.held -= std::min(size, budget.held);  // blocks from before the budget
    }
}

void* budgetMalloc(std::size_t size) {
    if (!admit(size)) {
        return nullptr;
    }
    void* block = std::malloc(size);
    account(block, true);
    return block;
}

void budgetFree(void* block) {
    account(block, false);
    std::free(block);
}

void* budgetRealloc(void* block, std::size_t size) {
    const std::size_t old = block != nullptr ? malloc_usable_size(block) : 0;
    if (size > old && !admit(size - old)) {
        return nullptr;
    }
    account(block, false);
    void* grown = std::realloc(block, size);
    account(grown != nullptr ? grown : block, true);
    return grown;
}

char* budgetStrdup(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(budgetMalloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once,
                   [] { xmlMemSetup(budgetFree, budgetMalloc, budgetRealloc, budgetStrdup); });
}

}  // namespace

BudgetPause::BudgetPause()
    : limit_(t_budget.limit), held_(t_budget.held), exceeded_(t_budget.exceeded) {
    t_budget = ThreadBudget{};
}

BudgetPause::~BudgetPause() {
    t_budget = ThreadBudget{limit_, held_, exceeded_};
}

}  // namespace tarvex::render::detail

namespace tarvex::render {

using detail::t_budget;

MemoryBudget::MemoryBudget(std::size_t maxBytes) {
    detail::installOnce();
    t_budget = detail::ThreadBudget{maxBytes, 0, false};
}

MemoryBudget::~MemoryBudget() {
    t_budget = detail::ThreadBudget{};
}

bool MemoryBudget::exceeded() const {
    return t_budget.exceeded;
}

}  // namespace tarvex::render
