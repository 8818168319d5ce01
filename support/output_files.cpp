// The output files of a run: each is written under a temporary name beside its target and
// renamed into place when complete, or, while the driver holds them, when the run commits
// them all. The same on every system; support/output_system.h is what it asks of the system.
#include <cstdio>
#include <string>

#include "support/output_system.h"

namespace {

TOutputSlot OutputSlots[MaxOutputFiles];
bool HoldingOutputs = false;
std::int64_t CompletionCount = 0;
unsigned TemporaryCount = 0;

TOutputSlot* OpenSlot(std::int32_t handle) {
  for (TOutputSlot& slot : OutputSlots) {
    if (slot.State == SlotOpen && slot.Handle == handle) return &slot;
  }
  return nullptr;
}

void FreeSlot(TOutputSlot* slot, bool removeFile) {
  if (removeFile) OutputSystem::Remove(slot->Temporary);
  slot->State = SlotFree;
  slot->Handle = InvalidHandle;
  slot->Target.clear();
}

// The kept slot completed first (first) or last (!first); null when none is kept.
TOutputSlot* KeptSlot(bool first) {
  TOutputSlot* found = nullptr;
  for (TOutputSlot& slot : OutputSlots) {
    if (slot.State != SlotKept) continue;
    if (!found || (first ? slot.Completed < found->Completed : slot.Completed > found->Completed)) found = &slot;
  }
  return found;
}

}  // namespace

void RemovePendingOutputs() {
  for (TOutputSlot& slot : OutputSlots) {
    if (slot.State != SlotFree) OutputSystem::Remove(slot.Temporary);
  }
}

// A target that is a directory could never be replaced by a rename, so it is refused before
// any work goes into the file.
std::int32_t CreateOutputFile(const char* target) {
  if (target == nullptr || target[0] == '\0' || OutputSystem::IsDirectory(target)) return InvalidHandle;
  TOutputSlot* slot = nullptr;
  for (TOutputSlot& candidate : OutputSlots) {
    if (candidate.State == SlotFree) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return InvalidHandle;
  slot->Target = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int length = std::snprintf(slot->Temporary, sizeof slot->Temporary, "%s.%lu-%u.part", target,
                               OutputSystem::ProcessNumber(), ++TemporaryCount);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof slot->Temporary) break;
    slot->State = SlotOpen;
    bool taken = false;
    std::int32_t handle = OutputSystem::CreateExclusive(slot->Temporary, &taken);
    if (handle != InvalidHandle) {
      slot->Handle = handle;
      return handle;
    }
    slot->State = SlotFree;
    if (!taken) break;
  }
  slot->Target.clear();
  return InvalidHandle;
}

// Closing can report a write the system could not complete, so its result counts.
std::int32_t CompleteOutputFile(std::int32_t handle) {
  TOutputSlot* slot = OpenSlot(handle);
  if (slot == nullptr) {
    CloseFile(handle);
    return 0;
  }
  bool closed = OutputSystem::Close(handle);
  slot->Handle = InvalidHandle;
  if (!closed) {
    FreeSlot(slot, true);
    return 0;
  }
  if (!HoldingOutputs) {
    bool placed = OutputSystem::Replace(slot->Temporary, slot->Target.c_str());
    FreeSlot(slot, !placed);
    return placed ? 1 : 0;
  }
  for (TOutputSlot& other : OutputSlots) {
    if (other.State == SlotKept && other.Target == slot->Target) FreeSlot(&other, true);
  }
  slot->Completed = ++CompletionCount;
  slot->State = SlotKept;
  return 1;
}

void DiscardOutputFile(std::int32_t handle) {
  TOutputSlot* slot = OpenSlot(handle);
  if (slot == nullptr) {
    CloseFile(handle);
    return;
  }
  OutputSystem::Close(handle);
  FreeSlot(slot, true);
}

void HoldOutputFiles() { HoldingOutputs = true; }

// The lock is taken on the directory of the file renamed last, which is where another run
// of the same unit renames its last file too; it is held for the renames only.
const char* CommitOutputFiles() {
  static std::string failed;
  HoldingOutputs = false;
  TOutputSlot* last = KeptSlot(true);
  if (last == nullptr) return nullptr;
  std::intptr_t lock = OutputSystem::LockDirectoryOf(last->Target);
  const char* result = nullptr;
  while (TOutputSlot* slot = KeptSlot(false)) {
    if (!OutputSystem::Replace(slot->Temporary, slot->Target.c_str())) {
      failed = slot->Target;
      result = failed.c_str();
      DiscardOutputFiles();
      break;
    }
    FreeSlot(slot, false);
  }
  OutputSystem::Unlock(lock);
  return result;
}

void DiscardOutputFiles() {
  for (TOutputSlot& slot : OutputSlots) {
    if (slot.State == SlotFree) continue;
    if (slot.Handle != InvalidHandle) OutputSystem::Close(slot.Handle);
    FreeSlot(&slot, true);
  }
  HoldingOutputs = false;
}
