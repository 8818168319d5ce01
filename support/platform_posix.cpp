// The operating-system side of the run-time services over POSIX: process exit, the local
// clock, file handles (a handle is the system's file descriptor), output files under
// temporary names and the signals that remove them, the running program's path, scratch
// files, a large stack switched to on the calling thread. No other file of the translator
// calls the system.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#if !defined(__x86_64__)
#include <ucontext.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "support/output_system.h"
#include "support/services.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#endif
#endif

void ExitWith(std::int32_t code) {
  RunExitCleanup();
  DiscardOutputFiles();
  Console::Flush();
  _exit(code);
}

// The system hands the words over split (argv); there is no one text to split again.
bool ProcessCommandLine(std::string_view* text) {
  *text = {};
  return false;
}

bool SlashBeginsFileName() { return true; }

std::int32_t StandardOutput() { return STDOUT_FILENO; }

namespace {

struct TLocalTime {
  struct tm Fields {};
  std::int32_t Millisecond = 0;
};

TLocalTime ReadLocalTime() {
  TLocalTime now;
  struct timespec clock {};
  clock_gettime(CLOCK_REALTIME, &clock);
  time_t seconds = clock.tv_sec;
  localtime_r(&seconds, &now.Fields);
  now.Millisecond = static_cast<std::int32_t>(clock.tv_nsec / 1000000);
  return now;
}

}  // namespace

std::int32_t TimeField(std::int32_t index) {
  TLocalTime now = ReadLocalTime();
  switch (index) {
    case 0:
      return now.Fields.tm_year + 1900;
    case 1:
      return now.Fields.tm_mon + 1;
    case 2:
      return now.Fields.tm_wday;
    case 3:
      return now.Fields.tm_mday;
    case 4:
      return now.Fields.tm_hour;
    case 5:
      return now.Fields.tm_min;
    case 6:
      return now.Fields.tm_sec;
    case 7:
      return now.Millisecond;
    default:
      return 0;
  }
}

std::int32_t Milliseconds() {
  TLocalTime now = ReadLocalTime();
  return now.Millisecond + 1000 * now.Fields.tm_sec + 60000 * now.Fields.tm_min;
}

// Read only: the file must exist. With the write bit the file is created when missing
// (permissions 0666 less the umask); write only also empties it. Directories are refused.
std::int32_t OpenFile(const char* name, std::int32_t mode) {
  if (name == nullptr) return InvalidHandle;
  bool read = (mode & ModeRead) != 0;
  bool write = (mode & ModeWrite) != 0;
  int flags = O_CLOEXEC;
  if (write) {
    flags |= (read ? O_RDWR : O_WRONLY | O_TRUNC) | O_CREAT;
  } else {
    flags |= O_RDONLY;
  }
  // A file only read is opened without waiting, so that a FIFO or a device is refused at
  // once instead of blocking the run until a writer appears.
  if (!write) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return InvalidHandle;
  struct stat info {};
  bool refused = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (!write && !S_ISREG(info.st_mode));
  if (refused) {
    close(fd);
    return InvalidHandle;
  }
  if (!write) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void CloseFile(std::int32_t handle) {
  if (handle >= 0) close(handle);
}

std::int64_t SeekFile(std::int32_t handle, std::int64_t distance, std::int32_t origin) {
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return -1;
  return lseek(handle, static_cast<off_t>(distance), whence);
}

std::int32_t ReadBytes(std::int32_t handle, void* buffer, std::int32_t n) {
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    ssize_t got = read(handle, bytes + done, static_cast<std::size_t>(n - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

std::int32_t WriteBytes(std::int32_t handle, const void* buffer, std::int32_t n) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    ssize_t put = write(handle, bytes + done, static_cast<std::size_t>(n - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::int32_t>(put);
  }
  return done;
}

#if !defined(RWF_DONTCACHE)
#define RWF_DONTCACHE 0x00000080
#endif

// The system starts writing the pages to disk at once and frees them when that is done, so
// the next pages come from memory just used rather than from memory never touched. A system
// or file that cannot do this (an older kernel, a pipe, some file systems) refuses the
// write before taking any byte, and the bytes go the plain way. Only whole pages go
// uncached: the bytes of the last page that the write fills in part go the plain way and
// stay in the cache, where the next write, which begins in that page, finds it; a page
// that had left the cache would first be read back from disk.
std::int32_t WriteBytesUncached(std::int32_t handle, const void* buffer, std::int32_t n) {
  const auto* bytes = static_cast<const char*>(buffer);
  static const auto page = static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
  off_t at = lseek(handle, 0, SEEK_CUR);
  std::int32_t whole = n;
  if (at >= 0 && page > 0) {
    std::int64_t end = (static_cast<std::int64_t>(at) + n) / page * page;
    whole = end > at ? static_cast<std::int32_t>(end - at) : 0;
  }
  std::int32_t done = 0;
  while (done < whole) {
    iovec piece{const_cast<char*>(bytes + done), static_cast<std::size_t>(whole - done)};
    ssize_t put = pwritev2(handle, &piece, 1, -1, RWF_DONTCACHE);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) break;
    if (put <= 0) return done;
    done += static_cast<std::int32_t>(put);
  }
  return done + WriteBytes(handle, bytes + done, n - done);
}

std::int64_t FileSize(std::int32_t handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return -1;
  return info.st_size;
}

std::int64_t TruncateFile(std::int32_t handle) {
  off_t at = lseek(handle, 0, SEEK_CUR);
  if (at < 0 || ftruncate(handle, at) != 0) return -1;
  return FileSize(handle);
}

std::int32_t RenameFile(const char* from, const char* to) {
  return from != nullptr && to != nullptr && rename(from, to) == 0 ? 1 : 0;
}

std::int32_t DeleteFile(const char* name) { return name != nullptr && unlink(name) == 0 ? 1 : 0; }

// What the registry of output files asks of the system (support/output_system.h).
namespace OutputSystem {

bool IsDirectory(const char* path) {
  struct stat existing {};
  return stat(path, &existing) == 0 && S_ISDIR(existing.st_mode);
}

std::int32_t CreateExclusive(const char* path, bool* taken) {
  for (;;) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    *taken = errno == EEXIST;
    return InvalidHandle;
  }
}

// close can report a write the system could not complete (on some file systems).
bool Close(std::int32_t handle) { return close(handle) == 0; }

bool Replace(const char* from, const char* to) { return rename(from, to) == 0; }

// unlink is safe in a signal handler.
void Remove(const char* path) { unlink(path); }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

// flock on the directory itself ("." for a bare name): no file is made for the lock.
std::intptr_t LockDirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return fd;
}

void Unlock(std::intptr_t token) {
  if (token >= 0) close(static_cast<int>(token));
}

}  // namespace OutputSystem

namespace {

// Runs with SIGINT, SIGTERM and SIGHUP blocked; SA_RESETHAND has put the default action
// back, so the signal sent again ends the process as it would have without the handler.
void RemoveOutputsOnSignal(int signal) {
  RemovePendingOutputs();
  raise(signal);
}

}  // namespace

namespace {

struct TMappedWatch {
  std::uintptr_t Start = 0;
  std::uintptr_t End = 0;
  std::string Line;
  std::int32_t ExitCode = 0;
};

TMappedWatch MappedWatch;

// SIGBUS comes from the access itself, in the scanner, never from inside the console or the
// allocator, so the fatal path can run here. Any other SIGBUS gets the default action back
// and faults again on return.
void ReportMappedFault(int signal, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= MappedWatch.Start && address < MappedWatch.End) {
    Console::Write(MappedWatch.Line);
    ExitWith(MappedWatch.ExitCode);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

}  // namespace

void WatchMappedPages(const void* memory, std::size_t bytes, std::string_view line, std::int32_t exitCode) {
  auto start = reinterpret_cast<std::uintptr_t>(memory);
  MappedWatch.Start = memory ? start : 0;
  MappedWatch.End = memory ? start + bytes : 0;
  MappedWatch.Line = line;
  MappedWatch.ExitCode = exitCode;
}

void PrepareSignals() {
  struct sigaction fault {};
  fault.sa_sigaction = ReportMappedFault;
  fault.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGBUS, &fault, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  const int ending[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction removal {};
  removal.sa_handler = RemoveOutputsOnSignal;
  removal.sa_flags = SA_RESETHAND;
  sigemptyset(&removal.sa_mask);
  for (int signal : ending) sigaddset(&removal.sa_mask, signal);
  for (int signal : ending) {
    // A signal the run was started to ignore (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &removal, nullptr);
  }
}

std::string_view ProgramPath() {
  static const std::string path = [] {
    std::string text(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }();
  return path;
}

std::string_view LibraryDirectory() {
  static const std::string directory = [] {
    std::string own(ProgramPath());
    std::size_t slash = own.rfind('/');
    if (slash == std::string::npos) return std::string();
    own.resize(slash + 1);
    std::string installed = own + "../lib/v02c/";
    struct stat status {};
    return stat(installed.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? installed : own;
  }();
  return directory;
}

std::int32_t CreateTemporaryFile(const char* directory) {
  const char* where = directory != nullptr && directory[0] != '\0' ? directory : ".";
  int fd = open(where, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = "/tmp";
  fd = open(pattern.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  pattern += "/v02c-XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return InvalidHandle;
  unlink(pattern.c_str());
  return fd;
}

// Room past the end of the file is given back when the file is cut at its length.
void ReserveFileSpace(std::int32_t handle, std::int64_t size) {
  struct stat info {};
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return;
  fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

std::int32_t ReadBytesAt(std::int32_t handle, void* buffer, std::int32_t n, std::int64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    ssize_t got = pread(handle, bytes + done, static_cast<std::size_t>(n - done),
                        static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

// copy_file_range where the system offers it for the two files; otherwise through a buffer.
std::int32_t CopyFileBytes(std::int32_t from, std::int64_t offset, std::int32_t to,
                           std::int64_t count) {
  off_t at = static_cast<off_t>(offset);
  while (count > 0) {
    ssize_t copied = copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(count), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) break;
    count -= copied;
  }
  if (count == 0) return 1;
  std::string buffer(std::size_t{1} << 20, '\0');
  while (count > 0) {
    auto part = static_cast<std::int32_t>(std::min<std::int64_t>(count, buffer.size()));
    if (ReadBytesAt(from, buffer.data(), part, at) != part) return 0;
    if (WriteBytes(to, buffer.data(), part) != part) return 0;
    at += part;
    count -= part;
  }
  return 1;
}

void* AllocatePages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

// Zero pages for the whole length first, then the file over its front: bytes of the file's
// last page behind its end read as zeros, and so do the pages after it.
void* MapFilePages(std::int32_t handle, std::size_t size, std::size_t padding, std::size_t* bytes) {
  if (size == 0) return nullptr;
  auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t length = (size + padding + page - 1) / page * page;
  struct stat info {};
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) < size)
    return nullptr;
  void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  void* file = mmap(memory, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, handle, 0);
  if (file == MAP_FAILED) {
    munmap(memory, length);
    return nullptr;
  }
  *bytes = length;
  return memory;
}

void FreePages(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes > 0) munmap(memory, bytes);
}

void ReleasePages(void* memory, std::size_t bytes) {
  auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto start = reinterpret_cast<std::uintptr_t>(memory);
  std::uintptr_t first = (start + page - 1) & ~(page - 1);
  std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

namespace {

// The switch to a stack of its own and back, on the calling thread. Under the address
// sanitizer both switches are announced, so that it follows the stacks.
struct TStackSwitch {
  void (*Work)(void*);
  void* Argument;
  const void* CallerBottom;
  std::size_t CallerSize;
};

#if defined(__SANITIZE_ADDRESS__)
#define V02C_FIBER_NOTES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define V02C_FIBER_NOTES 1
#endif
#endif

void NoteSwitchStarts(void** fakeStack, const void* bottom, std::size_t size) {
#ifdef V02C_FIBER_NOTES
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

void NoteSwitchEnds(void* fakeStack, const void** bottom, std::size_t* size) {
#ifdef V02C_FIBER_NOTES
  __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

// Runs on the new stack.
void RunSwitchedWork(void* job) {
  auto* self = static_cast<TStackSwitch*>(job);
  NoteSwitchEnds(nullptr, &self->CallerBottom, &self->CallerSize);
  self->Work(self->Argument);
  NoteSwitchStarts(nullptr, self->CallerBottom, self->CallerSize);
}

// A stack of `bytes` with a guard page at its low end, so that running past it faults.
void* MapStack(std::size_t bytes) {
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  mprotect(stack, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
  return stack;
}

#if defined(__x86_64__)
// Calls entry(job) with the stack pointer at `top` (16-byte aligned) and puts the caller's
// back afterwards; rbx keeps it across the call. Everything the call may change is named.
__attribute__((noinline)) void CallOnStack(void* top, void (*entry)(void*), void* job) {
  asm volatile(
      "mov %%rsp, %%rbx\n\t"
      "mov %[top], %%rsp\n\t"
      "call *%[entry]\n\t"
      "mov %%rbx, %%rsp\n\t"
      : [top] "+S"(top), [entry] "+d"(entry), "+D"(job)
      :
      : "rax", "rbx", "rcx", "r8", "r9", "r10", "r11", "memory", "cc", "xmm0", "xmm1",
        "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
        "xmm12", "xmm13", "xmm14", "xmm15", "st", "st(1)", "st(2)", "st(3)", "st(4)",
        "st(5)", "st(6)", "st(7)");
}

bool RunOnStack(void (*work)(void*), void* argument, void* stack, std::size_t size) {
  TStackSwitch job{work, argument, nullptr, 0};
  void* fakeStack = nullptr;
  NoteSwitchStarts(&fakeStack, stack, size);
  auto top = (reinterpret_cast<std::uintptr_t>(stack) + size) & ~std::uintptr_t{15};
  CallOnStack(reinterpret_cast<void*>(top), RunSwitchedWork, &job);
  NoteSwitchEnds(fakeStack, nullptr, nullptr);
  return true;
}
#else
// Elsewhere the switch is made with the context calls.
TStackSwitch* StartingSwitch = nullptr;

void RunStartingSwitch() { RunSwitchedWork(StartingSwitch); }

// Nothing here changes after getcontext, which returns twice.
bool RunOnStack(void (*work)(void*), void* argument, void* stack, std::size_t size) {
  TStackSwitch job{work, argument, nullptr, 0};
  ucontext_t callee;
  ucontext_t caller;
  if (getcontext(&callee) != 0) return false;
  callee.uc_stack.ss_sp = stack;
  callee.uc_stack.ss_size = size;
  callee.uc_link = &caller;
  makecontext(&callee, RunStartingSwitch, 0);
  StartingSwitch = &job;
  void* fakeStack = nullptr;
  NoteSwitchStarts(&fakeStack, stack, size);
  swapcontext(&caller, &callee);
  NoteSwitchEnds(fakeStack, nullptr, nullptr);
  return true;
}
#endif

}  // namespace

// Sizes from stackBytes down by quarters, none below 16 MB; no thread is started.
std::size_t RunOnLargeStack(void (*work)(void*), void* argument, std::size_t stackBytes) {
  for (std::size_t size = stackBytes; size >= (std::size_t{16} << 20); size /= 4) {
    void* stack = MapStack(size);
    if (stack == nullptr) continue;
    bool ran = RunOnStack(work, argument, stack, size);
    munmap(stack, size);
    if (ran) return size;
    break;
  }
  work(argument);
  return 0;
}
