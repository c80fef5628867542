#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace corvane {

// Runs `work(from, to)` over the items [0, count) in up to four parts at
// once, one on this thread; fewer than 256 items stay on this thread. For
// work on records that only reads shared data (search terms, sort keys).
template <typename Work>
void splitWork(size_t count, const Work& work) {
    const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    const size_t parts = count < 256 ? 1 : cores;
    const size_t each = (count + parts - 1) / parts;
    std::vector<std::jthread> helpers;
    for (size_t p = 1; p < parts; ++p)
        helpers.emplace_back(work, std::min(count, p * each), std::min(count, (p + 1) * each));
    work(0, std::min(count, each));
}

}  // namespace corvane
