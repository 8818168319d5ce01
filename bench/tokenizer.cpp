// Tokenizer throughput: a generated source of realistic shape (classes, procedures,
// statements, indentation, comments, numbers, character and string constants, a few "asm"
// lines) is read to the end token by token. Reported as bytes of source per second; the
// copy of the text into the source stream is outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lexer/token_stream.h"
#include "support/streams.h"

namespace {

// Grows one text, a class at a time, from a single random generator. The seed fixes the sequence
// of draws, but a line that joins several draws with + leaves their order to the compiler, so the
// text may differ from one compiler to another.
class TSourceWriter {
 public:
  explicit TSourceWriter(std::uint32_t seed) : Random(seed) {
    const char* parts[] = {"Count", "Item", "List", "Node",  "Next",  "Value", "Index", "Buffer",
                           "Size",  "Text", "Left", "Right", "Owner", "Data",  "Key",   "Line"};
    for (int i = 0; i < 1500; ++i) {
      std::string name = parts[Random() % 16];
      // The parts start with an ASCII capital, so adding 32 gives the small letter: 'C' (67)
      // becomes 'c' (99).
      if (Random() % 2) name[0] = static_cast<char>(name[0] + 32);
      name += parts[Random() % 16];
      if (Random() % 3 == 0) name += std::to_string(Random() % 10);
      // Duplicates stay in the list; a name that occurs twice is simply drawn more often.
      Names.push_back(name);
    }
  }

  // Stops only between classes, so the result may exceed `bytes` by part of the last class. Out is
  // kept, so a further call extends the same text.
  std::string Make(std::size_t bytes) {
    while (Out.size() < bytes) Class();
    return Out;
  }

 private:
  std::mt19937 Random;
  std::vector<std::string> Names;
  std::string Out;

  // The reference stays valid because Names does not change after the constructor.
  const std::string& Name() { return Names[Random() % Names.size()]; }
  void Line(int depth, const std::string& text) {
    Out.append(static_cast<std::size_t>(depth) * 2, ' ');
    Out += text;
    Out += "\r\n";
  }
  std::string Operand() {
    switch (Random() % 6) {
      case 0:
        return std::to_string(Random() % 100000);
      case 1:
        // A draw of 234 gives 1234 and so "0x1234F"; the number has five digits whatever the draw.
        return "0x" + std::to_string(Random() % 9000 + 1000) + "F";
      case 2:
        return "'" + std::string(1, static_cast<char>('a' + Random() % 26)) + "'";
      case 3:
        return Name() + "[" + Name() + "]";
      case 4:
        return Name() + "." + Name() + "(" + Name() + ", " + std::to_string(Random() % 10) + ")";
      default:
        return Name();
    }
  }
  std::string Expression() {
    static const char* ops[] = {" + ", " - ", " * ", " << ", " == ", " != ", " && ", " <= ", " % "};
    std::string e = Operand();
    // Adds zero to two operators. Operand never calls back into Expression, which bounds the
    // length.
    for (std::uint32_t n = Random() % 3; n > 0; --n) e += ops[Random() % 9] + Operand();
    return e;
  }
  void Statement(int depth) {
    switch (Random() % 8) {
      case 0:
        Line(depth, "if " + Expression() + " (");
        Line(depth + 1, Name() + " = " + Expression());
        Line(depth, ")");
        break;
      case 1:
        Line(depth, "for " + Name() + " = 0 to " + Name() + " - 1 (");
        Line(depth + 1, Name() + " += " + Expression());
        Line(depth, ")");
        break;
      case 2:
        Line(depth, "// " + Name() + " holds the " + Name() + " of every " + Name());
        break;
      case 3:
        // The doubled backslashes write the escapes as characters, so the constant stays on one
        // source line.
        Line(depth, "str " + Name() + " = \"" + Name() + " is not a " + Name() + "\\r\\n\"");
        break;
      case 4:
        Line(depth, "ret " + Expression());
        break;
      case 5:
        Line(depth, "asm mov eax, [ebp+" + std::to_string(Random() % 64) + "]");
        break;
      case 6:
        Line(depth, "while " + Expression() + " ( " + Name() + "++ ) /* step */");
        break;
      default:
        Line(depth, Name() + " = " + Expression());
        break;
    }
  }
  void Class() {
    Line(0, "/* The " + Name() + " class keeps a list of " + Name() + " records. */");
    Line(0, "class T" + Name() + " super T" + Name() + " (");
    Line(0, "public");
    for (std::uint32_t n = 2 + Random() % 4; n > 0; --n) Line(1, "int " + Name());
    // Two to five procedures, each with three to ten statements.
    for (std::uint32_t p = 2 + Random() % 4; p > 0; --p) {
      Line(1, "proc " + Name() + "(int " + Name() + ", str " + Name() + ") int (");
      for (std::uint32_t s = 3 + Random() % 8; s > 0; --s) Statement(2);
      Line(1, ")");
    }
    Line(0, ")");
    Line(0, "");
  }
};

const std::string& Source() {
  // Built once, on the first call, which BM_Tokenize makes ahead of its timed loop. 8 << 20 is
  // 8,388,608 bytes, so the size fits the 32-bit length passed to Write.
  static const std::string source = TSourceWriter(1).Make(8 << 20);
  return source;
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& source = Source();
  TMemoryStream memory;
  memory.Write(source.data(), static_cast<std::int32_t>(source.size()));
  TString name("bench.v02");
  // Runs on over all iterations, as the rate below is taken over the whole measured time.
  std::int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    memory.Seek(0, 0);
    // A new stream for each pass, so no lexer state carries over; its destructor runs after
    // ResumeTiming and is counted.
    TTokenStream stream(&name);
    stream.OpenStream(&name, &memory);
    state.ResumeTiming();
    while (const TToken* token = stream.NextToken()) {
      ++tokens;
      // Kind is tested first, so Number is asked only of reserved words. The rest of an asm
      // statement is taken as raw text, not as tokens.
      if (token->Kind == tkReservedWord && token->Number() == rwAsm) stream.ReadAsmText();
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
