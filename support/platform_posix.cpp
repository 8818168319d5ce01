// The operating-system side of the run-time services over POSIX: process exit, the local
// clock, file handles (a handle is the system's file descriptor), the running program's
// path, threads with a large stack and the processor count. No other file of the translator
// calls the system.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "support/services.h"

namespace {

struct TExitCleanup {
  void (*Work)(void*) = nullptr;
  void* Argument = nullptr;
};

TExitCleanup ExitCleanup;

}  // namespace

void SetExitCleanup(void (*work)(void*), void* argument) {
  ExitCleanup = TExitCleanup{work, work ? argument : nullptr};
}

TExitCleanupScope::TExitCleanupScope(void (*work)(void*), void* argument)
    : Work(work), Argument(argument), PreviousWork(ExitCleanup.Work),
      PreviousArgument(ExitCleanup.Argument) {
  SetExitCleanup(Run, this);
}

TExitCleanupScope::~TExitCleanupScope() { SetExitCleanup(PreviousWork, PreviousArgument); }

void TExitCleanupScope::Run(void* self) {
  auto* scope = static_cast<TExitCleanupScope*>(self);
  if (scope->Work) scope->Work(scope->Argument);
  if (scope->PreviousWork) scope->PreviousWork(scope->PreviousArgument);
}

void ExitWith(std::int32_t code) {
  if (ExitCleanup.Work) ExitCleanup.Work(ExitCleanup.Argument);
  Console::Flush();
  _exit(code);
}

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
  int fd;
  do {
    fd = open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return InvalidHandle;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return InvalidHandle;
  }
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

std::string_view ProgramPath() {
  static const std::string path = [] {
    std::string text(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }();
  return path;
}

struct TThread {
  pthread_t Handle;
  void (*Work)(void*);
  void* Argument;
};

namespace {

void* RunThreadWork(void* thread) {
  auto* self = static_cast<TThread*>(thread);
  self->Work(self->Argument);
  return nullptr;
}

bool StartWithStack(TThread* thread, std::size_t stackBytes) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                 pthread_create(&thread->Handle, &attributes, RunThreadWork, thread) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// Sizes from stackBytes down by quarters, none below 16 MB; 0 when none was accepted.
std::size_t Start(TThread* thread, std::size_t stackBytes) {
  for (std::size_t size = stackBytes; size >= (std::size_t{16} << 20); size /= 4) {
    if (StartWithStack(thread, size)) return size;
  }
  return 0;
}

}  // namespace

TThread* StartThread(void (*work)(void*), void* argument, std::size_t stackBytes) {
  auto* thread = new TThread{pthread_t{}, work, argument};
  if (StartWithStack(thread, stackBytes)) return thread;
  delete thread;
  return nullptr;
}

void JoinThread(TThread* thread) {
  if (thread == nullptr) return;
  pthread_join(thread->Handle, nullptr);
  delete thread;
}

std::int32_t ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

std::size_t RunOnLargeStack(void (*work)(void*), void* argument, std::size_t stackBytes) {
  TThread thread{pthread_t{}, work, argument};
  std::size_t size = Start(&thread, stackBytes);
  if (size == 0) {
    work(argument);
    return 0;
  }
  pthread_join(thread.Handle, nullptr);
  return size;
}
