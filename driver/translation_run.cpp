// The translation of one source file: the clock, "Compiling file: ", the compiler, the
// output name, "Writing file: ", the code generator and the statistics. The compiler and the
// generator run on a thread with a large stack, so that deeply nested source (within the
// parser's nesting limit) never exhausts the stack; a fatal diagnostic ends the process from
// that thread.
#include "driver/translation_run.h"

#include "codegen/code_generator.h"
#include "compiler/compiler.h"
#include "driver/large_stack.h"
#include "driver/tmain.h"
#include "support/services.h"

namespace {

// Creates the compiler for the source and copies the driver's settings into it.
TCompiler* CreateCompiler(const TMain& main) {
  auto* compiler = new TCompiler(main.SourceName);
  compiler->NoStartupCode = main.NoStartupCode;
  compiler->NoSystemUnit = main.NoSystemUnit;
  compiler->DisplayTables = main.DisplayTables;
  compiler->IntermediatePath->Assign(main.IntermediatePath);
  return compiler;
}

// The compiler and generator of a run whose process ends right after it.
struct TKeptAtExit {
  TCompiler* Compiler = nullptr;
  TCodeGenerator* Generator = nullptr;
};

TKeptAtExit& KeptAtExit() {
  static TKeptAtExit kept;
  return kept;
}

void Translate(TMain& main) {
  std::int32_t start = Milliseconds();
  if (!main.Quiet) {
    Console::Write("Compiling file: ");
    main.SourceName->PrintLine();
  }
  TCompiler* compiler = CreateCompiler(main);
  compiler->Compile();
  main.PlaceOutputName();
  if (!main.Quiet) {
    Console::Write("Writing file: ");
    main.OutputName->PrintLine();
  }
  auto* generator = new TCodeGenerator(compiler);
  generator->NoSystemUnit = main.NoSystemUnit;
  generator->SmartLinking = main.SmartLinking;
  generator->BeginOutput(main.OutputName);
  generator->Generate();
  generator->WriteToFile(main.OutputName);
  if (!main.Quiet) main.ShowStatistics(compiler->LineCount, start, Milliseconds());
  // Releasing millions of nodes and definitions costs a fifth of a run; when the process
  // ends next, the system takes the memory back at once.
  // They stay reachable from here, so a leak checker does not count them as lost.
  if (main.ProcessEndsAfterRun) {
    KeptAtExit() = TKeptAtExit{compiler, generator};
    return;
  }
  delete generator;
  delete compiler;
}

}  // namespace

void RunTranslation(TMain& main) {
  RunWithLargeStack([&main] { Translate(main); });
}
