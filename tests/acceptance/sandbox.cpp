// TSandbox: temporary directories for the acceptance tests and the run of v02c in them.
// The translator runs as a child process with standard input closed; standard output and
// standard error are collected separately, both through pipes read to their end.
#include "tests/acceptance/sandbox.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace acceptance {

TSandbox::TSandbox() {
  std::string pattern = (fs::temp_directory_path() / "v02c_acceptance_XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so pattern holds the real directory name only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  RootPath = pattern;
}

TSandbox::~TSandbox() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(RootPath, ignored);
}

void TSandbox::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TSandbox::Read(const std::string& relative) const {
  // A file that can't be opened reads as an empty string, so a test comparing two files must also
  // check that one is not empty.
  std::ifstream in(Path(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TSandbox::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

void TSandbox::Remove(const std::string& relative) const { fs::remove_all(Path(relative)); }

std::vector<std::string> TSandbox::List(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path(relative))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Reads both pipes until both are closed, so that neither can fill up and stall the child.
void Drain(int outputEnd, int errorEnd, TRun* run) {
  pollfd ends[2] = {{outputEnd, POLLIN, 0}, {errorEnd, POLLIN, 0}};
  std::string* texts[2] = {&run->Output, &run->ErrorOutput};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(ends, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor and sets its revents to 0, so a finished pipe stays in
      // the array unnoticed. A hangup is reported though only POLLIN was asked for, and the read
      // below then returns 0.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

TRun TSandbox::Run(const std::vector<std::string>& arguments, const std::string& directory,
                   std::uint64_t addressSpace) const {
  TRun run;
  int output[2];
  int error[2];
  if (pipe(output) != 0) return run;
  if (pipe(error) != 0) return run;
  std::string workingDirectory = Path(directory).string();
  std::string program = Program;
  std::vector<std::string> words = arguments;
  // argv points into program and words, so neither may change before execv.
  std::vector<char*> argv{program.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    dup2(output[1], 1);
    dup2(error[1], 2);
    close(output[0]);
    close(output[1]);
    close(error[0]);
    close(error[1]);
    close(0);
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    // Set in the child, the limit leaves the test process alone, and it survives execv.
    if (addressSpace != 0) {
      rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held a write end, Drain would never see the end of that pipe.
  close(output[1]);
  close(error[1]);
  // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
  Drain(output[0], error[0], &run);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  // Signal 9 gives -10, apart from both real exit statuses and the initial -1.
  if (WIFSIGNALED(status)) run.ExitCode = -1 - WTERMSIG(status);
  return run;
}

std::string Int32(std::uint32_t value) {
  std::string bytes;
  // Lowest byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

}  // namespace acceptance
