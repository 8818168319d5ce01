// Starting a tool with posix_spawnp and waiting for it; reading a whole file.
#include "platform/builder/commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

// Runs one child process to its end while the caller blocks, turning its fate into a single exit
// code, and renders the same word list as quoted text for display.
extern char** environ;

namespace v02build {

int RunCommand(const std::vector<std::string>& words) {
  if (words.empty()) return 127;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers borrow from words, which must stay unchanged until the spawn returns.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  // A signal handler can interrupt the wait; retrying keeps the child from being left unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

std::string ShowCommand(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    // An empty word counts as not plain, so it shows as '' instead of vanishing.
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789_-./=+,:@") == std::string::npos;
    if (plain) {
      text += word;
      continue;
    }
    text += '\'';
    // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file sets only the failbit of s, so text becomes empty and the result is still true.
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace v02build
