// TCodeGenerator, static data: the DB lines of a text (printable bytes in quotes, every other
// byte and the terminating zero as a decimal number, lines split after 50 characters) and the
// data of constant arrays of "int" (DD words), "char" (DB bytes with a closing zero) and "str"
// (one text block per element and a table of their addresses). The data is placed in the
// data segment where the expression stands; the code then loads its address into EAX.
#include "codegen/code_generator.h"

namespace {

// Codes 32 to 239 except the double quote go inside quotes; the table answers by code.
constexpr bool IsQuotableCode(unsigned char c) { return c >= 32 && c <= 239 && c != '"'; }

struct TQuotableTable {
  bool Codes[256] = {};
  constexpr TQuotableTable() {
    for (int c = 0; c < 256; ++c) Codes[c] = IsQuotableCode(static_cast<unsigned char>(c));
  }
};

constexpr TQuotableTable QuotableTable;

bool IsQuotable(unsigned char c) { return QuotableTable.Codes[c]; }

// A DB line is split once its operand text is longer than this.
constexpr std::int32_t LineLimit = 50;

// Writes the DB lines of a text through Put (a callable taking a string_view): a run of
// quotable bytes goes out in one piece, every other byte as its decimal number. Length is
// the operand text of the open line so far, 0 when no line is open.
template <class TPut>
class TDataLines {
 public:
  explicit TDataLines(TPut put) : Put(put) {}

  void Text(std::string_view bytes) {
    while (!bytes.empty()) {
      if (!IsQuotable(static_cast<unsigned char>(bytes.front()))) {
        Number(static_cast<unsigned char>(bytes.front()));
        bytes.remove_prefix(1);
        continue;
      }
      std::size_t run = 1;
      while (run < bytes.size() && IsQuotable(static_cast<unsigned char>(bytes[run]))) ++run;
      Quotable(bytes.substr(0, run));
      bytes.remove_prefix(run);
    }
  }

  // The terminating zero, then the end of the open line.
  void Finish() {
    Number(0);
    if (Length != 0) Put("\r\n");
  }

 private:
  TPut Put;
  std::int32_t Length = 0;
  bool Quoted = false;

  // The line is split after the byte that makes it longer than LineLimit.
  void Quotable(std::string_view run) {
    while (!run.empty()) {
      if (!Quoted) {
        Put(Length == 0 ? std::string_view("\t\tDB\t\"") : std::string_view(", \""));
        Length += Length == 0 ? 1 : 3;
        Quoted = true;
      }
      std::int32_t fits = LineLimit + 1 - Length;
      std::size_t part = fits > 1 ? static_cast<std::size_t>(fits) : 1;
      if (part > run.size()) part = run.size();
      Put(run.substr(0, part));
      Length += static_cast<std::int32_t>(part);
      run.remove_prefix(part);
      if (Length > LineLimit) {
        Put("\"\r\n");
        Length = 0;
        Quoted = false;
      }
    }
  }

  void Number(unsigned char c) {
    if (Quoted) {
      Put("\", ");
      Length += 3;
      Quoted = false;
    } else if (Length != 0) {
      Put(", ");
      Length += 2;
    } else {
      Put("\t\tDB\t");
    }
    char digits[Decimal::MaxLength];
    char* end = Decimal::Write(digits, c);
    Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    Length += static_cast<std::int32_t>(end - digits);
    if (Length > LineLimit) {
      Put("\r\n");
      Length = 0;
    }
  }
};

template <class TPut>
void WriteDataLines(const TString* text, TPut put) {
  TDataLines<TPut> lines(put);
  if (text != nullptr) lines.Text(text->View());
  lines.Finish();
}

bool IsNullWord(const TSyntaxTree* node) { return node->IsWord(rwNull); }

// Array elements must be literals, string constants or "null".
bool IsRejectedElement(const TSyntaxTree* node) {
  return node->Kind == tkIdentifier || node->Kind == tkSymbol ||
         (node->Kind == tkReservedWord && !IsNullWord(node));
}

}  // namespace

TString* TCodeGenerator::EmitStringData(const TString* text) {
  auto* result = new TString();
  WriteDataLines(text, [result](std::string_view piece) { result->Append(piece); });
  return result;
}

void TCodeGenerator::EmitStringLines(const TString* text) {
  WriteDataLines(text, [this](std::string_view piece) { EmitText(piece); });
}

// The elements form a right-leaning "," tree: each "," holds one element in Left and the
// rest in Right; the last element stands alone. Label F, the first element label of a text
// array, follows the array's own label A, so the pointer table lists VAR F to the last one.
void TCodeGenerator::EmitConstantArray(TSyntaxTree* node) {
  if (node == nullptr) return;
  std::int32_t elementType = node->Type & ~tyArray;
  Emit("\t; constant array initialization\r\n");
  TLabel arrayLabel = MakeDataLabel();
  std::int32_t firstElementLabel = LabelCount + 1;
  if (elementType == tyStr) {
    Emit("\t.DATA\r\n\t; string data for static array\r\n");
  } else {
    EmitWithLabel("\t.DATA\r\n\t; ordinal static array data\r\n\t", arrayLabel,
                  "\tLABEL\tbyte\r\n");
  }
  TSyntaxTree* rest = node->Right;
  while (rest != nullptr) {
    TSyntaxTree* element = rest;
    rest = nullptr;
    if (element->Category == ctOperation && element->IsSymbol(syComma)) {
      rest = element->Right;
      element = element->Left;
    }
    if (element != nullptr) EmitArrayElement(element, elementType);
  }
  if (elementType == tyChar) Emit("\t\tDB\t0\r\n");
  if (elementType == tyStr) {
    EmitWithLabel("\t; array of pointers to string data\r\n\t", arrayLabel, "\tLABEL\tbyte\r\n");
    for (std::int32_t n = firstElementLabel; n <= LabelCount; ++n) {
      EmitWithLabel("\t\tDD\t", NumberedLabel("VAR", n), "\r\n");
    }
  }
  EmitWithLabel("\t.CODE\r\n\t\t; load array address into EAX\r\n\t\tLEA\tEAX, ", arrayLabel,
                "\r\n");
}

// Elements of the wrong kind, and arrays of any type but "int", "char" and "str", draw
// warning 4 and then the fatal "constant expression required" at the element.
void TCodeGenerator::EmitArrayElement(TSyntaxTree* element, std::int32_t elementType) {
  if (IsRejectedElement(element)) {
    Warning(element, msgFeatureNotImplemented);
    Error(element, msgConstantRequired);
  }
  switch (elementType) {
    case tyInt:
      Emit("\t\tDD\t");
      if (element->Kind == tkInteger) {
        EmitNumber(element->Number());
      } else {
        Emit("0");
      }
      Emit("\r\n");
      return;
    case tyChar:
      Emit("\t\tDB\t");
      if (element->Kind == tkCharacter) {
        EmitNumber(element->Number());
      } else {
        Emit("0");
      }
      Emit("\r\n");
      return;
    case tyStr: {
      TLabel label = MakeDataLabel();
      if (element->Kind == tkString) {
        EmitWithLabel("\t", label, "\tLABEL\tbyte\r\n");
        EmitStringLines(TTree::KeyOf(element->Entry()));
      } else {
        EmitWithLabel("\t", label, "\tEQU\t0\r\n");
      }
      return;
    }
    default:
      Warning(element, msgFeatureNotImplemented);
      Error(element, msgConstantRequired);
  }
}
