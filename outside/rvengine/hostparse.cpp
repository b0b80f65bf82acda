// The host script language's parser: each line into tokens, the tokens into
// a statement, the statements into the nested blocks of their procedures.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "hostscript.h"
#include "rvrun.h"

namespace rve {
namespace script {

// Turns script text into procedures whose bodies are nested Statement trees, which RVERunScript
// then walks; nothing is evaluated here. Parse takes the text line by line through Tokenize, and
// Line then either closes or switches an open block or builds a new statement through Block and
// ParseSimple, with Reader turning runs of tokens into expressions. Two pieces of state tie the
// lines together: current_, the procedure being filled, and open_, the stack of unfinished blocks,
// whose top decides where the next statement lands. A line that fits no form stops the parse with
// its number, so a script with a syntax error runs no statement.
std::string Lower(std::string s)
{
    // The cast matters: tolower is undefined for the negative values that bytes above 127 have
    // where char is signed, and such bytes arrive inside quoted texts.
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

namespace {

// Says what may continue a name. Tokenize wants a letter or underscore to start one, so a$ and x1
// are names while $a is refused.
bool IsNameChar(char c)
{
    return isalnum((unsigned char)c) || c == '_' || c == '$';
}

// Take compares `lower` and Name hands out `text`, so keywords match in any case while class and
// member names keep their spelling for the host calls.
struct Token {
    enum Kind { NAME, NUMBER, TEXT, SYMBOL } kind;
    std::string text;   // as written (a TEXT without its quotes)
    std::string lower;  // NAME and SYMBOL: lower case
    // White space carries meaning: Adjoined reads f(1) as an argument list, but f (1) as a value
    // in parentheses.
    bool spaced = false;  // white space before it
};

// The tokens of a line up to a comment; false for a character that starts none.
bool Tokenize(const std::string& line, std::vector<Token>& tokens)
{
    size_t at = 0;
    while (at < line.size()) {
        bool spaced = false;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            at++;
            spaced = true;
        }
        if (at >= line.size() || line[at] == '\'')
            return true;
        Token t;
        t.spaced = spaced;
        char c = line[at];
        if (c == '"') {
            t.kind = Token::TEXT;
            // Starts past the opening quote and ends past the closing one. A line that ends first
            // fails, though Parse may still accept it through TextError.
            for (at++;; at++) {
                if (at >= line.size())
                    return false;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        t.text += '"';  // "" inside a text is one quote
                        at++;
                        continue;
                    }
                    at++;
                    break;
                }
                t.text += line[at];
            }
        } else if (isdigit((unsigned char)c) || (c == '.' && at + 1 < line.size() && isdigit((unsigned char)line[at + 1]))) {
            // Accepts 12, 1.5, 1. and .5; for .5 the first digit loop takes nothing and the point
            // is read next. A sign is a token of its own.
            t.kind = Token::NUMBER;
            size_t begin = at;
            while (at < line.size() && isdigit((unsigned char)line[at]))
                at++;
            if (at < line.size() && line[at] == '.')
                for (at++; at < line.size() && isdigit((unsigned char)line[at]);)
                    at++;
            if (at < line.size() && (line[at] == 'e' || line[at] == 'E')) {
                // The exponent counts only when a digit follows. For 2e+5 `at` jumps to the 5; for
                // 2e it stays on the e, and the name check below refuses the line.
                size_t exponent = at + 1;
                if (exponent < line.size() && (line[exponent] == '+' || line[exponent] == '-'))
                    exponent++;
                if (exponent < line.size() && isdigit((unsigned char)line[exponent])) {
                    at = exponent;
                    while (at < line.size() && isdigit((unsigned char)line[at]))
                        at++;
                }
            }
            if (at < line.size() && IsNameChar(line[at]))
                return false;  // 12abc
            t.text = line.substr(begin, at - begin);
        } else if (isalpha((unsigned char)c) || c == '_') {
            t.kind = Token::NAME;
            size_t begin = at;
            while (at < line.size() && IsNameChar(line[at]))
                at++;
            t.text = line.substr(begin, at - begin);
        } else {
            t.kind = Token::SYMBOL;
            // The first match wins, so longer symbols stand before their prefixes: with < ahead of
            // <=, the text <= would give two tokens.
            static const char* const kSymbols[] = {"<>", "<=", ">=", "=", "<", ">", "+", "-", "*",
                                                   "/", "\\", "^", "&", "(", ")", ",", "."};
            for (const char* symbol : kSymbols)
                if (line.compare(at, strlen(symbol), symbol) == 0) {
                    t.text = symbol;
                    break;
                }
            if (t.text.empty())
                return false;
            at += t.text.size();
        }
        t.lower = Lower(t.text);
        tokens.push_back(t);
    }
    return true;
}

// Reads values and statements from a run of tokens.
class Reader {
public:
    // Keeps a reference, so the tokens must outlive the reader. A range that begins past its end,
    // which For can build, simply counts as finished.
    Reader(const std::vector<Token>& tokens, size_t begin, size_t end) : t_(tokens), at_(begin), end_(end) {}

    bool AtEnd() const { return at_ >= end_; }
    size_t Position() const { return at_; }
    const Token* Peek(size_t ahead = 0) const { return at_ + ahead < end_ ? &t_[at_ + ahead] : nullptr; }
    // Takes the next token when it is the keyword or symbol `lower`.
    bool Take(const char* lower)
    {
        // Texts and numbers are excluded, so a quoted "then" is data and cannot act as syntax. A
        // mismatch leaves the position alone, which lets callers try one word after another.
        const Token* t = Peek();
        if (!t || t->kind == Token::TEXT || t->kind == Token::NUMBER || t->lower != lower)
            return false;
        at_++;
        return true;
    }
    // Takes keywords too, so a member after a dot may be called next; Chain adds the keyword check
    // for the variable it starts with.
    bool Name(std::string* name)
    {
        const Token* t = Peek();
        if (!t || t->kind != Token::NAME)
            return false;
        *name = t->text;
        at_++;
        return true;
    }

    // Or < And < Not < comparisons < & < + - < Mod < \ < * / < unary - < ^.
    bool Value(Expr& e) { return Or(e); }

    // An empty list fails, so callers that allow () test for the closing parenthesis first.
    bool Values(std::vector<Expr>& values)
    {
        do {
            Expr e;
            if (!Value(e))
                return false;
            values.push_back(std::move(e));
        } while (Take(","));
        return true;
    }

    // A variable, an element of it and its members, without operators (a
    // statement's target).
    bool Chain(Expr& e)
    {
        std::string name;
        // Refusing keywords makes a missing operand an error: in 1 + then, the word would
        // otherwise become a variable.
        if (!Name(&name) || Keyword(name))
            return false;
        e.kind = Expr::VARIABLE;
        e.text = Lower(name);
        if (Adjoined("(")) {
            // An index needs at least one value, so a() is refused. a(1, 2) does parse, and Place
            // raises the subscript error at run time.
            e.indexed = true;
            if (!(Values(e.index) && Take(")")))
                return false;
        }
        while (Take(".")) {
            Expr::Step step;
            if (!Name(&step.member))
                return false;
            if (Adjoined("(")) {
                // Kept even for empty parentheses: obj.f() already has its argument list, while
                // obj.f may still be followed by arguments without them.
                step.parens = true;
                if (!Take(")") && !(Values(step.args) && Take(")")))
                    return false;
            }
            e.steps.push_back(std::move(step));
        }
        return true;
    }

private:
    static bool Keyword(const std::string& name)
    {
        static const std::set<std::string> kWords = {
            "and", "or",  "not", "mod", "then", "else", "elseif", "new",   "if",   "end",  "loop",    "do",
            "forall", "in", "as", "dim", "set", "let",  "sub",  "error",  "is",  "nothing", "for", "to",
            "step", "next", "exit", "while", "until"};
        return kWords.count(Lower(name)) != 0;
    }
    // Takes the symbol when it follows the previous token without a space
    // (a(1) indexes, a (1) does not).
    bool Adjoined(const char* symbol)
    {
        const Token* t = Peek();
        if (!t || t->kind != Token::SYMBOL || t->text != symbol || t->spaced)
            return false;
        at_++;
        return true;
    }
    // A null `b` makes a unary node. Operands are moved from, so the caller must not use them
    // afterwards.
    static Expr Operation(const std::string& op, Expr&& a, Expr* b)
    {
        Expr e;
        e.kind = b ? Expr::BINARY : Expr::UNARY;
        e.text = op;
        e.operands.push_back(std::move(a));
        if (b)
            e.operands.push_back(std::move(*b));
        return e;
    }
    // A left-associative level: operands of `next` joined by any of `ops`.
    template <typename Next>
    bool Level(Expr& e, std::initializer_list<const char*> ops, Next next)
    {
        if (!(this->*next)(e))
            return false;
        for (;;) {
            const char* found = nullptr;
            for (const char* op : ops)
                if (Take(op)) {
                    found = op;
                    break;
                }
            if (!found)
                return true;
            Expr right;
            if (!(this->*next)(right))
                return false;
            // The tree so far becomes the left operand: 10 - 3 - 2 is built as (10 - 3) - 2, which
            // gives 5 and not 9.
            e = Operation(found, std::move(e), &right);
        }
    }
    // These levels name the next tighter one, so call depth is precedence: for 1 + 2 * 3, Sum
    // reads its right operand by way of Product and gets 2 * 3 whole.
    bool Or(Expr& e) { return Level(e, {"or"}, &Reader::And); }
    bool And(Expr& e) { return Level(e, {"and"}, &Reader::Not); }
    // The operand is a whole comparison, so not a = b reads as not (a = b); the recursion allows
    // not not a.
    bool Not(Expr& e)
    {
        if (!Take("not"))
            return Compare(e);
        Expr operand;
        if (!Not(operand))
            return false;
        e = Operation("not", std::move(operand), nullptr);
        return true;
    }
    bool Compare(Expr& e) { return Level(e, {"<>", "<=", ">=", "=", "<", ">", "is"}, &Reader::Join); }
    bool Join(Expr& e) { return Level(e, {"&"}, &Reader::Sum); }
    bool Sum(Expr& e) { return Level(e, {"+", "-"}, &Reader::Modulo); }
    bool Modulo(Expr& e) { return Level(e, {"mod"}, &Reader::Quotient); }
    bool Quotient(Expr& e) { return Level(e, {"\\"}, &Reader::Product); }
    bool Product(Expr& e) { return Level(e, {"*", "/"}, &Reader::Negation); }
    // The operand goes down to Power, so -2 ^ 2 is -(2 ^ 2), or -4. A leading plus leaves no node.
    bool Negation(Expr& e)
    {
        bool minus = Take("-");
        if (!minus && !Take("+"))
            return Power(e);
        Expr operand;
        if (!Negation(operand))
            return false;
        e = minus ? Operation("-", std::move(operand), nullptr) : std::move(operand);
        return true;
    }
    // Primary takes no sign, so 2 ^ -1 does not parse and has to be written 2 ^ (-1).
    bool Power(Expr& e) { return Level(e, {"^"}, &Reader::Primary); }
    bool Primary(Expr& e)
    {
        const Token* t = Peek();
        if (!t)
            return false;
        if (t->kind == Token::TEXT) {
            e.kind = Expr::TEXT;
            e.text = t->text;
            at_++;
            return true;
        }
        if (t->kind == Token::NUMBER) {
            e.kind = Expr::NUMBER;
            e.number = strtod(t->text.c_str(), nullptr);
            // Chooses between a 32-bit integer and a double in the run. 2147483647 is whole;
            // 2147483648, 1.0 and 1e3 are doubles, so the run's cast to int32_t stays in range.
            e.whole = t->text.find_first_of(".eE") == std::string::npos && e.number <= 2147483647.0;
            at_++;
            return true;
        }
        if (Take("(")) {
            // Grouping needs no node, as the shape of the tree carries it. Members cannot follow
            // the closing parenthesis, since this path does not reach Chain.
            return Value(e) && Take(")");
        }
        if (t->kind == Token::NAME && t->lower == "nothing") {
            e.kind = Expr::NOTHING;
            at_++;
            return true;
        }
        if (t->kind == Token::NAME && (t->lower == "true" || t->lower == "false")) {
            e.kind = Expr::BOOLEAN;
            e.number = t->lower == "true";
            at_++;
            return true;
        }
        return Chain(e);
    }

    const std::vector<Token>& t_;
    size_t at_, end_;
};

// A statement that holds no block, from the tokens [begin, end) of a line.
bool ParseSimple(const std::vector<Token>& tokens, size_t begin, size_t end, Statement& s)
{
    Reader r(tokens, begin, end);
    if (r.Take("error")) {
        // Error <number>[, <message>]; any other text only ends the run.
        s.kind = RAISE;
        // A second reader tries the numbered form, so a failed try leaves nothing to undo. Error
        // 5, "gone" gives the value 5 and one argument; Error no such file stops after its first
        // word and stays the plain form.
        Reader value(tokens, r.Position(), end);
        std::vector<Expr> values;
        if (!value.AtEnd() && value.Values(values) && value.AtEnd() && values.size() <= 2) {
            s.numbered = true;
            s.value = std::move(values[0]);
            if (values.size() == 2)
                s.args.push_back(std::move(values[1]));
        }
        return true;
    }
    if (r.Take("exit")) {
        // Exit For / Do / ForAll / Sub; the parser checks the block is open.
        s.kind = EXIT;
        // DIM stands for Sub: no loop has that kind, so in the run such an exit passes through all
        // loops and ends the procedure. It is also the fallback for an unknown word, hence the
        // test for sub below.
        s.exits = r.Take("for") ? FOR : r.Take("do") ? DO_LOOP : r.Take("forall") ? FORALL : DIM;
        return (s.exits != DIM || r.Take("sub")) && r.AtEnd();
    }
    if (r.Take("dim")) {
        s.kind = DIM;
        do {
            Declared d;
            if (!r.Name(&d.name))
                return false;
            d.name = Lower(d.name);
            // The value is the upper bound and elements count from 0, so Dim a(3) declares four.
            if (r.Take("(")) {
                d.array = true;
                if (!r.Value(d.upper) || !r.Take(")"))
                    return false;
            }
            if (r.Take("as")) {
                d.makeNew = r.Take("new");
                if (!r.Name(&d.type))
                    return false;
                d.type = Lower(d.type);
                // As New makes one object of a class, which neither a built-in type nor an array
                // can take.
                if (d.makeNew && (IsBuiltInType(d.type) || d.array))
                    return false;
                // The order of these tests matters because Take moves on: an opening parenthesis,
                // then an immediate close, else values and a close.
                if (d.makeNew && r.Take("(") && !r.Take(")") && !(r.Values(d.args) && r.Take(")")))
                    return false;
            }
            s.declared.push_back(std::move(d));
        } while (r.Take(","));
        return r.AtEnd();
    }
    if (r.Take("set")) {
        Expr target;
        // Set takes a variable or an element of one; a property is assigned without the word.
        if (!r.Chain(target) || !target.steps.empty() || !r.Take("="))
            return false;
        s.target = target.text;
        s.index = std::move(target.index);
        s.indexed = target.indexed;
        if (r.Take("new")) {
            // Here `value` carries just the class name, and the constructor's arguments go to
            // `args`, where Execute looks for them.
            s.kind = SET_NEW;
            if (!r.Name(&s.value.text))
                return false;
            if (r.Take("(") && !r.Take(")") && !(r.Values(s.args) && r.Take(")")))
                return false;
            return r.AtEnd();
        }
        s.kind = ASSIGN;
        return r.Value(s.value) && r.AtEnd();
    }
    // Remembered because it demands an assignment: let obj.f 1 must not pass as a call.
    bool let = r.Take("let");
    if (!r.Chain(s.chain))
        return false;
    if (r.Take("=")) {
        // Without members the target is a variable or element. Otherwise the chain stays whole,
        // because Execute follows all but its last step and sets that one.
        if (s.chain.steps.empty()) {
            s.kind = ASSIGN;
            s.target = s.chain.text;
            s.index = std::move(s.chain.index);
            s.indexed = s.chain.indexed;
        } else {
            s.kind = SET_PROPERTY;
            // obj.p(1) = 2 is refused, as the property is set by name and value with no place for
            // arguments. Earlier steps may have them: obj.f(1).p = 2.
            if (s.chain.steps.back().parens)
                return false;
        }
        return r.Value(s.value) && r.AtEnd();
    }
    // A call needs at least one member; Execute relies on that when it takes the last step.
    if (let || s.chain.steps.empty())
        return false;
    s.kind = CALL;
    if (r.AtEnd())
        return true;
    // obj.f 1, 2 passes two arguments, and so does obj.f (1), 2 thanks to the space. After
    // obj.f(1) more values are refused, since Execute would use just those in the parentheses.
    return !s.chain.steps.back().parens && r.Values(s.args) && r.AtEnd();
}

// The place of a top-level keyword among the tokens [begin, end), or end.
size_t FindWord(const std::vector<Token>& tokens, size_t begin, size_t end, const char* lower)
{
    int depth = 0;
    for (size_t i = begin; i < end; i++) {
        const Token& t = tokens[i];
        if (t.kind == Token::SYMBOL)
            depth += t.text == "(" ? 1 : t.text == ")" ? -1 : 0;
        else if (t.kind == Token::NAME && depth == 0 && t.lower == lower)
            return i;
    }
    return end;
}

// The condition of If / ElseIf: the tokens from `begin` up to Then.
bool ParseCondition(const std::vector<Token>& tokens, size_t begin, size_t then, Expr& condition)
{
    Reader r(tokens, begin, then);
    // `then` equals the token count when the word was not found. AtEnd refuses leftovers between
    // the condition and Then.
    return then < tokens.size() && r.Value(condition) && r.AtEnd();
}

// The statements of the procedures, with their blocks closed by Loop, Next,
// ElseIf, Else, End If and End ForAll.
class Parser {
public:
    uint16_t Parse(const char* text, std::vector<Procedure>& procs, uint16_t* errorLine)
    {
        uint16_t lineNo = 0;
        const char* p = text ? text : "";
        while (*p) {
            const char* end = p + strcspn(p, "\r\n");
            std::string line(p, end);
            // CR LF is one line end, a lone CR or LF one each. Blank lines are counted too, so
            // errors carry the line's true place.
            p = *end == '\r' && end[1] == '\n' ? end + 2 : *end ? end + 1 : end;
            lineNo++;
            std::vector<Token> tokens;
            bool read = Tokenize(line, tokens);
            // Error what now? fails in Tokenize on the question mark, yet is kept as a statement
            // here.
            if (!read && TextError(line, lineNo))
                continue;
            if (!read || (!tokens.empty() && !Line(tokens, lineNo, procs))) {
                *errorLine = lineNo;
                return RVIERR_SYNTAX;
            }
        }
        // The text ended before End Sub, so its last line is reported.
        if (current_) {
            *errorLine = lineNo;
            return RVIERR_SYNTAX;
        }
        return 0;
    }

private:
    // `inElse` matters for an IF alone, where it picks between the newest branch and `orElse`.
    struct Open {
        Statement* statement;
        bool inElse;
    };

    // Error followed by a text of any characters only ends the run.
    bool TextError(const std::string& line, uint16_t lineNo)
    {
        size_t begin = line.find_first_not_of(" \t");
        if (!current_ || begin == std::string::npos || Lower(line.substr(begin, 5)) != "error" ||
            line.find_first_of(" \t", begin) != begin + 5)
            return false;
        Statement s;
        s.kind = RAISE;
        s.line = lineNo;
        Body()->push_back(std::move(s));
        return true;
    }
    // With no open block current_ must be set. An open IF has at least one branch, because Block
    // adds it before the block opens.
    std::vector<Statement>* Body()
    {
        if (open_.empty())
            return &current_->body;
        Open& top = open_.back();
        if (top.statement->kind != IF)
            return &top.statement->body;
        return top.inElse ? &top.statement->orElse : &top.statement->branches.back().body;
    }
    // Looks at the innermost block alone, so End If inside an unfinished Do fails rather than
    // closing the If around it.
    bool Close(Kind kind)
    {
        if (open_.empty() || open_.back().statement->kind != kind)
            return false;
        open_.pop_back();
        return true;
    }
    bool Words(const std::vector<Token>& t, const char* first, const char* second = nullptr)
    {
        return t.size() == (second ? 2u : 1u) && t[0].kind == Token::NAME && t[0].lower == first &&
               (!second || (t[1].kind == Token::NAME && t[1].lower == second));
    }
    // Needs at least one token, which Parse checks. Closing lines and Else are handled before
    // Block because they change open_ and add no statement.
    bool Line(const std::vector<Token>& t, uint16_t lineNo, std::vector<Procedure>& procs)
    {
        if (t[0].kind == Token::NAME && t[0].lower == "sub") {
            // Sub <name>, or Sub <name>() as editors write it.
            bool parens = t.size() == 4 && t[2].text == "(" && t[3].text == ")";
            if (current_ || (t.size() != 2 && !parens) || t[1].kind != Token::NAME)
                return false;
            procs.push_back({t[1].text, {}});
            // The pointer into `procs` holds because another procedure can be added only after End
            // Sub has cleared it.
            current_ = &procs.back();
            declared_.clear();
            return true;
        }
        if (!current_)
            return false;
        if (Words(t, "end", "sub")) {
            // An unclosed block is therefore reported at End Sub, not where it was opened.
            if (!open_.empty())
                return false;
            current_ = nullptr;
            return true;
        }
        if (t[0].kind == Token::NAME && t[0].lower == "loop")
            return Loop(t);
        if (t[0].kind == Token::NAME && t[0].lower == "next") {
            // Next [counter]: the counter, when named, is the open For's.
            if (open_.empty() || open_.back().statement->kind != FOR || t.size() > 2 ||
                (t.size() == 2 && (t[1].kind != Token::NAME || t[1].lower != open_.back().statement->target)))
                return false;
            open_.pop_back();
            return true;
        }
        if (Words(t, "end", "if"))
            return Close(IF);
        if (Words(t, "end", "forall"))
            return Close(FORALL);
        bool isElse = Words(t, "else");
        bool isElseIf = t[0].kind == Token::NAME && t[0].lower == "elseif";
        if (isElse || isElseIf) {
            if (open_.empty() || open_.back().statement->kind != IF || open_.back().inElse)
                return false;
            if (isElse) {
                open_.back().inElse = true;
                return true;
            }
            size_t then = FindWord(t, 1, t.size(), "then");
            Statement::Branch branch;
            // Then must be the last word, as the branch's statements follow on later lines; a
            // missing Then fails the same test.
            if (then != t.size() - 1 || !ParseCondition(t, 1, then, branch.condition))
                return false;
            open_.back().statement->branches.push_back(std::move(branch));
            return true;
        }
        Statement s;
        s.line = lineNo;
        bool opens = false;
        if (!Block(t, s, &opens) || !ExitsOpenBlock(s))
            return false;
        if (s.kind == DIM)
            for (const Declared& d : s.declared)
                if (!declared_.insert(d.name).second)
                    return false;  // declared twice in one procedure
        std::vector<Statement>* body = Body();
        body->push_back(std::move(s));
        // Taken after the move, so it points at the element in the block and not at the local `s`.
        if (opens)
            open_.push_back({&body->back(), false});
        return true;
    }
    // Loop [While|Until <condition>] closes the open Do, which may then have
    // no condition of its own.
    bool Loop(const std::vector<Token>& t)
    {
        if (open_.empty() || open_.back().statement->kind != DO_LOOP)
            return false;
        Statement& loop = *open_.back().statement;
        Reader r(t, 1, t.size());
        if (!r.AtEnd()) {
            // A statement holds a single condition, so Do While a cannot end with Loop Until b.
            if (loop.conditioned)
                return false;
            loop.until = r.Take("until");
            if ((!loop.until && !r.Take("while")) || !r.Value(loop.value) || !r.AtEnd())
                return false;
            loop.conditioned = loop.atEnd = true;
        }
        open_.pop_back();
        return true;
    }
    // Exit For / Do / ForAll only inside such a block (Exit Sub anywhere),
    // the one of a one-line If too.
    bool ExitsOpenBlock(const Statement& s) const
    {
        // A one-line If brings its statements along, so they are checked by recursion. A block If
        // arrives empty, and its lines are checked as they come.
        if (s.kind == IF) {
            for (const Statement::Branch& branch : s.branches)
                for (const Statement& inner : branch.body)
                    if (!ExitsOpenBlock(inner))
                        return false;
            for (const Statement& inner : s.orElse)
                if (!ExitsOpenBlock(inner))
                    return false;
            return true;
        }
        if (s.kind != EXIT || s.exits == DIM)
            return true;
        // Any enclosing block will do: Exit For in a Do inside a For ends the Do, then the For.
        for (const Open& open : open_)
            if (open.statement->kind == s.exits)
                return true;
        return false;
    }
    // For <counter> = <start> To <limit> [Step <step>].
    bool For(const std::vector<Token>& t, Statement& s)
    {
        Reader r(t, 1, t.size());
        if (!r.Name(&s.target) || !r.Take("="))
            return false;
        s.target = Lower(s.target);
        size_t to = FindWord(t, r.Position(), t.size(), "to");
        size_t step = FindWord(t, to, t.size(), "step");
        // For i = 10 To 1 Step -3 has To at token 4 and Step at 6, so the readers cover [3,4),
        // [5,6) and [7,9). Without a Step the limit runs to the line's end and `by` goes unused.
        Reader start(t, r.Position(), to), limit(t, to + 1, step), by(t, step + 1, t.size());
        if (to == t.size() || !start.Value(s.value) || !start.AtEnd() || !limit.Value(s.limit) || !limit.AtEnd())
            return false;
        s.stepped = step != t.size();
        return !s.stepped || (by.Value(s.step) && by.AtEnd());
    }
    // A statement of its own line: Do [While|Until], For, If (a block, or a
    // whole If ... Then ... [Else ...] on one line), ForAll, or a simple one.
    bool Block(const std::vector<Token>& t, Statement& s, bool* opens)
    {
        const Token& first = t[0];
        if (first.kind == Token::NAME && first.lower == "do") {
            s.kind = DO_LOOP;
            *opens = true;
            Reader r(t, 1, t.size());
            // A bare Do may still get its condition from Loop; with none it runs until an Exit, a
            // failure or the run's limit of turns.
            if (r.AtEnd())
                return true;
            s.conditioned = true;
            s.until = r.Take("until");
            return (s.until || r.Take("while")) && r.Value(s.value) && r.AtEnd();
        }
        if (first.kind == Token::NAME && first.lower == "for") {
            s.kind = FOR;
            *opens = true;
            return For(t, s);
        }
        if (first.kind == Token::NAME && first.lower == "forall") {
            s.kind = FORALL;
            *opens = true;
            Reader r(t, 1, t.size());
            if (!r.Name(&s.target) || !r.Take("in"))
                return false;
            s.target = Lower(s.target);
            return r.Value(s.value) && r.AtEnd();
        }
        if (first.kind == Token::NAME && first.lower == "if") {
            s.kind = IF;
            size_t then = FindWord(t, 1, t.size(), "then");
            Statement::Branch branch;
            if (!ParseCondition(t, 1, then, branch.condition))
                return false;
            s.branches.push_back(std::move(branch));
            // With nothing after Then the branch stays empty for the lines that follow.
            if (then == t.size() - 1) {
                *opens = true;
                return true;
            }
            size_t orElse = FindWord(t, then + 1, t.size(), "else");
            Statement one, other;
            // These two do not pass through Line, so they get the number here; the run reports it
            // when one of them fails.
            one.line = other.line = s.line;
            // ParseSimple knows no block forms, so a one-line If cannot hold a loop or another If.
            if (!ParseSimple(t, then + 1, orElse, one))
                return false;
            s.branches.back().body.push_back(std::move(one));
            if (orElse == t.size())
                return true;
            // An Else with nothing behind it gives an empty range, which fails.
            if (!ParseSimple(t, orElse + 1, t.size(), other))
                return false;
            s.orElse.push_back(std::move(other));
            return true;
        }
        return ParseSimple(t, 0, t.size(), s);
    }

    // Null between procedures, where a line with tokens must be a Sub.
    Procedure* current_ = nullptr;
    std::set<std::string> declared_;
    // Statements push_back'd into a block are reached only through the
    // innermost open block, so the pointers held here stay valid.
    std::vector<Open> open_;
};

}  // namespace

// Uses a fresh Parser, so no state carries over. Procedures are appended to `procs` and stay there
// on failure, so the result must be tested first; `errorLine` is written on failure alone and must
// not be null.
uint16_t Parse(const char* text, std::vector<Procedure>& procs, uint16_t* errorLine)
{
    return Parser().Parse(text, procs, errorLine);
}

}  // namespace script
}  // namespace rve
