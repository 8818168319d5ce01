// TBodyRelease: releases the bodies and locals of generated procedures on a thread of its
// own, so that the code generator's thread goes straight on to the next procedure. The
// generator hands them over in batches; the release thread frees them and passes the freed
// cells on to the compiling thread (Pool::HandOverFreeCells), which allocates the next
// nodes from them. Everything handed over is released by the time the object is destroyed,
// unless the rest was left for the end of the process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "support/services.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"

class TBodyRelease {
 public:
  // Null when no thread could be started.
  static std::unique_ptr<TBodyRelease> Start();
  // Releases everything added, a batch not yet handed over included, and waits for the
  // thread. Called once the generator's thread has ended.
  ~TBodyRelease();
  TBodyRelease(const TBodyRelease&) = delete;
  TBodyRelease& operator=(const TBodyRelease&) = delete;

  // On the generator's thread: the links below a body's first node and the chain of locals
  // (either may be null) are to be released. Handed over once a batch is full.
  void Add(TSyntaxTree* code, TDefinition* locals);
  // On the generator's thread: hands over a batch that is not full.
  void Flush();
  // Once the generator's thread has ended, when the process ends right after the run: the
  // thread stops after the batch it is releasing, and the bodies not yet released stay as
  // they are (reachable from here) for the system to take back with the process.
  void LeaveRestAtEnd();

 private:
  struct TBody {
    TSyntaxTree* Code;
    TDefinition* Locals;
  };
  static constexpr std::size_t BatchSize = 64;

  TBodyRelease() = default;
  static void Run(void* self);
  void ReleaseAll();
  // Keeps bodies unreleased for the end of the process.
  static void Leave(std::vector<TBody>::const_iterator from, std::vector<TBody>::const_iterator to);

  TThread* Thread = nullptr;
  std::mutex Lock;
  std::condition_variable Wake;
  // Guarded by Lock: batches handed over and not yet released; the order to end.
  std::vector<TBody> Waiting;
  bool Ending = false;
  // Set by LeaveRestAtEnd; read by the release thread between batches.
  std::atomic<bool> Leaving{false};
  // The generator's own: the batch being filled.
  std::vector<TBody> Filling;
};
