// Running the translation on a thread with a large stack, so that deeply nested source
// (within the nesting limit) never exhausts the stack of the process's main thread.
#pragma once

#include <cstddef>
#include <functional>

// One gibibyte: the stack of the compile thread.
constexpr std::size_t LargeStackBytes = std::size_t{1} << 30;

// Runs work on a new thread with a stack of stackBytes and waits for its end; falls back to
// smaller stacks and finally to the calling thread when the system refuses. Returns the
// stack size used (0: the calling thread).
std::size_t RunWithLargeStack(const std::function<void()>& work,
                              std::size_t stackBytes = LargeStackBytes);
