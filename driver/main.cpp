// The process entry of v02c: creates the one TMain over the process's words, runs it and
// ends with exit code 0 (a fatal diagnostic ends the process earlier through ExitWith).
#include "driver/tmain.h"
#include "support/services.h"

int main(int argc, char** argv) {
  PrepareSignals();
  {
    TMain run(argc, argv);
    run.Main();
  }
  Console::Flush();
  return 0;
}
