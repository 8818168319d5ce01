// The translation of one source file: the clock, "Compiling file: ", the compiler, the
// output name, "Writing file: ", the code generator and the statistics. It runs on one
// thread, on a large stack of its own, so that deeply nested source (within the parser's
// nesting limit) never exhausts the stack. Without listings the generator is the compiler's
// declaration listener and writes each procedure as soon as it is read; with them the
// unit is generated after compiling, as the listings need every tree. Both output files
// stay under temporary names until both are complete.
#include "driver/translation_run.h"

#include <memory>
#include <new>

#include "codegen/code_generator.h"
#include "compiler/compiler.h"
#include "driver/large_stack.h"
#include "driver/tmain.h"
#include "support/services.h"

namespace {

// Memory the system refuses ends the run as a fatal error does: one line in the form of a
// diagnostic without position, naming the source, the exit code minus the message number,
// and no output file.
const TString* SourceOutOfMemory = nullptr;

[[noreturn]] void ReportOutOfMemory() {
  std::set_new_handler(nullptr);
  if (SourceOutOfMemory) Console::Write(SourceOutOfMemory->View());
  Console::Write(": Fatal: ");
  Console::WriteLine(MessageText(msgOutOfMemory));
  ExitWith(-msgOutOfMemory);
}

// The report above in place of the heap's exception while a translation runs.
struct TOutOfMemoryReport {
  explicit TOutOfMemoryReport(const TString* source) {
    SourceOutOfMemory = source;
    Previous = std::set_new_handler(ReportOutOfMemory);
  }
  ~TOutOfMemoryReport() { std::set_new_handler(Previous); }
  TOutOfMemoryReport(const TOutOfMemoryReport&) = delete;
  TOutOfMemoryReport& operator=(const TOutOfMemoryReport&) = delete;
  std::new_handler Previous;
};

// Creates the compiler for the source and copies the driver's settings into it.
std::unique_ptr<TCompiler> CreateCompiler(const TMain& main) {
  auto compiler = std::make_unique<TCompiler>(main.SourceName);
  compiler->NoStartupCode = main.NoStartupCode;
  compiler->NoSystemUnit = main.NoSystemUnit;
  compiler->DisplayTables = main.DisplayTables;
  compiler->IntermediatePath->Assign(main.IntermediatePath);
  compiler->LibraryPath = LibraryDirectory();
  return compiler;
}

std::unique_ptr<TCodeGenerator> CreateGenerator(TCompiler* compiler, const TMain& main) {
  auto generator = std::make_unique<TCodeGenerator>(compiler);
  generator->NoSystemUnit = main.NoSystemUnit;
  generator->SmartLinking = main.SmartLinking;
  generator->DebugInfo = main.DebugInfo;
  generator->SourcePath = main.SourceName;
  generator->BeginOutput(main.OutputName);
  return generator;
}

// The assembly file goes into place first and the unit file last, so that a unit file
// never stands beside an assembly file of another run; a rename that fails is reported with
// the message of its file.
void CommitOutputs(const TMain& main, TCompiler* compiler, TCodeGenerator* generator) {
  const char* failed = CommitOutputFiles();
  if (failed == nullptr) return;
  if (main.OutputName->View() == failed) generator->ReportWriteFailure();
  compiler->Error(msgCantWriteUnit);
}

void ShowWritingFile(const TMain& main) {
  if (main.Quiet) return;
  Console::Write("Writing file: ");
  main.OutputName->PrintLine();
}

}  // namespace

// The output name does not depend on the compilation, so it is placed first and the module
// can be written while the unit is read.
void Translate(TMain& main) {
  std::int32_t start = Milliseconds();
  TOutOfMemoryReport outOfMemory(main.SourceName);
  if (!main.Quiet) {
    Console::Write("Compiling file: ");
    main.SourceName->PrintLine();
  }
  main.PlaceOutputName();
  HoldOutputFiles();
  std::unique_ptr<TCompiler> compiler = CreateCompiler(main);
  std::unique_ptr<TCodeGenerator> generator;
  std::unique_ptr<TExitCleanupScope> removal;
  if (!main.DisplayTables) {
    generator = CreateGenerator(compiler.get(), main);
    removal = std::make_unique<TExitCleanupScope>(TCodeGenerator::RemoveOutput, generator.get());
    if (generator->Streams()) compiler->Listener = generator->Listener();
  }
  compiler->Compile();
  ShowWritingFile(main);
  if (generator && generator->Streams() && !generator->Stale()) {
    generator->FinishStreaming();
    generator->ReportDeferred();
  }
  if (generator && generator->Stale()) {
    // The unit replaced an imported heading that streamed text already named: it is
    // compiled again, silently (everything it prints was printed), and generated after.
    removal.reset();
    generator.reset();
    compiler.reset();
    Console::SetMuted(true);
    compiler = CreateCompiler(main);
    compiler->Compile();
    Console::SetMuted(false);
  }
  if (!generator || !generator->Streams()) {
    removal.reset();
    generator.reset();
    generator = CreateGenerator(compiler.get(), main);
    removal = std::make_unique<TExitCleanupScope>(TCodeGenerator::RemoveOutput, generator.get());
    generator->Generate();
  }
  generator->WriteToFile(main.OutputName);
  CommitOutputs(main, compiler.get(), generator.get());
  removal.reset();
  if (!main.Quiet) main.ShowStatistics(compiler->LineCount, start, Milliseconds());
}

void RunTranslation(TMain& main) {
  RunWithLargeStack([&main] { Translate(main); });
}
