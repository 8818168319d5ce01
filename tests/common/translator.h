// The translator that tests run as a process: the v02c of this build, or the program named
// by V02C_TRANSLATOR in the environment, which takes the same arguments in the same working
// directory (the build's v02c-wine, which runs v02c.exe under wine), so that one suite of
// expected outputs checks both.
#pragma once

#include <cstdlib>
#include <string>

inline std::string TranslatorProgram() {
  const char* other = std::getenv("V02C_TRANSLATOR");
  return other != nullptr && other[0] != '\0' ? std::string(other) : std::string(V02C_EXE);
}

// Whether the tests run another translator than the v02c of this build.
inline bool TranslatorIsOther() { return TranslatorProgram() != V02C_EXE; }
