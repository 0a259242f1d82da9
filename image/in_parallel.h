// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

// Runs work(0) ... work(count - 1) on at most mostThreads threads, this one
// among them; the first failure, by index, is thrown once all have ended.
void eachInParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                    std::size_t mostThreads = 8);
