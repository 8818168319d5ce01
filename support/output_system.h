// What the registry of a run's output files (support/output_files.cpp) asks of the system,
// implemented beside the other services in support/platform_posix.cpp and
// support/platform_win32.cpp; and the registry's table of slots, which the system's handler
// of an interrupt (a signal, a console event) reads to remove the files not yet in place.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "support/services.h"

namespace OutputSystem {

// Whether the path names a directory.
bool IsDirectory(const char* path);
// Creates the file for writing, failing when a file of that name exists: the handle, or
// InvalidHandle with *taken telling whether the name was taken (another name may succeed).
std::int32_t CreateExclusive(const char* path, bool* taken);
// Closes a handle of CreateExclusive; false when the system reports that a write did not
// complete.
bool Close(std::int32_t handle);
// Moves the file to the target's name, replacing a file of that name.
bool Replace(const char* from, const char* to);
// Removes the file; may run in the handler of an interrupt.
void Remove(const char* path);
// The number of the running process, for the temporary names.
unsigned long ProcessNumber();
// Locks the directory that holds `path` against the commits of other processes; the token
// goes back to Unlock.
std::intptr_t LockDirectoryOf(const std::string& path);
void Unlock(std::intptr_t token);

}  // namespace OutputSystem

// An output file of the run. The handler of an interrupt (a signal; a console event, which
// Windows hands to a thread of its own) reads State and Temporary only, so the name is
// complete before State marks the slot as used, and the slot is marked before the file
// exists.
enum : int { SlotFree = 0, SlotOpen = 1, SlotKept = 2 };

struct TOutputSlot {
  volatile std::sig_atomic_t State = SlotFree;
  std::int32_t Handle = InvalidHandle;
  // Order of completion among the kept files.
  std::int64_t Completed = 0;
  char Temporary[4096 + 64] = {};
  std::string Target;
};

// Removes the temporary file of every slot in use, from the handler of an interrupt: it
// reads only what the slots' order of writing keeps whole.
void RemovePendingOutputs();
