// Running the translation on a large stack of its own, switched to on the calling thread,
// so that deeply nested source (within the nesting limit) never exhausts the process's stack.
#pragma once

#include <cstddef>
#include <functional>

// One gibibyte: the stack of the translation.
constexpr std::size_t LargeStackBytes = std::size_t{1} << 30;

// Runs work on a stack of stackBytes; falls back to smaller stacks and finally to the
// calling thread's own when the system refuses. Returns the stack size used (0: the
// calling thread's).
std::size_t RunWithLargeStack(const std::function<void()>& work,
                              std::size_t stackBytes = LargeStackBytes);
