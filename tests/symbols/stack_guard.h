// Test helpers for the symbols tests: running a piece of code on a thread with a small
// stack (so that recursion per list entry or tree level would overflow it), and capturing
// what the console prints.
#pragma once

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>

#include "support/services.h"

// Runs work on a thread whose stack is the given size.
inline void RunWithSmallStack(const std::function<void()>& work, std::size_t stackBytes = 256 * 1024) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Sends the console to a file (or /dev/null) while work runs; returns what was written.
inline std::string CaptureConsole(const std::function<void()>& work, bool discard = false) {
  Console::Flush();
  std::fflush(stdout);
  char name[] = "/tmp/v02c_console_XXXXXX";
  int target = discard ? open("/dev/null", O_WRONLY) : mkstemp(name);
  int saved = dup(1);
  dup2(target, 1);
  work();
  Console::Flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  if (!discard) {
    lseek(target, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t n; (n = read(target, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    unlink(name);
  }
  close(target);
  return text;
}
