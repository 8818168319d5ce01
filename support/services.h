// Run-time services: process exit, text and character routines, number conversion, the
// buffered console, the local clock and file handles. This header is the only door to the
// operating system: support/platform_posix.cpp implements it over POSIX and
// support/platform_win32.cpp over kernel32; the build takes the one of its system. A file
// handle is a 32-bit number whatever the system's own handles are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Class tags of the records that reach compiled unit files.
constexpr std::uint32_t TagString = 0x731F1266u;
constexpr std::uint32_t TagDefinition = 0x94094DD4u;
constexpr std::uint32_t TagSyntaxTree = 0x8BF0A7AAu;

// Ends the process at once with the given exit code, after flushing the console and running
// the exit cleanup, if one is set.
[[noreturn]] void ExitWith(std::int32_t code);
// The one cleanup ExitWith runs before the process ends (a file being written that must not
// outlive a failed run); null work removes it.
void SetExitCleanup(void (*work)(void*), void* argument);
// Runs the cleanup set (ExitWith does, on every system).
void RunExitCleanup();

// A cleanup added to the one set while it lives: ExitWith runs it first, then the one that
// was set before; at its end that one is set again.
class TExitCleanupScope {
 public:
  TExitCleanupScope(void (*work)(void*), void* argument);
  ~TExitCleanupScope();
  TExitCleanupScope(const TExitCleanupScope&) = delete;
  TExitCleanupScope& operator=(const TExitCleanupScope&) = delete;

 private:
  void (*Work)(void*);
  void* Argument;
  void (*PreviousWork)(void*);
  void* PreviousArgument;
  static void Run(void* self);
};

// A to Z become a to z; every other byte is unchanged.
inline unsigned char LowerChar(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Three-way byte comparison (-1, 0, 1) of a against b as unsigned values; with caseSensitive 0
// ASCII letters compare lowered. Null texts: both null give 0, a null a -1, a null b 1.
std::int32_t CompareText(const char* a, const char* b, std::int32_t caseSensitive);
std::int32_t CompareText(std::string_view a, std::string_view b, std::int32_t caseSensitive);

std::int32_t CopyText(char* destination, const char* text);
std::int32_t CopyTextMax(char* destination, const char* text, std::int32_t n);
std::int32_t IndexOfChar(unsigned char c, const char* text);

// Decimal text of a signed 32-bit number, "-" before a negative one. The view refers to a
// static buffer that the next conversion overwrites.
std::string_view IntToText(std::int32_t value);

// The console: standard output, buffered, flushed before every exit.
namespace Console {
void Write(std::string_view text);
// A null text writes "(null)".
void Write(const char* text);
// A zero byte writes nothing.
void WriteChar(unsigned char c);
void WriteNewLine();
void WriteLine(std::string_view text);
void WriteInt(std::int32_t value);
void WriteIntLine(std::int32_t value);
// Unsigned upper-case hexadecimal without leading zeros ("0" for zero).
void WriteHex(std::uint32_t value);
void Flush();
// While muted, everything written is dropped: a unit translated a second time does not
// print again what its first translation printed.
void SetMuted(bool muted);
}  // namespace Console

// The process's command line as one text, program word included, when the system keeps it
// so (the words are then split by the quoting rules of the command line); false when the
// system hands the words over already split, as the arguments of main.
bool ProcessCommandLine(std::string_view* text);
// Whether a word beginning with a forward slash may name a file: true where absolute paths
// begin with one, so that only a slash and one letter (/d, /q, /?) is a switch there;
// false where every word beginning with a slash is a switch.
bool SlashBeginsFileName();

// Local time field by index 0 to 7: year, month, day of week, day, hour, minute, second,
// millisecond.
std::int32_t TimeField(std::int32_t index);
// millisecond + 1000 x second + 60000 x minute of the local time; restarts every hour.
std::int32_t Milliseconds();

// File handles. Mode bits: ModeRead 0x8000, ModeWrite 0x4000. With the write bit the file is
// created when missing; without it the file must exist. Write-only also truncates to 0.
constexpr std::int32_t ModeRead = 0x8000;
constexpr std::int32_t ModeWrite = 0x4000;
constexpr std::int32_t InvalidHandle = -1;

// The handle of standard output, for the console.
std::int32_t StandardOutput();

std::int32_t OpenFile(const char* name, std::int32_t mode);
void CloseFile(std::int32_t handle);
// Origin 0 from the start, 1 from the current position, 2 from the end; returns the new position.
std::int64_t SeekFile(std::int32_t handle, std::int64_t distance, std::int32_t origin);
std::int32_t ReadBytes(std::int32_t handle, void* buffer, std::int32_t n);
std::int32_t WriteBytes(std::int32_t handle, const void* buffer, std::int32_t n);
// WriteBytes for a large file that is not read again soon: its pages go to disk at once and
// leave the system's cache after that. Where the system cannot do this, a plain WriteBytes.
std::int32_t WriteBytesUncached(std::int32_t handle, const void* buffer, std::int32_t n);
std::int64_t FileSize(std::int32_t handle);
// Cuts the file at the current position; returns the new size.
std::int64_t TruncateFile(std::int32_t handle);
// Renames a file, replacing the target; returns 1 on success.
std::int32_t RenameFile(const char* from, const char* to);
// Deletes a file; returns 1 on success.
std::int32_t DeleteFile(const char* name);
// The path of the running executable.
std::string_view ProgramPath();
// The platform's library directory (the system unit, the run-time) for the running
// executable, with a separator at its end: ../lib/v02c from the executable's directory when
// that directory exists (an install: executables in DIR/bin, the library in DIR/lib/v02c),
// else the executable's own directory (a build tree). Empty when the executable's path is
// unknown.
std::string_view LibraryDirectory();

// Output files of a run. Each is written under a temporary name unique to the run
// ("<target>.<process>-<n>.part"), created exclusively beside its target, so that runs side
// by side never share one. CompleteOutputFile closes it and renames it into place, or, once
// HoldOutputFiles was called, keeps it until CommitOutputFiles. Until it is in place, a
// failure, ExitWith or the end of the process by the user (SIGINT, SIGTERM and SIGHUP;
// Ctrl-C, Ctrl-Break and closing the console) remove the temporary file, and an earlier
// output of the same name stays as it was. At most MaxOutputFiles are open or kept at once.
constexpr std::int32_t MaxOutputFiles = 8;
// A handle for writing, or InvalidHandle when the file cannot be made.
std::int32_t CreateOutputFile(const char* target);
// Closes the file; 1 when it is renamed into place or kept. On 0 it is already removed. A
// file kept for a target replaces one kept for it before.
std::int32_t CompleteOutputFile(std::int32_t handle);
// Closes the file and removes it.
void DiscardOutputFile(std::int32_t handle);
// From now until CommitOutputFiles or DiscardOutputFiles, completed outputs are kept under
// their temporary names.
void HoldOutputFiles();
// Renames every kept file into place, the last completed first, so that the one completed
// first appears last; runs into one directory commit one after the other, so the files
// left together are one run's. Null when all are in place, otherwise the target that
// failed (the kept files not yet renamed are removed).
const char* CommitOutputFiles();
// Removes every output not yet in place and ends the hold.
void DiscardOutputFiles();
// Sets up the signals of a run: SIGINT, SIGTERM and SIGHUP (the console's Ctrl-C,
// Ctrl-Break and close events) remove the output files not yet in place and end the process
// as the signal does; SIGPIPE and SIGXFSZ are ignored, so a closed console pipe or a
// file-size limit is a failed write, not the end of the run; SIGBUS in watched pages is
// reported (see WatchMappedPages).
void PrepareSignals();

// A file without a name for scratch text, created for reading and writing in `directory`
// (the current one when empty), or in the system's temporary directory when that is not
// possible. It disappears when closed. InvalidHandle when no such file can be made.
std::int32_t CreateTemporaryFile(const char* directory);
// Reserves room on disk for the file up to `size` bytes without changing its length, so that
// writing it up to there takes less of the system's time; a hint that may do nothing.
void ReserveFileSpace(std::int32_t handle, std::int64_t size);
// Reads n bytes at `offset` of the file without moving its position; returns the count read.
std::int32_t ReadBytesAt(std::int32_t handle, void* buffer, std::int32_t n, std::int64_t offset);
// Appends `count` bytes of `from`, starting at `offset`, to `to` at its position, inside the
// system where it can; returns 1 when every byte was copied.
std::int32_t CopyFileBytes(std::int32_t from, std::int64_t offset, std::int32_t to,
                           std::int64_t count);

// Zero-filled memory straight from the system, for large blocks, in the system's small
// pages: a large page must be a whole free 2 MB, which on a virtual machine has often gone
// back to the host and then costs many times as much to clear, where small pages come from
// memory used a moment ago. Null when the system refuses.
void* AllocatePages(std::size_t bytes);
// The first `size` bytes of the file mapped privately into whole pages of memory, followed
// by at least `padding` bytes that read as zeros; the system's cached pages of the file are
// used without a copy. *bytes is set to the length that FreePages gives back. Null when the
// file cannot be mapped (the caller reads it instead); a system may map no file at all.
void* MapFilePages(std::int32_t handle, std::size_t size, std::size_t padding, std::size_t* bytes);
// A file cut short by another process while its mapped pages are read would end the run
// with SIGBUS. While [memory, memory + bytes) is watched, such a fault ends it as a fatal
// error does instead: `line` on the console, then ExitWith(exitCode). PrepareSignals sets
// up the handler; a null memory ends the watch.
void WatchMappedPages(const void* memory, std::size_t bytes, std::string_view line, std::int32_t exitCode);
void FreePages(void* memory, std::size_t bytes);
// Gives the memory of the whole pages inside [memory, memory + bytes) back to the system;
// they read as zeros afterwards. For a buffer whose front is no longer needed.
void ReleasePages(void* memory, std::size_t bytes);

// Runs work(argument) on a stack of stackBytes of its own, switched to and back on the
// calling thread, for deeply nested source; no thread is started. When the system refuses
// such a stack, smaller ones are tried and, as a last resort, the work runs on the calling
// thread's stack. Returns the stack size used (0: the calling thread's). An exception must
// not leave the work.
std::size_t RunOnLargeStack(void (*work)(void*), void* argument, std::size_t stackBytes);
