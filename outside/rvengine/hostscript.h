// Inside the script engine stand-in: the host script language of
// RVERunScript (rvengine.h), parsed whole (hostparse.cpp) before a procedure
// runs (hostscript.cpp); what its operators do to values is hostvalues.cpp.
#pragma once

#include <string>
#include <vector>

#include "engine.h"

namespace rve {
namespace script {

// A value: a literal, Nothing, a variable (an element of it, var(i), then
// members, var.a.b(args)...), or an operator over operands.
struct Expr {
    enum Kind { TEXT, NUMBER, BOOLEAN, NOTHING, VARIABLE, UNARY, BINARY } kind = VARIABLE;
    std::string text;  // the text; the variable's name, or the operator (lower case)
    double number = 0;
    bool whole = true;  // a NUMBER without a fraction or exponent (a Long)
    struct Step {
        std::string member;
        std::vector<Expr> args;
        bool parens = false;
    };
    std::vector<Expr> index;  // VARIABLE: var(i), the element read
    bool indexed = false;
    std::vector<Step> steps;
    std::vector<Expr> operands;
};

// One name of a Dim: its type (lower case; "" for Variant), for a fixed
// array its upper bound (elements 0 to it) and, for As New, the arguments of
// the object made.
struct Declared {
    std::string name, type;
    bool makeNew = false;
    bool array = false;
    Expr upper;
    std::vector<Expr> args;
};

enum Kind { DIM, SET_NEW, ASSIGN, SET_PROPERTY, CALL, DO_LOOP, FOR, IF, FORALL, RAISE, EXIT };

struct Statement {
    Kind kind;
    uint16_t line = 0;
    std::string target;  // the variable set (FOR's counter); the class of New
    std::vector<Expr> index;  // ASSIGN / SET_NEW to an element: target(index)
    bool indexed = false;
    // ASSIGN, SET_PROPERTY's value, FORALL's array, DO_LOOP's condition,
    // FOR's start, Error's number
    Expr value;
    Expr limit, step;       // FOR: To <limit> [Step <step>]
    bool stepped = false;
    // DO_LOOP: whether it has a condition, Until rather than While, and
    // whether the condition comes after the body (Loop While/Until).
    bool conditioned = false, until = false, atEnd = false;
    Kind exits = DIM;       // EXIT: the block left (DO_LOOP, FOR, FORALL; DIM for Exit Sub)
    bool numbered = false;  // RAISE: Error <value>[, <message>] rather than a text
    Expr chain;          // CALL / SET_PROPERTY: the member chain
    std::vector<Expr> args;  // CALL without parentheses; New's; Error's message (at most one)
    std::vector<Declared> declared;
    // IF: a condition and its block for If and each ElseIf, then the Else block.
    struct Branch {
        Expr condition;
        std::vector<Statement> body;
    };
    std::vector<Branch> branches;
    std::vector<Statement> body, orElse;  // DO_LOOP, FOR and FORALL use body
};

struct Procedure {
    std::string name;
    std::vector<Statement> body;
};

std::string Lower(std::string s);

// Parses a whole script; RVIERR_SYNTAX with the 1-based line in *errorLine.
uint16_t Parse(const char* text, std::vector<Procedure>& procs, uint16_t* errorLine);

// Run-time errors of the language's own operations (the script's numbers).
enum { ERR_OVERFLOW = 6, ERR_SUBSCRIPT = 9, ERR_DIVISION_BY_ZERO = 11, ERR_TYPE_MISMATCH = 13 };
// The text of a run-time error number; "User-defined error" for others.
const char* ErrorText(uint16_t number);

// The operators over values: 0 with the result, or a run-time error number
// (RVE_ERR_ARGS for objects ordered with < > <= >=).
// Arithmetic takes Empty as 0; whole operands give a Long (beyond its range:
// ERR_OVERFLOW), others a Double; "/" and "^" always a Double. "+" joins two
// Strings, "&" the texts of any values but objects. Comparisons give a
// Boolean: numbers by value, Strings by their bytes, objects by identity;
// "is" takes only objects (or Nothing).
uint16_t Unary(RVEngine* engine, const std::string& op, const RVsValue& a, RVsValue* result);
uint16_t Binary(RVEngine* engine, const std::string& op, const RVsValue& a, const RVsValue& b, RVsValue* result);
// Whether a value holds as a condition: a live object, a non-zero number.
bool Holds(RVEngine* engine, const RVsValue& value);
// The value as a variable declared `type` holds it (Integer, Long, Single,
// Double, Date, String, Boolean, Variant or a class name), or a run-time error.
uint16_t Convert(RVEngine* engine, const std::string& type, const RVsValue& from, RVsValue* to);
// The value a variable declared `type` starts with.
RVsValue Initial(RVEngine* engine, const std::string& type);
// Whether `type` names a type of the language rather than a class.
bool IsBuiltInType(const std::string& type);

}  // namespace script
}  // namespace rve
