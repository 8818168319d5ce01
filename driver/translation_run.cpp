// The translation of one source file: the clock, "Compiling file: ", the compiler, the
// output name, "Writing file: ", the code generator and the statistics. The compiler and the
// generator run on threads with a large stack, so that deeply nested source (within the
// parser's nesting limit) never exhausts the stack; a fatal diagnostic ends the process from
// the compiling thread, and so does memory running out, on whichever thread. For the run the
// pools get their block supply and resting bytes.
#include "driver/translation_run.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "codegen/code_generator.h"
#include "compiler/compiler.h"
#include "driver/generation_pipeline.h"
#include "driver/large_stack.h"
#include "driver/tmain.h"
#include "support/pool.h"
#include "support/services.h"

namespace {

// How many bytes of freed cells are handed over after a batch of them before it is used
// again: more than the caches of the processors that free them hold.
constexpr std::size_t RestingBytes = std::size_t{64} << 20;

// The resting bytes of the pools while a translation runs.
struct TRestingCells {
  explicit TRestingCells(std::size_t bytes) { Pool::SetRestingBytes(bytes); }
  ~TRestingCells() { Pool::SetRestingBytes(0); }
  TRestingCells(const TRestingCells&) = delete;
  TRestingCells& operator=(const TRestingCells&) = delete;
};

// Memory the system refuses ends the run as a fatal error does: one line in the form of a
// diagnostic without position, naming the source, the exit code minus the message number,
// and no output file. Only the first thread that runs out reports; any other waits for the
// process to end.
const TString* SourceOutOfMemory = nullptr;
std::atomic<bool> OutOfMemoryReported{false};

[[noreturn]] void ReportOutOfMemory() {
  if (OutOfMemoryReported.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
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

// Removes the unfinished module of a generator that runs after the compilation when the run
// ends at once (memory running out), as the pipeline's is removed.
void RemoveModule(void* generator) { static_cast<TCodeGenerator*>(generator)->RemoveTemporaryFile(); }

// Creates the compiler for the source and copies the driver's settings into it.
TCompiler* CreateCompiler(const TMain& main) {
  auto* compiler = new TCompiler(main.SourceName);
  compiler->NoStartupCode = main.NoStartupCode;
  compiler->NoSystemUnit = main.NoSystemUnit;
  compiler->DisplayTables = main.DisplayTables;
  // Listings print the name tables, which a scanner running ahead would have filled
  // further; with fewer than three processors the scanner would only take turns with the
  // compiler and the generator.
  compiler->ReadAhead = !main.DisplayTables && ProcessorCount() >= 3 ? 1 : 0;
  compiler->IntermediatePath->Assign(main.IntermediatePath);
  return compiler;
}

TCodeGenerator* CreateGenerator(TCompiler* compiler, const TMain& main) {
  auto* generator = new TCodeGenerator(compiler);
  generator->NoSystemUnit = main.NoSystemUnit;
  generator->SmartLinking = main.SmartLinking;
  generator->BeginOutput(main.OutputName);
  return generator;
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

void ShowWritingFile(const TMain& main) {
  if (main.Quiet) return;
  Console::Write("Writing file: ");
  main.OutputName->PrintLine();
}

// A compiler whose translation was started again. It stopped in the middle of a declaration,
// so it is not released; it stays reachable until the process ends.
TCompiler*& AbandonedCompiler() {
  static TCompiler* abandoned = nullptr;
  return abandoned;
}

// The first translation gave up after releasing bodies: the unit is compiled again from its
// start, without a generator alongside. Everything the first one printed (up to "Writing
// file: " at most) is printed again by the second, so those bytes are dropped.
TCompiler* CompileAgain(const TMain& main, TCompiler* first, std::int64_t printedBefore) {
  first->Listener = nullptr;
  first->Tokens->StopReadingAhead();
  AbandonedCompiler() = first;
  Console::SkipBytes(Console::WrittenBytes() - printedBefore);
  TCompiler* compiler = CreateCompiler(main);
  compiler->Compile();
  return compiler;
}

// Without listings the module is generated on a second thread while the unit is read; the
// output name does not depend on the compilation, so it is placed first. With listings, or
// when that generator did not finish the unit, the unit is generated after compiling.
void Translate(TMain& main) {
  std::int32_t start = Milliseconds();
  TOutOfMemoryReport outOfMemory(main.SourceName);
  // With processors to spare, new memory is prepared on a thread of its own, and cells freed
  // on the other threads rest before the compiler writes them again.
  std::unique_ptr<Pool::TBlockSupply> supply;
  if (ProcessorCount() >= 4) supply = Pool::TBlockSupply::Start();
  TRestingCells resting(supply ? RestingBytes : 0);
  if (!main.Quiet) {
    Console::Write("Compiling file: ");
    main.SourceName->PrintLine();
  }
  main.PlaceOutputName();
  TCompiler* compiler = CreateCompiler(main);
  std::unique_ptr<TCodeGenerator> generator;
  std::unique_ptr<TGenerationPipeline> pipeline;
  if (!main.DisplayTables) {
    generator.reset(CreateGenerator(compiler, main));
    pipeline = std::make_unique<TGenerationPipeline>(compiler, generator.get());
    pipeline->ProcessEndsAfterRun = main.ProcessEndsAfterRun != 0;
    compiler->Listener = pipeline.get();
  }
  std::int64_t printedBefore = Console::WrittenBytes();
  bool generated = false;
  try {
    compiler->Compile();
    ShowWritingFile(main);
    generated = pipeline && pipeline->Finish();
  } catch (const TTranslationRestart&) {
    pipeline.reset();
    generator.reset();
    compiler = CompileAgain(main, compiler, printedBefore);
    ShowWritingFile(main);
  }
  compiler->Listener = nullptr;
  pipeline.reset();
  std::optional<TExitCleanupScope> removal;
  if (!generated) {
    // The first generator goes first: it would remove the temporary file of the second.
    generator.reset();
    generator.reset(CreateGenerator(compiler, main));
    removal.emplace(RemoveModule, generator.get());
    generator->Generate();
  }
  generator->WriteToFile(main.OutputName);
  removal.reset();
  if (!main.Quiet) main.ShowStatistics(compiler->LineCount, start, Milliseconds());
  // Releasing millions of nodes and definitions costs a fifth of a run; when the process
  // ends next, the system takes the memory back at once.
  // They stay reachable from here, so a leak checker does not count them as lost.
  if (main.ProcessEndsAfterRun) {
    KeptAtExit() = TKeptAtExit{compiler, generator.release()};
    return;
  }
  generator.reset();
  delete compiler;
}

}  // namespace

void RunTranslation(TMain& main) {
  RunWithLargeStack([&main] { Translate(main); });
}
