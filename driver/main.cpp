// The process entry of v02c: creates the one TMain over the process's command line (the one
// text the system keeps, split by the quoting rules, or else the words it hands over), runs
// it and ends with exit code 0 (a fatal diagnostic ends the process earlier through ExitWith).
#include "driver/command_line.h"
#include "driver/tmain.h"
#include "support/services.h"

namespace {

TCommandLine* ReadCommandLine(int argc, const char* const* argv) {
  std::string_view text;
  if (ProcessCommandLine(&text)) return new TCommandLine(text);
  return new TCommandLine(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareSignals();
  {
    TMain run(ReadCommandLine(argc, argv));
    run.Main();
  }
  Console::Flush();
  return 0;
}
