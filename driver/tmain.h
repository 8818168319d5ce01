// TMain: the settings of one translator run read from the command line (source and output
// names, the two directories, seven flags), the banner and help screen, and Main, the run
// itself. Owns the command line and the four strings.
#pragma once

#include <cstdint>

#include "driver/command_line.h"
#include "support/object.h"
#include "support/tstring.h"

class TMain : public TObject {
 public:
  // Reads the switches from the process's words (argv[0] is the program word).
  TMain(int argc, const char* const* argv);
  // Takes ownership of a command line built by the caller, then reads the switches.
  explicit TMain(TCommandLine* commandLine);
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;
  ~TMain() override;
  const char* ClassName() const override { return "TMain"; }

  // Owned, all of them.
  TCommandLine* CommandLine = nullptr;
  TString* SourceName = nullptr;
  TString* OutputName = nullptr;
  // Empty, or ending in a forward slash.
  TString* IntermediatePath = nullptr;
  TString* OutputDirectory = nullptr;
  std::int32_t ShowHelp = 0;
  std::int32_t Quiet = 0;
  std::int32_t NoStartupCode = 0;
  std::int32_t NoSystemUnit = 0;
  std::int32_t SmartLinking = 0;
  std::int32_t DisplayTables = 0;
  // -g: the assembly file carries the source positions as comment lines (see
  // TCodeGenerator::DebugInfo).
  std::int32_t DebugInfo = 0;

  void ReadSwitches();
  void ShowBanner() const;
  void ShowUsage() const;
  // Banner, help or quiet; then the translation of the source file (RunTranslation).
  void Main();

  // When OutputDirectory is not empty, OutputName becomes OutputDirectory followed by the
  // last component of OutputName. An OutputName equal to SourceName (a source with the
  // extension asm) gets a second ".asm", here and when the switches are read.
  void PlaceOutputName();
  // The closing statistics: lineCount, " lines, ", elapsed, " milliseconds, ", the lines per
  // second and " lines per second", then an empty line. start and now are Milliseconds()
  // readings; a run across the full hour is counted on (the clock restarts every hour).
  void ShowStatistics(std::int32_t lineCount, std::int32_t start, std::int32_t now) const;

 private:
  void Initialise(TCommandLine* commandLine);
  void ReadSwitch(const TString* lowered, std::int32_t* i);
  void ReadDirectory(TString* value, std::int32_t* i) const;
  void KeepSourceApart();
};

// A word is a switch when it begins with a hyphen or a forward slash; where absolute paths
// begin with a slash (SlashBeginsFileName), only a slash and one letter (/d, /q, /?) is a
// switch and any longer word beginning with a slash is a file name.
bool IsSwitchWord(const TString* word);

// The file-name rule of the output directory: directory followed by the text after the last
// backslash, forward slash or blank of name (the whole name when it has none of them).
void PlaceIntoDirectory(TString* name, const TString* directory);
