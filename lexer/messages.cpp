// The message table of the diagnostics, indexed by message number (entry 0 is the empty
// text). The numbers are the fatal exit codes (negated) and are named by every layer that
// reports an error: only append, never renumber.
#include <cstddef>

#include "lexer/token_stream.h"

namespace {

// clang-format off
constexpr std::string_view MessageTexts[] = {
    /*  0 */ "",
    /*  1 */ "ok",
    /*  2 */ "unknown error",
    /*  3 */ "file not found",
    /*  4 */ "feature not implemented",
    /*  5 */ "comment not closed",
    /*  6 */ "string not closed",
    /*  7 */ "hexadecimal number expected",
    /*  8 */ "character constant too long",
    /*  9 */ "unknown character",
    /* 10 */ "constant out of range",
    /* 11 */ "end of file expected",
    /* 12 */ "identifier expected",
    /* 13 */ "\"=\" expected",
    /* 14 */ "\"(\" expected",
    /* 15 */ "\")\" expected",
    /* 16 */ "statement expected",
    /* 17 */ "type name expected",
    /* 18 */ "error in expression",
    /* 19 */ "\"to\" or \"downto\" expected",
    /* 20 */ "\"while\" expected",
    /* 21 */ "class body expected",
    /* 22 */ "class member declaration expected",
    /* 23 */ "\"]\" expected",
    /* 24 */ "\"else\" expected",
    /* 25 */ "class member reference expected",
    /* 26 */ "this code is never executed",
    /* 27 */ "\":\" expected",
    /* 28 */ "error in assembly code",
    /* 29 */ "declaration expected",
    /* 30 */ "string constant expected",
    /* 31 */ "parent class not defined",
    /* 32 */ "unknown identifier",
    /* 33 */ "no argument for typecast",
    /* 34 */ "object type expected",
    /* 35 */ "array type expected",
    /* 36 */ "integer type expected",
    /* 37 */ "class not defined",
    /* 38 */ "lvalue required",
    /* 39 */ "constant expression required",
    /* 40 */ "loop control variable must be integer",
    /* 41 */ "operator not applicable to this operand type",
    /* 42 */ "type mismatch",
    /* 43 */ "procedure does not return a value",
    /* 44 */ "no overloaded procedure with such arguments",
    /* 45 */ "heading does not match previous declaration",
    /* 46 */ "virtual method heading don't match superceded declaration",
    /* 47 */ "procedure already defined",
    /* 48 */ "argument names don't match",
    /* 49 */ "class already defined",
    /* 50 */ "this identifier is used for argument name",
    /* 51 */ "this identifier is already used",
    /* 52 */ "invalid \"this\" reference",
    /* 53 */ "invalid \"superceded\" reference",
    /* 54 */ "invalid \"new\" operator",
    /* 55 */ "invalid array initialization list",
    /* 56 */ "\"last\" statement outside the loop",
    /* 57 */ "\"next\" statement outside the loop",
    /* 58 */ "only one argument is allowed here",
    /* 59 */ "superceded method not found",
    /* 60 */ "no constructor with such arguments",
    /* 61 */ "pointer type required",
    /* 62 */ "can't open compiled unit",
    /* 63 */ "wrong compiled unit format",
    /* 64 */ "can't write compiled unit",
    /* 65 */ "can't import System unit",
    /* 66 */ "error in imported unit: parent class not found",
    /* 67 */ "this class member is private",
    /* 68 */ "division by zero",
    /* 69 */ "internal error",
    /* 70 */ "can't write assembly file",
    /* 71 */ "nesting too deep",
    /* 72 */ "source file too large",
    /* 73 */ "out of memory",
    /* 74 */ "source file changed while read",
};
// clang-format on

constexpr std::int32_t MessageCount = std::size(MessageTexts);
// Appending message 75 means changing this to 75 + 1 in the same edit, or the build stops. The
// count alone can't notice two texts that swapped places, or one inserted while another was
// dropped; the spot checks below cover part of that.
static_assert(MessageCount == 74 + 1, "messages 1 to 74 and the empty entry 0");
// Ties an enumerator to its text near the start of the table: it holds only while msgFileNotFound
// is 3, the one entry with this text.
static_assert(MessageTexts[msgFileNotFound] == "file not found");
// Near the end, a text inserted anywhere before entry 70 pushes this one to 71 and fails here,
// even if a later entry was removed to keep the count.
static_assert(MessageTexts[msgCantWriteAssembly] == "can't write assembly file");
// Pins entry 71 in the same way. Entries 72 to 74 have no such check, so compare them with their
// enumerators by hand when touching the tail.
static_assert(MessageTexts[msgNestingTooDeep] == "nesting too deep");

}  // namespace

// Built from the same array and count that MessageText reads, so a text is edited in one place for
// both.
TErrorMessages::TErrorMessages() : TStrVector(MessageTexts, MessageCount, 0) {}

// The view returned points at a string literal, so it stays valid for the whole run and
// WriteMessage can print it without a copy. Number 0 gives the empty text, which leaves just the
// severity on the line.
std::string_view MessageText(std::int32_t message) {
  // The number is signed, so both ends need a test: -1 and 75 give "(null)", 74 is the last real
  // text. A fatal error with an unknown number therefore still prints its line and goes on to
  // EndWith with that number.
  if (message < 0 || message >= MessageCount) return "(null)";
  return MessageTexts[message];
}
