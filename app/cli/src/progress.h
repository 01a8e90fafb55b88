// Failure lines and the progress bar on stderr, kept from overwriting each other.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tarvex::cli {

class Progress {
public:
    // showBar: draw the bar (stderr is a terminal, more than one file, not -q).
    Progress(std::size_t total, bool showBar) : m_total(total), m_showBar(showBar) {}
    // Prints one line (the bar is cleared first and drawn again after it).
    void printLine(const std::string& line);
    // done files of total; the bar is redrawn at most every 100 ms and at the end.
    void update(std::size_t done);
    // Clears the bar.
    void finish();

private:
    void draw();
    void clear();

    std::size_t m_total;
    std::size_t m_done = 0;
    bool m_showBar;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_lastDraw{};
};

}  // namespace tarvex::cli
