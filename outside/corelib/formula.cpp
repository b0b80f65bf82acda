// The formula compiler: statements separated by ';' (SELECT e, FIELD n := e,
// n := e, or an expression), operators by rising precedence | & (= != <> < >
// <= >=) (+ -) (* /) (unary ! -) (list :), text "..." or {...}, numbers,
// [date-time] constants, item names and @functions with ';'-separated
// arguments. The code is a postfix program the evaluator runs on a stack;
// the source text travels with it for decompiling.
#include "formula.h"

#include <cctype>
#include <cstring>

namespace core {
namespace {

// Turns formula text into stack code in one pass, without building a tree. Next reads one token
// into token_, and the parsing methods call one another from the loosest binding to the tightest,
// each starting on the first token of its construct and leaving token_ on the first one after it.
// Operands are emitted before their operator, so the order of the calls is the order of the code.
// CompileFormula packs the source and the code behind a header, which CompiledFormulaSize and
// FormulaSource read back.
enum TokenKind { T_END, T_TEXT, T_NUMBER, T_TIME, T_NAME, T_FUNCTION, T_OP, T_ASSIGN, T_SEMI, T_LPAREN, T_RPAREN };

struct Token {
    TokenKind kind = T_END;
    std::string text;  // text, name, function name (capitals) or operator
    double number = 0;
    TIMEDATE time{};
    size_t offset = 0;
};

// Serves for one text: the position, the code and the error offset are not reset between calls of
// Compile.
class Compiler {
public:
    Compiler(const char* text, size_t length) : src_(text, length) {}

    CoreStatus Compile(std::vector<uint8_t>& code, uint16_t* offset)
    {
        CoreStatus status = Next();
        // After a ';' the loop looks for the end first, so "1;" is valid, while ";1" and "1;;2"
        // fail because a statement cannot start with a semicolon.
        while (!status && token_.kind != T_END) {
            status = Statement();
            if (!status && token_.kind == T_SEMI)
                status = Next();
            else if (!status && token_.kind != T_END)
                status = Fail();
        }
        if (!status && code_.empty())
            status = Fail();  // no statement at all
        if (status) {
            // Offsets that do not fit in 16 bits are reported as 0xFFFF.
            if (offset)
                *offset = (uint16_t)(errorAt_ < 0xFFFF ? errorAt_ : 0xFFFF);
            return status;
        }
        code = code_;
        return 0;
    }

private:
    // Marks the current token as the place of the error. For an unclosed text or bracket, that is
    // its opening character.
    CoreStatus Fail()
    {
        errorAt_ = token_.offset;
        return CORE_ERR_FORMULA_SYNTAX;
    }

    CoreStatus Next()
    {
        while (pos_ < src_.size() && std::isspace((unsigned char)src_[pos_]))
            pos_++;
        // The fresh token already has kind T_END, so reaching the end of the source needs no
        // further step.
        token_ = Token();
        token_.offset = pos_;
        if (pos_ >= src_.size())
            return 0;
        char c = src_[pos_];
        if (c == '"' || c == '{') {
            char close = c == '"' ? '"' : '}';
            pos_++;
            std::string text;
            while (pos_ < src_.size() && src_[pos_] != close) {
                // A backslash escapes the next character between quotes, so "a\"b" holds a quote;
                // between braces it is an ordinary character.
                if (src_[pos_] == '\\' && close == '"' && pos_ + 1 < src_.size())
                    pos_++;
                text += src_[pos_++];
            }
            if (pos_ >= src_.size())
                return Fail();
            pos_++;
            token_.kind = T_TEXT;
            token_.text = text;
            return 0;
        }
        if (c == '[') {
            size_t end = src_.find(']', pos_);
            if (end == std::string::npos)
                return Fail();
            std::string text = src_.substr(pos_ + 1, end - pos_ - 1);
            if (ConvertTextToTIMEDATE(nullptr, nullptr, text.c_str(), (uint16_t)text.size(), &token_.time))
                return Fail();
            pos_ = end + 1;
            token_.kind = T_TIME;
            return 0;
        }
        // A number may start with a point, as in .5, but a sign is not part of it; Unary deals
        // with the minus. Since strtod decides where the number ends, 1e3 is one token.
        if (std::isdigit((unsigned char)c) || (c == '.' && pos_ + 1 < src_.size() && std::isdigit((unsigned char)src_[pos_ + 1]))) {
            const char* start = src_.c_str() + pos_;
            char* end;
            token_.number = std::strtod(start, &end);
            pos_ += end - start;
            token_.kind = T_NUMBER;
            return 0;
        }
        if (c == '@' || std::isalpha((unsigned char)c) || c == '$' || c == '_') {
            size_t start = pos_++;
            while (pos_ < src_.size() &&
                   (std::isalnum((unsigned char)src_[pos_]) || src_[pos_] == '$' || src_[pos_] == '_'))
                pos_++;
            token_.text = src_.substr(start, pos_ - start);
            if (c == '@') {
                // Function names are stored in capitals without the '@', so @Left and @LEFT are
                // both looked up as LEFT.
                token_.kind = T_FUNCTION;
                for (char& ch : token_.text)
                    ch = (char)std::toupper((unsigned char)ch);
                token_.text.erase(0, 1);
            } else {
                token_.kind = T_NAME;
            }
            return 0;
        }
        // Pairs are tried before single characters; otherwise ":=" would be read as the list
        // operator followed by "=". "<>" is stored as "!=", so the parser knows one spelling.
        static const char* const kTwo[] = {":=", "!=", "<>", "<=", ">="};
        for (const char* two : kTwo)
            if (src_.compare(pos_, 2, two) == 0) {
                pos_ += 2;
                token_.kind = std::strcmp(two, ":=") == 0 ? T_ASSIGN : T_OP;
                token_.text = std::strcmp(two, "<>") == 0 ? "!=" : two;
                return 0;
            }
        pos_++;
        switch (c) {
        case ';':
            token_.kind = T_SEMI;
            return 0;
        case '(':
            token_.kind = T_LPAREN;
            return 0;
        case ')':
            token_.kind = T_RPAREN;
            return 0;
        case '|': case '&': case '=': case '<': case '>': case '+': case '-': case '*': case '/': case '!': case ':':
            token_.kind = T_OP;
            token_.text = std::string(1, c);
            return 0;
        default:
            pos_--;
            return Fail();
        }
    }

    // Keywords are plain names to Next and are recognised here in either case; a quoted "SELECT"
    // remains text.
    static bool IsKeyword(const Token& token, const char* word)
    {
        return token.kind == T_NAME && _stricmp(token.text.c_str(), word) == 0;
    }
    bool IsOp(const char* op) const { return token_.kind == T_OP && token_.text == op; }

    void Emit(uint8_t op) { code_.push_back(op); }
    void EmitBytes(const void* data, size_t length)
    {
        const uint8_t* p = (const uint8_t*)data;
        code_.insert(code_.end(), p, p + length);
    }
    // Writes the opcode, a two-byte length and the bytes without a terminator: a three-letter name
    // takes 6 bytes.
    void EmitString(uint8_t op, const std::string& text)
    {
        Emit(op);
        uint16_t length = (uint16_t)(text.size() < 0xFFFF ? text.size() : 0xFFFF);
        EmitBytes(&length, 2);
        EmitBytes(text.data(), length);
    }

    CoreStatus Statement()
    {
        if (IsKeyword(token_, "SELECT")) {
            if (CoreStatus status = Next())
                return status;
            if (CoreStatus status = Expression())
                return status;
            Emit(FOP_SELECT);
            return 0;
        }
        if (IsKeyword(token_, "FIELD")) {
            if (CoreStatus status = Next())
                return status;
            if (token_.kind != T_NAME)
                return Fail();
            std::string name = token_.text;
            if (CoreStatus status = Next())
                return status;
            if (token_.kind != T_ASSIGN)
                return Fail();
            if (CoreStatus status = Next())
                return status;
            if (CoreStatus status = Expression())
                return status;
            EmitString(FOP_FIELD, name);
            return 0;
        }
        if (token_.kind == T_NAME) {
            // A temporary variable: name := expression.
            size_t savedPos = pos_;
            // A name may begin an assignment or an expression, and the next token decides. Nothing
            // has been emitted by then, so restoring the position and the token is enough to parse
            // "x + 1" from its start.
            Token saved = token_;
            if (CoreStatus status = Next())
                return status;
            if (token_.kind == T_ASSIGN) {
                if (CoreStatus status = Next())
                    return status;
                if (CoreStatus status = Expression())
                    return status;
                EmitString(FOP_ASSIGN, saved.text);
                return 0;
            }
            pos_ = savedPos;
            token_ = saved;
        }
        // The value of an expression statement is dropped when the next one begins, so "1; 2"
        // compiles to 1, drop, 2 and the last value is left as the result. The flag stays set
        // across assignments: in "a; x := 1; b" the drop comes just before b.
        if (!code_.empty() && lastWasExpression_)
            Emit(FOP_DROP);
        if (CoreStatus status = Expression())
            return status;
        lastWasExpression_ = true;
        return 0;
    }

    // Binary levels, loosest first.
    CoreStatus Expression() { return Binary(0); }

    // Parses one precedence level; the operands are parsed one level tighter, which makes "a + b *
    // c" come out as a b c * +. The loop groups to the left: "1 - 2 - 3" becomes 1 2 - 3 -.
    CoreStatus Binary(int level)
    {
        // Rows run from loosest to tightest, and kCount must match their number. Unused places in
        // a row are null, hence the test of op before IsOp.
        static const char* const kLevels[][7] = {
            {"|"}, {"&"}, {"=", "!=", "<", ">", "<=", ">="}, {"+", "-"}, {"*", "/"}};
        const int kCount = 5;
        if (level == kCount)
            return Unary();
        if (CoreStatus status = Binary(level + 1))
            return status;
        for (;;) {
            const char* found = nullptr;
            for (const char* op : kLevels[level])
                if (op && IsOp(op))
                    found = op;
            if (!found)
                return 0;
            std::string op = found;
            if (CoreStatus status = Next())
                return status;
            if (CoreStatus status = Binary(level + 1))
                return status;
            Emit(FOP_BINARY);
            // One byte per operator: the two-character ones by their own letter.
            Emit((uint8_t)(op == "!=" ? 'n' : op == "<=" ? 'l' : op == ">=" ? 'g' : op[0]));
        }
    }

    // Signs bind tighter than the binary levels but looser than the list: "!a = b" compares !a
    // with b, and "-1:2" negates the whole list 1:2. The recursion accepts repeated signs such as
    // "--1".
    CoreStatus Unary()
    {
        if (IsOp("!") || IsOp("-")) {
            bool isNot = IsOp("!");
            if (CoreStatus status = Next())
                return status;
            if (CoreStatus status = Unary())
                return status;
            Emit(isNot ? FOP_NOT : FOP_NEGATE);
            return 0;
        }
        return List();
    }

    CoreStatus List()
    {
        if (CoreStatus status = Primary())
            return status;
        while (IsOp(":")) {
            if (CoreStatus status = Next())
                return status;
            // Elements are primaries, so a signed element after the colon needs parentheses:
            // "1:(-2)".
            if (CoreStatus status = Primary())
                return status;
            Emit(FOP_BINARY);
            Emit(':');
        }
        return 0;
    }

    CoreStatus Primary()
    {
        switch (token_.kind) {
        case T_TEXT:
            EmitString(FOP_TEXT, token_.text);
            return Next();
        case T_NUMBER:
            Emit(FOP_NUMBER);
            EmitBytes(&token_.number, 8);
            return Next();
        case T_TIME:
            Emit(FOP_TIME);
            EmitBytes(&token_.time, 8);
            return Next();
        case T_NAME:
            // Keeps a keyword inside an expression from being taken for an item of that name.
            if (IsKeyword(token_, "SELECT") || IsKeyword(token_, "FIELD"))
                return Fail();
            if (IsKeyword(token_, "NULL"))
                EmitString(FOP_TEXT, std::string());  // the empty text
            else
                EmitString(FOP_ITEM, token_.text);
            return Next();
        // Parentheses leave no trace in the code; they just affect the order in which operands and
        // operators are emitted.
        case T_LPAREN: {
            if (CoreStatus status = Next())
                return status;
            if (CoreStatus status = Expression())
                return status;
            if (token_.kind != T_RPAREN)
                return Fail();
            return Next();
        }
        case T_FUNCTION:
            return Function();
        default:
            return Fail();
        }
    }

    // Emits the arguments in order, then the call with its id and argument count: "@F(1;2)"
    // becomes 1, 2, call with count 2. The parentheses may be left out when a function needs no
    // arguments. The id is stored in one byte, so function ids must stay below 256.
    CoreStatus Function()
    {
        int minArgs, maxArgs;
        int id = FormulaFunctionId(token_.text, &minArgs, &maxArgs);
        if (id < 0) {
            errorAt_ = token_.offset;
            return CORE_ERR_FORMULA_FUNCTION;
        }
        Token name = token_;
        if (CoreStatus status = Next())
            return status;
        int count = 0;
        if (token_.kind == T_LPAREN) {
            if (CoreStatus status = Next())
                return status;
            while (token_.kind != T_RPAREN) {
                // A semicolon is skipped just between arguments, so an empty argument, as in
                // "@F(;a)" or "@F(a;)", reaches Expression and fails.
                if (count && token_.kind == T_SEMI)
                    if (CoreStatus status = Next())
                        return status;
                // For these functions a bare name stands for itself and is passed as text, not as
                // the value of the item. It must be the whole argument: "@F(x+1)" fails at the
                // plus sign.
                if (FormulaFunctionTakesName(id) && token_.kind == T_NAME) {
                    EmitString(FOP_TEXT, token_.text);
                    if (CoreStatus status = Next())
                        return status;
                } else if (CoreStatus status = Expression()) {
                    return status;
                }
                count++;
                if (token_.kind != T_SEMI && token_.kind != T_RPAREN)
                    return Fail();
            }
            if (CoreStatus status = Next())
                return status;
        }
        // The count is known after the closing parenthesis, when token_ has moved on, so the error
        // is placed at the saved function name. The limit of 255 is what the count byte can hold.
        if (count < minArgs || count > maxArgs || count > 255) {
            errorAt_ = name.offset;
            return CORE_ERR_FORMULA_ARGUMENTS;
        }
        Emit(FOP_CALL);
        Emit((uint8_t)id);
        Emit((uint8_t)count);
        return 0;
    }

    std::string src_;
    size_t pos_ = 0;
    Token token_;
    std::vector<uint8_t> code_;
    size_t errorAt_ = 0;
    bool lastWasExpression_ = false;
};

#pragma pack(push, 1)
// Packed to 8 bytes and followed directly by the source text and then the code. It is read and
// written with memcpy, so a compiled formula may lie at an unaligned address.
struct Header {
    uint16_t magic;
    uint16_t textLength;
    uint32_t codeLength;
};
#pragma pack(pop)

}  // namespace

// Leaves compiled unchanged on failure. The formula "1" gives 18 bytes: 8 of header, 1 of text and
// 9 of code, an opcode and an 8-byte number. The length limit is that of the 16-bit textLength.
CoreStatus CompileFormula(const char* text, size_t length, std::vector<uint8_t>& compiled, uint16_t* offset)
{
    if (offset)
        *offset = 0;
    if (!text || length > 0xFFFF)
        return CORE_ERR_BADARG;
    std::vector<uint8_t> code;
    Compiler compiler(text, length);
    if (CoreStatus status = compiler.Compile(code, offset))
        return status;
    Header header = {FORMULA_MAGIC, (uint16_t)length, (uint32_t)code.size()};
    compiled.resize(sizeof header + length + code.size());
    std::memcpy(compiled.data(), &header, sizeof header);
    std::memcpy(compiled.data() + sizeof header, text, length);
    std::memcpy(compiled.data() + sizeof header + length, code.data(), code.size());
    return 0;
}

// Returns the full size in bytes, or 0 for null, a wrong magic or a code length above 0x100000.
// The caller must provide at least a whole header, as no size is passed in.
size_t CompiledFormulaSize(const void* compiled)
{
    if (!compiled)
        return 0;
    Header header;
    std::memcpy(&header, compiled, sizeof header);
    if (header.magic != FORMULA_MAGIC || header.codeLength > 0x100000)
        return 0;
    return sizeof header + header.textLength + header.codeLength;
}

bool FormulaSource(const void* compiled, size_t size, std::string& text)
{
    // The first test guarantees a readable header for CompiledFormulaSize; the last one refuses a
    // formula cut short, whose text could run past the buffer.
    if (size < sizeof(Header) || CompiledFormulaSize(compiled) == 0 || CompiledFormulaSize(compiled) > size)
        return false;
    Header header;
    std::memcpy(&header, compiled, sizeof header);
    text.assign((const char*)compiled + sizeof header, header.textLength);
    return true;
}

}  // namespace core
