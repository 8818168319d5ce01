// RunWithLargeStack over the thread service of the run-time library.
#include "driver/large_stack.h"

#include "support/services.h"

namespace {

void RunWork(void* work) { (*static_cast<const std::function<void()>*>(work))(); }

}  // namespace

std::size_t RunWithLargeStack(const std::function<void()>& work, std::size_t stackBytes) {
  return RunOnLargeStack(RunWork, const_cast<std::function<void()>*>(&work), stackBytes);
}
