// Directory look-up for the compiled unit files: finds a file of a directory by its name
// without regard to ASCII letter case, so that a unit recorded in lower case is found
// beside a file written with capitals. Part of the door to the operating system;
// support/directory_posix.cpp implements it over POSIX.
#pragma once

#include <string>
#include <string_view>

// The name of the entry of the directory (an empty directory means the current one) whose
// name equals the given one when ASCII letters are compared without case; the first in
// byte order when several do; empty when none does or the directory cannot be read.
std::string FindNameIgnoringCase(std::string_view directory, std::string_view name);
