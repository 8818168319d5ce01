// The process entry of v02c: creates the one TMain over the process's words, runs it and
// ends with exit code 0 (a fatal diagnostic ends the process earlier through ExitWith).
#include "driver/tmain.h"
#include "support/services.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The translation runs on a thread of its own; a second heap arena for it would grow in
  // page-sized steps, one system call each. One arena grows in large steps.
  mallopt(M_ARENA_MAX, 1);
#endif
  {
    TMain run(argc, argv);
    run.ProcessEndsAfterRun = 1;
    run.Main();
  }
  Console::Flush();
  return 0;
}
