// Runs a library decoder on a thread of its own and waits a bounded time for it.
// Some library versions kept here can spin for minutes on corrupt data; a frame
// whose decoder is still busy at the deadline is given up with a message, and the
// decoder finishes on its own thread. The work owns every byte it reads and writes
// (captured by value, result kept in shared state), so nothing it touches is freed
// under it and nothing it produces late is read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace tarvex::imaging {

// Work must not throw. Returns nothing when it has not finished within `limit`.
template <typename Result, typename Work>
std::optional<Result> runWithin(std::chrono::milliseconds limit, Work work) {
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Result> result;
    };
    auto state = std::make_shared<State>();
    auto task = std::make_shared<Work>(std::move(work));
    try {
        std::thread([state, task] {
            Result result = (*task)();
            const std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return (*task)();  // no thread to be had: decode here, without the bound
    }
    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, limit, [&] { return state->result.has_value(); })) {
        return std::nullopt;
    }
    return std::move(state->result);
}

}  // namespace tarvex::imaging
