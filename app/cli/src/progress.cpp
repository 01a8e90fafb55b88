#include "progress.h"

#include <cstdio>

namespace tarvex::cli {

namespace {
constexpr int kBarWidth = 40;
}

void Progress::printLine(const std::string& line) {
    clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    if (m_showBar) {
        draw();
    }
}

void Progress::update(std::size_t done) {
    m_done = done;
    if (!m_showBar) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (done == m_total || now - m_lastDraw >= std::chrono::milliseconds(100)) {
        draw();
    }
}

void Progress::finish() {
    clear();
}

void Progress::draw() {
    int filled = m_total == 0 ? kBarWidth : static_cast<int>(m_done * kBarWidth / m_total);
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "########################################",
                 kBarWidth - filled, "", m_done, m_total);
    std::fflush(stderr);
    m_drawn = true;
    m_lastDraw = std::chrono::steady_clock::now();
}

void Progress::clear() {
    if (m_drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_drawn = false;
    }
}

}  // namespace tarvex::cli
