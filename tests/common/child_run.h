// Running a piece of a test in a forked child: the child's standard output comes back as
// text with its exit status, so that a fatal diagnostic (which ends the process) can be
// checked line for line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/services.h"

struct TChildRun {
  std::string Output;
  // The exit status as the system reports it (256 minus n for an exit code of -n), or -1
  // when the child did not exit normally.
  int ExitStatus = -1;
};

// Runs body in a child whose standard output is collected; the child ends with 0 when body
// returns.
inline TChildRun RunInChild(const std::function<void()>& body) {
  Console::Flush();
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    body();
    Console::Flush();
    _exit(0);
  }
  close(fds[1]);
  TChildRun run;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    run.Output.append(chunk, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  return run;
}
