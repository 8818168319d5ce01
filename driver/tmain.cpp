// TMain: reading the switches, the banner and help screen, and the steps of a run that come
// before the translation (banner, help, quiet). The translation itself is RunTranslation.
#include "driver/tmain.h"

#include <string>

#include "driver/translation_run.h"
#include "support/services.h"

namespace {

// The help screen; each description starts in the ninth column.
constexpr std::string_view UsageLines[] = {
    "-d      display symbol tables and syntax trees",
    "-i xxx  intermediate path, i.e. -i temp",
    "-n xxx  output file directory, i.e. -n temp",
    "-q      operate quietly",
    "-s      enable smart linking technology support",
    "-x      disable automatic startup code generation",
    "-y      don't import System unit",
    "-?      show this help screen",
};

constexpr std::int32_t MillisecondsPerHour = 3600000;

}  // namespace

bool IsSwitchWord(const TString* word) {
  if (word == nullptr || word->Length == 0) return false;
  if (word->Data[0] == '-') return true;
  return word->Data[0] == '/' && (word->Length == 2 || !SlashBeginsFileName());
}

void PlaceIntoDirectory(TString* name, const TString* directory) {
  if (name == nullptr || directory == nullptr || directory->Length == 0) return;
  TString placed(*directory);
  TString last(*name);
  ExtractName(&last);
  placed.Append(&last);
  name->Assign(&placed);
}

TMain::TMain(int argc, const char* const* argv) { Initialise(new TCommandLine(argc, argv)); }

TMain::TMain(TCommandLine* commandLine) { Initialise(commandLine); }

void TMain::Initialise(TCommandLine* commandLine) {
  CommandLine = commandLine != nullptr ? commandLine : new TCommandLine(std::string_view());
  SourceName = new TString();
  OutputName = new TString();
  IntermediatePath = new TString();
  OutputDirectory = new TString();
  ReadSwitches();
}

TMain::~TMain() {
  delete CommandLine;
  delete SourceName;
  delete OutputName;
  delete IntermediatePath;
  delete OutputDirectory;
}

// Words 1 to ArgumentCount in order: a switch acts by its letter (the rest of the word is
// ignored), any other word names the source file; a later one replaces an earlier one.
void TMain::ReadSwitches() {
  TString lowered;
  for (std::int32_t i = 1; i <= CommandLine->ArgumentCount; ++i) {
    const TString* word = CommandLine->Word(i);
    lowered.Assign(word);
    lowered.LowerCase();
    if (IsSwitchWord(&lowered)) {
      lowered.DeleteChar(0);
      ReadSwitch(&lowered, &i);
    } else {
      SourceName->Assign(word);
      DefaultExtension(SourceName, "v02");
      OutputName->Assign(SourceName);
      ChangeExtension(OutputName, "asm");
      KeepSourceApart();
    }
  }
  if (SourceName->Length == 0) ShowHelp = 1;
}

// lowered is the switch word in lower case without its hyphen or slash; *i is its index and
// moves past the value of -i and -n.
void TMain::ReadSwitch(const TString* lowered, std::int32_t* i) {
  switch (lowered->CharAt(0)) {
    case '?':
    case 'h':
      ShowHelp = 1;
      break;
    case 'q':
      Quiet = 1;
      break;
    case 'x':
      NoStartupCode = 1;
      break;
    case 'y':
      NoSystemUnit = 1;
      break;
    case 's':
      SmartLinking = 1;
      break;
    case 'd':
      DisplayTables = 1;
      break;
    case 'g':
      DebugInfo = 1;
      break;
    case 'i':
      ReadDirectory(IntermediatePath, i);
      break;
    case 'n':
      ReadDirectory(OutputDirectory, i);
      if (IntermediatePath->Length == 0) IntermediatePath->Assign(OutputDirectory);
      break;
    default:
      Console::Write("Warning: unknown switch '");
      Console::Write(lowered->View());
      Console::WriteLine("' is ignored");
      break;
  }
}

// The word after a directory switch, whatever it is (empty when there is none), trimmed,
// without trailing slashes or backslashes, then ended by one forward slash unless empty.
void TMain::ReadDirectory(TString* value, std::int32_t* i) const {
  ++*i;
  value->Assign(CommandLine->Word(*i));
  value->Trim();
  while (value->Length > 0 &&
         (value->Data[value->Length - 1] == '\\' || value->Data[value->Length - 1] == '/')) {
    value->DeleteChar(value->Length - 1);
  }
  if (value->Length > 0) value->AppendChar('/');
}

void TMain::ShowBanner() const {
  Console::Write("Vorlan, generation 02 by Tesk ");
  Console::WriteLine("[06-04-02]");
  Console::Write("Version ");
  Console::Write("0.02 beta");
  Console::Write(", build ");
  Console::WriteLine("150 (2003/07/06 21:42:48)");
  Console::WriteLine("Copyright (c) 2026 the v02c developers");
  Console::WriteNewLine();
}

void TMain::ShowUsage() const {
  Console::WriteLine("Syntax: v02c [switches] file [switches]");
  Console::WriteNewLine();
  for (std::string_view line : UsageLines) Console::WriteLine(line);
  Console::WriteNewLine();
}

void TMain::Main() {
  if (!Quiet) ShowBanner();
  if (ShowHelp) {
    if (Quiet) ShowBanner();
    ShowUsage();
    return;
  }
  RunTranslation(*this);
}

void TMain::PlaceOutputName() {
  PlaceIntoDirectory(OutputName, OutputDirectory);
  KeepSourceApart();
}

// A source named with the extension asm would be overwritten by its own assembly file; the
// assembly file then takes a second extension instead (prog.asm gives prog.asm.asm).
void TMain::KeepSourceApart() {
  if (OutputName->Length > 0 && OutputName->Compare(SourceName, 1) == 0) {
    OutputName->Append(".asm");
  }
}

// The elapsed time is the difference of the two readings plus 1, so it is at least 1 for a
// run within one hour; a negative difference means the clock restarted at the full hour.
// The rate is worked out in 64 bits: lineCount x 1000 overflows 32 bits past 2147483 lines.
void TMain::ShowStatistics(std::int32_t lineCount, std::int32_t start, std::int32_t now) const {
  std::int64_t elapsed = std::int64_t{now} - start;
  if (elapsed < 0) elapsed += MillisecondsPerHour;
  elapsed += 1;
  std::int64_t rate = std::int64_t{lineCount} * 1000 / elapsed;
  Console::WriteInt(lineCount);
  Console::Write(" lines, ");
  Console::WriteInt(static_cast<std::int32_t>(elapsed));
  Console::Write(" milliseconds, ");
  Console::Write(std::to_string(rate));
  Console::WriteLine(" lines per second");
  Console::WriteNewLine();
}
