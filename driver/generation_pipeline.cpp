// TGenerationPipeline: the hand-over between the compiling thread and the generator's
// thread. The compiling thread publishes, after every declaration, how far the procedure
// list is finished; the generator's thread waits on that count before it reads the next
// entry, so it never reads an entry (or the link to it) that the compiler may still change.
// Finished means: the body is read, or the entry is imported or "extern" and so gets none.
#include "driver/generation_pipeline.h"

#include <utility>

#include "driver/large_stack.h"
#include "support/pool.h"

namespace {

bool IsFinished(const TDefinition* procedure) {
  return procedure->Code != nullptr || (procedure->Flags & (dfImported | dfExtern)) != 0;
}

}  // namespace

TGenerationPipeline::TGenerationPipeline(TCompiler* compiler, TCodeGenerator* generator)
    : Compiler(compiler), Generator(generator), LastFinished(compiler->Procedures) {
  generator->Feed = this;
  SetExitCleanup(RemoveOutput, this);
}

TGenerationPipeline::~TGenerationPipeline() {
  Stop();
  SetExitCleanup(nullptr, nullptr);
  Generator->Feed = nullptr;
}

// A fatal error of the compilation ends the process on the compiling thread; the module the
// generator was writing must not stay behind.
void TGenerationPipeline::RemoveOutput(void* pipeline) {
  auto* self = static_cast<TGenerationPipeline*>(pipeline);
  self->Generator->RemoveTemporaryFile();
}

void TGenerationPipeline::Run(void* pipeline) {
  auto* self = static_cast<TGenerationPipeline*>(pipeline);
  try {
    self->Generator->Generate();
    self->Completed = true;
  } catch (const TGenerationStopped&) {
    // Given up, or ended by a kept fatal error.
  } catch (...) {
    // Anything else leaves Completed false: the unit is generated again after compiling.
  }
  if (self->Release) self->Release->Flush();
  Pool::HandOverFreeCells();
}

// The generator's thread gets the compiling thread's stack, since generating nests as
// deeply as parsing; without one the unit is generated after compiling, on this thread.
// With processors to spare, the bodies are released on a thread of their own.
void TGenerationPipeline::ImportsRead() {
  if (Thread != nullptr || GivenUp) return;
  Publish();
  if (ProcessorCount() >= 4) Release = TBodyRelease::Start();
  Thread = StartThread(Run, this, LargeStackBytes);
  if (Thread == nullptr) Release.reset();
}

void TGenerationPipeline::DeclarationRead() {
  if (Thread != nullptr) Publish();
}

void TGenerationPipeline::UnitRead() {
  if (Thread == nullptr) return;
  Publish();
  {
    std::lock_guard<std::mutex> guard(Lock);
    UnitComplete = true;
  }
  Changed.notify_all();
}

// The generator may hold the entry about to change: it stops first, and what it wrote is
// thrown away.
void TGenerationPipeline::ProcedureReplaced() {
  Stop();
  Generator->DiscardOutput();
  if (AnyReleased) throw TTranslationRestart();
}

void TGenerationPipeline::Publish() {
  TDefinition* last = LastFinished;
  std::int64_t count = LastCount;
  while (last->Next != nullptr && IsFinished(last->Next)) {
    last = last->Next;
    ++count;
  }
  if (count == LastCount) return;
  LastFinished = last;
  LastCount = count;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(Lock);
    FinishedCount = count;
    wake = GeneratorWaiting && count >= WakeAt;
  }
  // Waking costs system calls on both threads; a generator that is busy finds the new count
  // by itself, and a waiting one is woken once a batch of entries is ready.
  if (wake) Changed.notify_all();
}

void TGenerationPipeline::Stop() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    GivenUp = true;
  }
  Changed.notify_all();
  JoinThread(Thread);
  Thread = nullptr;
  Release.reset();
}

TDefinition* TGenerationPipeline::NextProcedure(TDefinition* procedure) {
  std::unique_lock<std::mutex> guard(Lock);
  if (Visited >= FinishedCount && !GivenUp && !UnitComplete) {
    GeneratorWaiting = true;
    WakeAt = Visited + WakeBatch;
    Changed.wait(guard, [this] { return GivenUp || UnitComplete || Visited < FinishedCount; });
    GeneratorWaiting = false;
  }
  if (GivenUp) throw TGenerationStopped();
  ++Visited;
  return procedure->Next;
}

void TGenerationPipeline::AwaitUnit() {
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return GivenUp || UnitComplete; });
  if (GivenUp) throw TGenerationStopped();
}

// Released here, where the nodes were just read, and handed over in batches to the
// compiling thread, which allocates the next nodes from them. Only the links below a body's
// first node are released: the compiler still tells a defined procedure from a declared
// one by its Code. The local variables go too: nothing reads them after the body (the unit
// file holds a procedure's arguments, not its locals).
void TGenerationPipeline::Generated(TDefinition* procedure) {
  if (procedure->Code == nullptr) return;
  TDefinition* locals = std::exchange(procedure->Subdef2, nullptr);
  AnyReleased = true;
  if (Release) {
    Release->Add(procedure->Code, locals);
    return;
  }
  procedure->Code->ReleaseLinks();
  delete locals;
  if (++ReleasedSinceHandOver < HandOverBatch) return;
  ReleasedSinceHandOver = 0;
  Pool::HandOverFreeCells();
}

void TGenerationPipeline::Defer(const TSyntaxTree* node, std::int32_t message, bool fatal) {
  TDiagnostic diagnostic{0, 0, message, node != nullptr, fatal};
  if (node != nullptr) {
    diagnostic.Line = node->Line;
    diagnostic.Position = node->Position;
  }
  Diagnostics.push_back(diagnostic);
}

bool TGenerationPipeline::Finish() {
  if (Thread == nullptr) return false;
  JoinThread(Thread);
  Thread = nullptr;
  if (Release && ProcessEndsAfterRun) Release->LeaveRestAtEnd();
  Release.reset();
  bool endedByError = !Diagnostics.empty() && Diagnostics.back().Fatal;
  if (!Completed && !endedByError) {
    Generator->DiscardOutput();
    if (AnyReleased) throw TTranslationRestart();
    return false;
  }
  for (const TDiagnostic& diagnostic : Diagnostics) Report(diagnostic);
  return true;
}

// As the generator reports at a node when it runs after the compilation: a fatal error ends
// the run, a warning is printed and the run goes on.
void TGenerationPipeline::Report(const TDiagnostic& diagnostic) {
  if (diagnostic.Fatal) {
    Generator->DiscardOutput();
    if (!diagnostic.AtNode) Compiler->Error(diagnostic.Message);
    Compiler->ErrorAt(diagnostic.Line, diagnostic.Position, diagnostic.Message);
  }
  if (diagnostic.AtNode) {
    Compiler->WarnAt(diagnostic.Line, diagnostic.Position, diagnostic.Message);
  } else {
    Compiler->Warn(diagnostic.Message);
  }
}
