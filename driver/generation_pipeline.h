// TGenerationPipeline: runs the code generator on a second thread while the compiler is
// still reading the unit. The compiler reports how far it has read (TCompileListener); the
// generator takes each entry of the unit's procedure list once the compiler has finished it
// (TGenerationFeed), so the module is written while the source is read, in exactly the order
// and with exactly the labels of a generator that runs after the compilation. The
// generator's diagnostics are kept and reported after the compilation, where they belong.
// Once the generator is done with a procedure, it releases the body and hands the memory
// to the compiling thread for the next ones, so the unit's trees never have to fit into
// memory all at once.
// When the compiler rewrites an entry the generator may already have read (an imported
// heading replaced in place), the pipeline gives up: the thread stops and its output is
// discarded. While every body is still there, the driver generates the unit after the
// compilation as usual; once bodies were released, it throws TTranslationRestart, and the
// driver translates the unit again from its start without the pipeline.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "codegen/code_generator.h"
#include "codegen/generation_feed.h"
#include "compiler/compiler.h"
#include "driver/body_release.h"
#include "support/services.h"

// Thrown on the compiling thread when the unit must be translated again from its start.
struct TTranslationRestart {};

class TGenerationPipeline final : public TCompileListener, public TGenerationFeed {
 public:
  // Both borrowed; the generator's output is already open (BeginOutput), if it streams.
  TGenerationPipeline(TCompiler* compiler, TCodeGenerator* generator);
  // Gives up a generator that still runs and waits for its thread.
  ~TGenerationPipeline() override;
  TGenerationPipeline(const TGenerationPipeline&) = delete;
  TGenerationPipeline& operator=(const TGenerationPipeline&) = delete;

  // TCompileListener, on the compiling thread. The generator starts once the imports are read.
  void ImportsRead() override;
  void DeclarationRead() override;
  void UnitRead() override;
  void ProcedureReplaced() override;

  // After the compilation: waits for the generator, then reports its kept diagnostics in
  // order (a fatal one ends the run there). False when the generator did not generate the
  // unit (never started, or given up); the caller then generates it with a new generator.
  // Throws TTranslationRestart when the generator failed after releasing bodies.
  bool Finish();
  // Set when the process ends right after the run: Finish does not wait for the release of
  // the last bodies, which the system takes back with the process.
  bool ProcessEndsAfterRun = false;

  // TGenerationFeed, on the generator's thread.
  TDefinition* NextProcedure(TDefinition* procedure) override;
  void AwaitUnit() override;
  void Generated(TDefinition* procedure) override;
  void Defer(const TSyntaxTree* node, std::int32_t message, bool fatal) override;

 private:
  struct TDiagnostic {
    std::int32_t Line;
    std::int32_t Position;
    std::int32_t Message;
    bool AtNode;
    bool Fatal;
  };

  TCompiler* Compiler;
  TCodeGenerator* Generator;
  TThread* Thread = nullptr;
  // Owned, while the generator runs, when a thread for it could be started: releases the
  // generated bodies; without it the generator's thread releases them itself.
  std::unique_ptr<TBodyRelease> Release;

  std::mutex Lock;
  std::condition_variable Changed;
  // Guarded by Lock: how many entries after the list head are finished, whether the whole
  // unit is, and whether the run is given up. UnitRead and Stop always wake the generator.
  std::int64_t FinishedCount = 0;
  bool UnitComplete = false;
  bool GivenUp = false;
  // Guarded by Lock: the generator waits, to be woken when FinishedCount reaches WakeAt.
  bool GeneratorWaiting = false;
  std::int64_t WakeAt = 0;
  static constexpr std::int64_t WakeBatch = 256;

  // The compiling thread's own: the last entry of the finished run of the list, and its count.
  TDefinition* LastFinished = nullptr;
  std::int64_t LastCount = 0;

  // The generator thread's own until it is joined: the index of the entry it stands on,
  // whether Generate ran to its end, and the kept diagnostics.
  std::int64_t Visited = 0;
  bool Completed = false;
  std::vector<TDiagnostic> Diagnostics;
  // The generator thread's own until it is joined: whether it released any body, and how
  // many since its free cells were last handed over.
  bool AnyReleased = false;
  std::int32_t ReleasedSinceHandOver = 0;
  static constexpr std::int32_t HandOverBatch = 64;

  static void Run(void* pipeline);
  static void RemoveOutput(void* pipeline);
  void Publish();
  void Stop();
  void Report(const TDiagnostic& diagnostic);
};
