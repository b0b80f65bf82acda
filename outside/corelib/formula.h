// Shared inside the core library stand-in: the formula language (formula.cpp
// compiles, compute.cpp evaluates), used by the formula calls, database
// searches, view selections and columns, and agents.
#pragma once

#include "corelib.h"

#include <string>
#include <vector>

namespace core {

// A formula value: a list of texts, numbers or times (never mixed).
struct FormulaValue {
    uint16_t kind = OMBRA_TYPE_TEXT;  // OMBRA_TYPE_TEXT, _NUMBER or _TIME
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<TIMEDATE> times;

    static FormulaValue Text(const std::string& text);
    static FormulaValue Number(double number);
    static FormulaValue Time(const TIMEDATE& time);
    size_t size() const;
    // True for a nonzero first number (the formula language's true).
    bool IsTrue() const;
    // The entries as text, joined by `separator`.
    std::string AsText(const char* separator = "; ") const;
    // The item value: type word and bytes (a list type when there are several entries).
    std::vector<uint8_t> Encode() const;
};

// The value of an item of an open note (empty text when the note has none).
FormulaValue NoteItemValue(NoteHandle note, const char* name);
// Decodes an item value (type word first); other types become their text.
FormulaValue DecodeItemValue(const uint8_t* value, uint32_t length);

// Operation codes of a compiled formula.
enum FormulaOp : uint8_t {
    FOP_TEXT = 1,     // u16 length, bytes
    FOP_NUMBER = 2,   // 8-byte double
    FOP_ITEM = 3,     // u16 length, name: the item's (or temporary variable's) value
    FOP_CALL = 4,     // u8 function, u8 argument count
    FOP_BINARY = 5,   // u8 operator character (see formula.cpp)
    FOP_NOT = 6,
    FOP_NEGATE = 7,
    FOP_SELECT = 8,   // pops the selection
    FOP_FIELD = 9,    // u16 length, name: pops into an item of the note
    FOP_ASSIGN = 10,  // u16 length, name: pops into a temporary variable
    FOP_DROP = 11,    // ends a statement whose value is not the result
    FOP_TIME = 12     // 8-byte TIMEDATE
};

// The id of an @function (name in capitals, without '@') and how many
// arguments it takes; -1 when there is none of that name.
int FormulaFunctionId(const std::string& name, int* minArgs, int* maxArgs);
// An @function whose argument is an item name rather than its value.
bool FormulaFunctionTakesName(int id);

// A compiled formula: u16 magic, u16 text length, u32 code length, the
// source text, then the code.
enum { FORMULA_MAGIC = 0x4651 };

// Compiles a formula; the syntax error's offset into the text to *offset.
CoreStatus CompileFormula(const char* text, size_t length, std::vector<uint8_t>& compiled, uint16_t* offset);
// The source text of a compiled formula; false when the block is no formula.
bool FormulaSource(const void* compiled, size_t size, std::string& text);
// Evaluates a compiled formula against an open note (0: none). *selected is
// the SELECT statement's value (without one, the result's truth); *modified
// tells whether FIELD statements changed the note.
CoreStatus EvaluateFormula(const void* compiled, size_t size, NoteHandle note, FormulaValue& result, bool* selected,
                           bool* modified);
// The byte size of a compiled formula from its header; 0 when it is none.
size_t CompiledFormulaSize(const void* compiled);

}  // namespace core
