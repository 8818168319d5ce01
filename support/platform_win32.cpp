// The operating-system side of the run-time services over kernel32: process exit, the
// command line as the process keeps it, the local clock, file handles (a handle is the
// system's handle value, which fits in 32 bits), output files under temporary names and the
// console events that remove them, the running program's path, scratch files, a large stack
// on a fiber of the calling thread. No other file of the translator calls the system.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// The service of the same name below, not the system's macro.
#undef DeleteFile

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/output_system.h"
#include "support/services.h"

namespace {

HANDLE SystemHandle(std::int32_t handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

std::int32_t HandleNumber(HANDLE handle) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(handle));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The directory part of a path with its separator ("" for a bare name).
std::string DirectoryPart(const std::string& path) {
  std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

bool IsDirectory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The exit code is the 32-bit value as given: minus the message number after a fatal error.
void ExitWith(std::int32_t code) {
  RunExitCleanup();
  DiscardOutputFiles();
  Console::Flush();
  ExitProcess(static_cast<UINT>(code));
}

// The text the process was started with, quotes and all; TCommandLine splits it.
bool ProcessCommandLine(std::string_view* text) {
  const char* line = GetCommandLineA();
  *text = line != nullptr ? std::string_view(line) : std::string_view();
  return true;
}

bool SlashBeginsFileName() { return false; }

std::int32_t StandardOutput() { return HandleNumber(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::int32_t TimeField(std::int32_t index) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const WORD fields[] = {now.wYear,   now.wMonth,  now.wDayOfWeek, now.wDay,
                         now.wHour,   now.wMinute, now.wSecond,    now.wMilliseconds};
  return index >= 0 && index < 8 ? fields[index] : 0;
}

std::int32_t Milliseconds() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wMilliseconds + 1000 * now.wSecond + 60000 * now.wMinute;
}

// Read only: the file must exist, shared for reading and writing, and be a disk file (a
// device such as CON is refused at once, as a directory is). With the write bit the file is
// created when missing and shared for reading; write only also empties it.
std::int32_t OpenFile(const char* name, std::int32_t mode) {
  if (name == nullptr || name[0] == '\0') return InvalidHandle;
  bool read = (mode & ModeRead) != 0;
  bool write = (mode & ModeWrite) != 0;
  DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
  DWORD share = write ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileA(name, access, share, nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return InvalidHandle;
  if (!write && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return InvalidHandle;
  }
  if (write && !read) SetEndOfFile(file);
  return HandleNumber(file);
}

void CloseFile(std::int32_t handle) {
  if (handle != InvalidHandle) CloseHandle(SystemHandle(handle));
}

std::int64_t SeekFile(std::int32_t handle, std::int64_t distance, std::int32_t origin) {
  if (origin < 0 || origin > 2) return -1;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER at;
  if (!SetFilePointerEx(SystemHandle(handle), move, &at, static_cast<DWORD>(origin))) return -1;
  return at.QuadPart;
}

std::int32_t ReadBytes(std::int32_t handle, void* buffer, std::int32_t n) {
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    DWORD got = 0;
    if (!ReadFile(SystemHandle(handle), bytes + done, static_cast<DWORD>(n - done), &got, nullptr) ||
        got == 0)
      break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

std::int32_t WriteBytes(std::int32_t handle, const void* buffer, std::int32_t n) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    DWORD put = 0;
    if (!WriteFile(SystemHandle(handle), bytes + done, static_cast<DWORD>(n - done), &put, nullptr) ||
        put == 0)
      break;
    done += static_cast<std::int32_t>(put);
  }
  return done;
}

// The system's cache keeps the pages; a plain write.
std::int32_t WriteBytesUncached(std::int32_t handle, const void* buffer, std::int32_t n) {
  return WriteBytes(handle, buffer, n);
}

std::int64_t FileSize(std::int32_t handle) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(SystemHandle(handle), &size)) return -1;
  return size.QuadPart;
}

std::int64_t TruncateFile(std::int32_t handle) {
  if (!SetEndOfFile(SystemHandle(handle))) return -1;
  return FileSize(handle);
}

std::int32_t RenameFile(const char* from, const char* to) {
  return from != nullptr && to != nullptr && MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}

std::int32_t DeleteFile(const char* name) { return name != nullptr && DeleteFileA(name) ? 1 : 0; }

// What the registry of output files asks of the system (support/output_system.h).
namespace OutputSystem {

bool IsDirectory(const char* path) { return ::IsDirectory(path); }

// Delete sharing, so that the handler of a console event can remove a file still open.
std::int32_t CreateExclusive(const char* path, bool* taken) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return HandleNumber(file);
  DWORD error = GetLastError();
  *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  return InvalidHandle;
}

bool Close(std::int32_t handle) { return CloseHandle(SystemHandle(handle)) != 0; }

bool Replace(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

void Remove(const char* path) { DeleteFileA(path); }

unsigned long ProcessNumber() { return static_cast<unsigned long>(GetCurrentProcessId()); }

// A mutex of the system named after the directory's full path (its ASCII letters lowered,
// as the file system ignores their case). A mutex left by a process that ended while
// holding it is taken over. No file is made for it, so the directory holds nothing but the
// outputs. The token is the held mutex, or 0.
std::intptr_t LockDirectoryOf(const std::string& path) {
  std::string directory = DirectoryPart(path);
  char full[MAX_PATH * 8];
  DWORD length = GetFullPathNameA(directory.empty() ? "." : directory.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return 0;
  // FNV-1a over the lowered path: a mutex name may hold no backslash and is limited in
  // length.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (DWORD i = 0; i < length; ++i) {
    unsigned char c = LowerChar(static_cast<unsigned char>(full[i]));
    if (c == '/') c = '\\';
    if (c == '\\' && i + 1 == length) break;
    hash = (hash ^ c) * 0x100000001B3u;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Local\\v02c-commit-%016llx", static_cast<unsigned long long>(hash));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return 0;
  DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return 0;
  }
  return reinterpret_cast<std::intptr_t>(mutex);
}

void Unlock(std::intptr_t token) {
  if (token == 0) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(token);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace OutputSystem

namespace {

// Ctrl-C, Ctrl-Break, closing the console, logging off and shutting down: the outputs not
// yet in place go, and the next handler (the system's) ends the process as it would have.
BOOL WINAPI RemoveOutputsOnEvent(DWORD) {
  RemovePendingOutputs();
  return FALSE;
}

}  // namespace

// The source is read rather than mapped here (MapFilePages maps nothing), so there are no
// pages to watch: a file cut short meanwhile gives a short read.
void WatchMappedPages(const void*, std::size_t, std::string_view, std::int32_t) {}

// A broken console pipe or a full disk is a failed write already; only the console events
// need a handler. The error boxes of the system are turned off: a run never waits for a
// click.
void PrepareSignals() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(RemoveOutputsOnEvent, TRUE);
}

std::string_view ProgramPath() {
  static const std::string path = [] {
    std::string text(MAX_PATH, '\0');
    for (;;) {
      DWORD n = GetModuleFileNameA(nullptr, text.data(), static_cast<DWORD>(text.size()));
      if (n == 0) return std::string();
      if (n < text.size()) {
        text.resize(n);
        return text;
      }
      if (text.size() >= 32768) return std::string();
      text.resize(text.size() * 2);
    }
  }();
  return path;
}

std::string_view LibraryDirectory() {
  static const std::string directory = [] {
    std::string own = DirectoryPart(std::string(ProgramPath()));
    if (own.empty()) return own;
    std::string installed = own + "..\\lib\\v02c\\";
    return IsDirectory(installed.c_str()) ? installed : own;
  }();
  return directory;
}

// A file of a name of the run's own, removed by the system when its handle is closed, also
// when the process ends in any other way.
std::int32_t CreateTemporaryFile(const char* directory) {
  static unsigned TemporaryCount = 0;
  std::string where = directory != nullptr ? directory : "";
  if (!where.empty() && !IsSeparator(where.back())) where += '\\';
  char system[MAX_PATH + 1] = {};
  DWORD systemLength = GetTempPathA(sizeof system, system);
  for (int place = 0; place < 2; ++place) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[64];
      std::snprintf(name, sizeof name, "v02c-%lu-%u.tmp",
                    static_cast<unsigned long>(GetCurrentProcessId()), ++TemporaryCount);
      std::string path = where + name;
      HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                nullptr);
      if (file != INVALID_HANDLE_VALUE) return HandleNumber(file);
      DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (systemLength == 0 || systemLength > MAX_PATH) break;
    where.assign(system, systemLength);
  }
  return InvalidHandle;
}

// A hint only; the file grows as it is written.
void ReserveFileSpace(std::int32_t, std::int64_t) {}

// The file pointer is put back afterwards: a read at an offset moves it here.
std::int32_t ReadBytesAt(std::int32_t handle, void* buffer, std::int32_t n, std::int64_t offset) {
  std::int64_t position = SeekFile(handle, 0, 1);
  if (position < 0 || SeekFile(handle, offset, 0) != offset) return 0;
  std::int32_t done = ReadBytes(handle, buffer, n);
  SeekFile(handle, position, 0);
  return done;
}

std::int32_t CopyFileBytes(std::int32_t from, std::int64_t offset, std::int32_t to,
                           std::int64_t count) {
  std::string buffer(std::size_t{1} << 20, '\0');
  while (count > 0) {
    auto part = static_cast<std::int32_t>(std::min<std::int64_t>(count, buffer.size()));
    if (ReadBytesAt(from, buffer.data(), part, offset) != part) return 0;
    if (WriteBytes(to, buffer.data(), part) != part) return 0;
    offset += part;
    count -= part;
  }
  return 1;
}

// Committed memory from the system reads as zeros.
void* AllocatePages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Files are read into memory instead (see WatchMappedPages).
void* MapFilePages(std::int32_t, std::size_t, std::size_t, std::size_t*) { return nullptr; }

void FreePages(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes > 0) VirtualFree(memory, 0, MEM_RELEASE);
}

// Decommitted and committed again, the pages are the system's to reuse meanwhile and read
// as zeros afterwards.
void ReleasePages(void* memory, std::size_t bytes) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  auto page = static_cast<std::uintptr_t>(system.dwPageSize);
  auto start = reinterpret_cast<std::uintptr_t>(memory);
  std::uintptr_t first = (start + page - 1) & ~(page - 1);
  std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (first >= end) return;
  void* pages = reinterpret_cast<void*>(first);
  if (VirtualFree(pages, end - first, MEM_DECOMMIT)) {
    VirtualAlloc(pages, end - first, MEM_COMMIT, PAGE_READWRITE);
  }
}

namespace {

// The work runs on a fiber with a stack of its own and switches back to the calling
// thread's fiber at its end; no thread is started.
struct TFiberJob {
  void (*Work)(void*);
  void* Argument;
  void* Caller;
};

void WINAPI RunFiberJob(void* job) {
  auto* self = static_cast<TFiberJob*>(job);
  self->Work(self->Argument);
  SwitchToFiber(self->Caller);
}

}  // namespace

// Sizes from stackBytes down by quarters, none below 16 MB; the stack is reserved, and
// committed by the system as it is used. A thread that is a fiber already (a caller that
// switches stacks of its own) keeps its stack.
std::size_t RunOnLargeStack(void (*work)(void*), void* argument, std::size_t stackBytes) {
  void* caller = IsThreadAFiber() ? nullptr : ConvertThreadToFiber(nullptr);
  std::size_t used = 0;
  if (caller != nullptr) {
    TFiberJob job{work, argument, caller};
    for (std::size_t size = stackBytes; size >= (std::size_t{16} << 20); size /= 4) {
      void* fiber = CreateFiberEx(64 << 10, size, FIBER_FLAG_FLOAT_SWITCH, RunFiberJob, &job);
      if (fiber == nullptr) continue;
      SwitchToFiber(fiber);
      DeleteFiber(fiber);
      used = size;
      break;
    }
  }
  if (caller != nullptr) ConvertFiberToThread();
  if (used == 0) work(argument);
  return used;
}
