// The process entry of v02c: creates the one TMain over the process's words, runs it and
// ends with exit code 0 (a fatal diagnostic ends the process earlier through ExitWith).
#include "driver/tmain.h"
#include "support/services.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The compiler, the tokenizer, the generator and the release of generated bodies each run
  // on a thread of their own; one heap arena each keeps them from waiting for one another's
  // heap lock.
  mallopt(M_ARENA_MAX, 6);
#endif
  {
    TMain run(argc, argv);
    run.ProcessEndsAfterRun = 1;
    run.Main();
  }
  Console::Flush();
  return 0;
}
