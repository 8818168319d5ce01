// Running the tools of a build: each command is a program and its words, started without a
// shell, so names of files and units never reach a command interpreter. Also the reading of
// whole files that several steps share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace v02build {

// Runs words[0] (looked up in PATH when it holds no slash) with the other words as its
// arguments, standard streams inherited. Returns its exit code, 128 + the signal number when
// a signal ended it, or 127 when it could not be started.
int RunCommand(const std::vector<std::string>& words);

// The words joined by blanks, each quoted when it holds characters a shell would read;
// for messages and -v output only.
std::string ShowCommand(const std::vector<std::string>& words);

// The whole file into text; false when it cannot be opened.
bool ReadText(const std::filesystem::path& path, std::string& text);

}  // namespace v02build
