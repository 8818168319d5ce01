// TGenerationFeed: what a code generator that runs while its unit is still being compiled
// waits on and reports to. The generator walks the unit's procedure list through
// NextProcedure, which hands out an entry only once the compiler has finished it, waits for
// the whole unit before the classes, and hands its diagnostics to Defer, so that they are
// reported after the compilation, where a generator running afterwards reports them.
#pragma once

#include <cstdint>

class TDefinition;
class TSyntaxTree;

// Thrown through the generator when its run is given up (or has ended in a deferred fatal
// error); caught where the generator's thread starts.
struct TGenerationStopped {};

class TGenerationFeed {
 public:
  virtual ~TGenerationFeed() = default;
  // The entry after `procedure` in the unit's procedure list, once the compiler has finished
  // it, or null at the end of the complete list. Throws TGenerationStopped when the run is
  // given up.
  virtual TDefinition* NextProcedure(TDefinition* procedure) = 0;
  // Returns once the whole unit is compiled; throws TGenerationStopped when the run is given up.
  virtual void AwaitUnit() = 0;
  // The generator is done with a procedure of the unit's list: its body may be released.
  virtual void Generated(TDefinition* procedure) = 0;
  // Keeps a diagnostic at a node (null: at the position where the compilation ended).
  virtual void Defer(const TSyntaxTree* node, std::int32_t message, bool fatal) = 0;
};
