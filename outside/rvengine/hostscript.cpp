// Scripts over an instance's classes (RVERunScript): the whole text is parsed
// into nested blocks first, then one procedure runs through the host calls a
// script would make.
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "rvrun.h"

namespace {

const uint32_t kMaxLoopTurns = 100000;

// A value: a literal, a variable, or a variable followed by members
// (var.a.b(args)...), each read in turn.
struct Expr {
    enum { TEXT, NUMBER, BOOLEAN, VARIABLE } kind = VARIABLE;
    std::string text;  // the text, or the variable's name (lower case)
    int32_t number = 0;
    struct Step {
        std::string member;
        std::vector<Expr> args;
        bool parens = false;
    };
    std::vector<Step> steps;
};

// A condition: a value that holds, or two values compared; Not inverts.
struct Condition {
    bool negate = false;
    Expr left, right;
    std::string op;  // empty: `left` alone
};

enum Kind { SET_NEW, ASSIGN, SET_PROPERTY, CALL, DO_WHILE, IF, FORALL, RAISE };

struct Statement {
    Kind kind;
    uint16_t line = 0;
    std::string target;  // the variable set; the class of New
    Expr value;          // ASSIGN, SET_PROPERTY's value, FORALL's array; CALL/SET_PROPERTY: the member chain
    Expr chain;
    std::vector<Expr> args;  // CALL without parentheses
    Condition condition;
    std::vector<Statement> body, orElse;
};

struct Procedure {
    std::string name;
    std::vector<Statement> body;
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool IsNameChar(char c)
{
    return isalnum((unsigned char)c) || c == '_' || c == '$';
}

bool IsName(const std::string& s)
{
    if (s.empty() || !(isalpha((unsigned char)s[0]) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!IsNameChar(c))
            return false;
    return true;
}

// Takes the leading word off `rest`.
std::string Word(std::string& rest)
{
    size_t i = rest.find_first_of(" \t");
    std::string word = rest.substr(0, i);
    rest = i == std::string::npos ? "" : Trim(rest.substr(i));
    return word;
}

// Reads values from a line, left to right.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool AtEnd()
    {
        Skip();
        return at_ >= s_.size();
    }
    bool Take(char c)
    {
        Skip();
        if (at_ < s_.size() && s_[at_] == c) {
            at_++;
            return true;
        }
        return false;
    }
    std::string Rest()
    {
        Skip();
        return s_.substr(at_);
    }
    std::string Name()
    {
        Skip();
        size_t begin = at_;
        while (at_ < s_.size() && IsNameChar(s_[at_]))
            at_++;
        std::string name = s_.substr(begin, at_ - begin);
        return IsName(name) ? name : "";
    }
    // A comparison operator, or "" when none follows.
    std::string Operator()
    {
        Skip();
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            size_t n = strlen(op);
            if (s_.compare(at_, n, op) == 0) {
                at_ += n;
                return op;
            }
        }
        return "";
    }
    bool Value(Expr& e)
    {
        Skip();
        if (at_ >= s_.size())
            return false;
        if (s_[at_] == '"') {
            size_t end = s_.find('"', at_ + 1);
            if (end == std::string::npos)
                return false;
            e.kind = Expr::TEXT;
            e.text = s_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return true;
        }
        if (isdigit((unsigned char)s_[at_]) || s_[at_] == '-') {
            char* end = nullptr;
            long n = strtol(s_.c_str() + at_, &end, 10);
            if (end == s_.c_str() + at_ || (*end && IsNameChar(*end)))
                return false;
            e.kind = Expr::NUMBER;
            e.number = (int32_t)n;
            at_ = end - s_.c_str();
            return true;
        }
        std::string name = Name();
        if (name.empty())
            return false;
        std::string lower = Lower(name);
        if (lower == "true" || lower == "false") {
            e.kind = Expr::BOOLEAN;
            e.number = lower == "true";
            return true;
        }
        e.kind = Expr::VARIABLE;
        e.text = lower;
        while (at_ < s_.size() && s_[at_] == '.') {
            at_++;
            Expr::Step step;
            size_t begin = at_;
            while (at_ < s_.size() && IsNameChar(s_[at_]))
                at_++;
            step.member = s_.substr(begin, at_ - begin);
            if (!IsName(step.member))
                return false;
            if (at_ < s_.size() && s_[at_] == '(') {
                at_++;
                step.parens = true;
                if (!Take(')') && !(Values(step.args) && Take(')')))
                    return false;
            }
            e.steps.push_back(step);
        }
        return true;
    }
    // Comma-separated values.
    bool Values(std::vector<Expr>& values)
    {
        do {
            Expr e;
            if (!Value(e))
                return false;
            values.push_back(e);
        } while (Take(','));
        return true;
    }

private:
    void Skip()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t'))
            at_++;
    }
    std::string s_;
    size_t at_ = 0;
};

bool ParseCondition(const std::string& text, Condition& c)
{
    std::string rest = Trim(text);
    std::string first = rest;
    if (Lower(Word(first)) == "not") {
        c.negate = true;
        rest = first;
    }
    Reader r(rest);
    if (!r.Value(c.left))
        return false;
    c.op = r.Operator();
    if (!c.op.empty() && !r.Value(c.right))
        return false;
    return r.AtEnd();
}

bool ParseStatement(const std::string& line, Statement& s)
{
    std::string rest = line;
    std::string word = Lower(Word(rest));
    if (word == "error") {
        s.kind = RAISE;
        s.target = rest;
        return true;
    }
    if (word == "do") {
        s.kind = DO_WHILE;
        return Lower(Word(rest)) == "while" && ParseCondition(rest, s.condition);
    }
    if (word == "if") {
        s.kind = IF;
        std::string lower = Lower(rest);
        size_t then = lower.rfind(" then");
        return then != std::string::npos && then + 5 == lower.size() &&
               ParseCondition(rest.substr(0, then), s.condition);
    }
    if (word == "forall") {
        s.kind = FORALL;
        s.target = Lower(Word(rest));
        if (!IsName(s.target) || Lower(Word(rest)) != "in")
            return false;
        Reader r(rest);
        return r.Value(s.value) && r.AtEnd();
    }
    if (word == "set") {
        Reader r(rest);
        s.target = Lower(r.Name());
        if (s.target.empty() || !r.Take('='))
            return false;
        std::string value = r.Rest();
        if (Lower(Word(value)) == "new") {
            s.kind = SET_NEW;
            Reader v(value);
            s.value.text = v.Name();
            if (s.value.text.empty())
                return false;
            if (v.Take('(') && !v.Take(')') && !(v.Values(s.args) && v.Take(')')))
                return false;
            return v.AtEnd();
        }
        s.kind = ASSIGN;
        Reader v(r.Rest());
        return v.Value(s.value) && v.AtEnd();
    }
    Reader r(line);
    if (!r.Value(s.chain) || s.chain.kind != Expr::VARIABLE || s.chain.steps.empty())
        return false;
    if (r.Take('=')) {
        s.kind = SET_PROPERTY;
        return !s.chain.steps.back().parens && r.Value(s.value) && r.AtEnd();
    }
    s.kind = CALL;
    if (r.AtEnd())
        return true;
    return !s.chain.steps.back().parens && r.Values(s.args) && r.AtEnd();
}

// The statements of one procedure, with their blocks closed by Loop, Else,
// End If and End ForAll.
class Parser {
public:
    uint16_t Parse(const char* text, std::vector<Procedure>& procs, uint16_t* errorLine)
    {
        uint16_t lineNo = 0;
        const char* p = text ? text : "";
        while (*p) {
            const char* end = p + strcspn(p, "\r\n");
            std::string line = Trim(std::string(p, end));
            p = *end == '\r' && end[1] == '\n' ? end + 2 : *end ? end + 1 : end;
            lineNo++;
            if (line.empty() || line[0] == '\'')
                continue;
            if (!Line(line, lineNo, procs)) {
                *errorLine = lineNo;
                return RVIERR_SYNTAX;
            }
        }
        if (current_) {
            *errorLine = lineNo;
            return RVIERR_SYNTAX;
        }
        return 0;
    }

private:
    struct Open {
        Statement* statement;
        bool inElse;
    };

    std::vector<Statement>* Body()
    {
        if (open_.empty())
            return &current_->body;
        Open& top = open_.back();
        return top.inElse ? &top.statement->orElse : &top.statement->body;
    }
    bool Close(Kind kind)
    {
        if (open_.empty() || open_.back().statement->kind != kind)
            return false;
        open_.pop_back();
        return true;
    }
    bool Line(const std::string& line, uint16_t lineNo, std::vector<Procedure>& procs)
    {
        std::string rest = line;
        std::string word = Lower(Word(rest));
        std::string second = Lower(rest);
        if (word == "sub") {
            if (current_ || !IsName(rest))
                return false;
            procs.push_back({rest, {}});
            current_ = &procs.back();
            return true;
        }
        if (!current_)
            return false;
        if (word == "end" && second == "sub") {
            if (!open_.empty())
                return false;
            current_ = nullptr;
            return true;
        }
        if (word == "loop")
            return rest.empty() && Close(DO_WHILE);
        if (word == "end" && second == "if")
            return Close(IF);
        if (word == "end" && second == "forall")
            return Close(FORALL);
        if (word == "else") {
            if (!rest.empty() || open_.empty() || open_.back().statement->kind != IF || open_.back().inElse)
                return false;
            open_.back().inElse = true;
            return true;
        }
        Statement s;
        s.line = lineNo;
        if (!ParseStatement(line, s))
            return false;
        std::vector<Statement>* body = Body();
        body->push_back(std::move(s));
        Statement& added = body->back();
        if (added.kind == DO_WHILE || added.kind == IF || added.kind == FORALL)
            open_.push_back({&added, false});
        return true;
    }

    Procedure* current_ = nullptr;
    // Statements push_back'd into a block are reached only through the
    // innermost open block, so the pointers held here stay valid.
    std::vector<Open> open_;
};

class Run {
public:
    Run(RVEngine* engine, RVEScriptEnd* end) : engine_(engine), end_(end) {}

    uint16_t Block(const std::vector<Statement>& body)
    {
        for (const Statement& s : body)
            if (uint16_t status = One(s))
                return status;
        return 0;
    }

private:
    uint16_t One(const Statement& s)
    {
        switch (s.kind) {
        case RAISE:
            return Stop(s);
        case DO_WHILE:
            for (uint32_t turns = 0;; turns++) {
                bool holds = false;
                if (!Test(s, &holds))
                    return Stop(s);
                if (!holds)
                    return 0;
                if (turns == kMaxLoopTurns)
                    return Stop(s);
                if (uint16_t status = Block(s.body))
                    return status;
            }
        case IF: {
            bool holds = false;
            if (!Test(s, &holds))
                return Stop(s);
            return Block(holds ? s.body : s.orElse);
        }
        case FORALL:
            return ForAll(s);
        default:
            break;
        }
        return Execute(s) ? 0 : Stop(s);
    }

    uint16_t Stop(const Statement& s)
    {
        end_->line = s.line;
        return RVIERR_ABORT;
    }

    // Evaluates a condition; false when reading a value failed (end_ says why).
    bool Test(const Statement& s, bool* holds)
    {
        const Condition& c = s.condition;
        RVsValue left = RVEEmpty(), right = RVEEmpty();
        if (!Read(c.left, &left))
            return false;
        if (c.op.empty()) {
            *holds = Holds(left) != c.negate;
            return true;
        }
        if (!Read(c.right, &right))
            return false;
        int order = 0;
        double a = 0, b = 0;
        std::string ta, tb;
        if (Number(left, &a) && Number(right, &b)) {
            order = a < b ? -1 : a > b;
        } else if (Text(left, &ta) && Text(right, &tb)) {
            order = ta.compare(tb);
            order = order < 0 ? -1 : order > 0;
        } else if (RVEBaseType(&left) == RVTYPE_OBJECT || RVEBaseType(&right) == RVTYPE_OBJECT) {
            if (c.op != "=" && c.op != "<>") {
                end_->call = RVE_ERR_ARGS;
                return false;
            }
            order = left.v.obj.handle == right.v.obj.handle ? 0 : 1;
        } else {
            order = RVEBaseType(&left) == RVEBaseType(&right) ? 0 : 1;  // both empty: equal
        }
        bool result = c.op == "=" ? order == 0 : c.op == "<>" ? order != 0 : c.op == "<" ? order < 0
                    : c.op == ">" ? order > 0 : c.op == "<=" ? order <= 0 : order >= 0;
        *holds = result != c.negate;
        return true;
    }

    uint16_t ForAll(const Statement& s)
    {
        RVsValue array = RVEEmpty();
        if (!Read(s.value, &array))
            return Stop(s);
        int32_t lower = 0, upper = -1;
        if (!RVEArrayBounds(engine_, &array, &lower, &upper)) {
            end_->call = RVE_ERR_NOTARRAY;
            return Stop(s);
        }
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element = RVEEmpty();
            RVEArrayElement(engine_, &array, i, &element);
            variables_[s.target] = element;
            if (uint16_t status = Block(s.body))
                return status;
        }
        return 0;
    }

    bool Holds(const RVsValue& value)
    {
        switch (RVEBaseType(&value)) {
        case RVTYPE_OBJECT:
            return value.v.obj.handle && RVEIsAlive(engine_, &value);
        case RVTYPE_INTEGER:
        case RVTYPE_BOOLEAN:
            return value.v.i != 0;
        case RVTYPE_LONG:
            return value.v.l != 0;
        case RVTYPE_DOUBLE:
            return value.v.d != 0;
        default:
            return false;
        }
    }

    // The whole text of a String value; false for any other value.
    bool Text(const RVsValue& value, std::string* text)
    {
        int32_t length = RVEValueText(engine_, &value, nullptr, 0);
        if (length < 0)
            return false;
        text->assign((size_t)length + 1, '\0');
        RVEValueText(engine_, &value, &(*text)[0], (uint32_t)length + 1);
        text->resize((size_t)length);
        return true;
    }

    static bool Number(const RVsValue& value, double* n)
    {
        switch (RVEBaseType(&value)) {
        case RVTYPE_INTEGER:
        case RVTYPE_BOOLEAN:
            *n = value.v.i;
            return true;
        case RVTYPE_LONG:
            *n = value.v.l;
            return true;
        case RVTYPE_DOUBLE:
        case RVTYPE_DATE:
            *n = value.v.d;
            return true;
        default:
            return false;
        }
    }

    // Reads a value; a member chain reads each member in turn (a method's
    // result, or without arguments a property). False when a read failed.
    bool Read(const Expr& e, RVsValue* value)
    {
        return Follow(e, e.steps.size(), value);
    }

    // The value of `e` after its first `steps` members.
    bool Follow(const Expr& e, size_t steps, RVsValue* value)
    {
        *value = RVEEmpty();
        switch (e.kind) {
        case Expr::TEXT:
            RVEStringValue(engine_, e.text.c_str(), value);
            return true;
        case Expr::NUMBER:
            *value = RVELong(e.number);
            return true;
        case Expr::BOOLEAN:
            *value = RVEBoolean(e.number);
            return true;
        case Expr::VARIABLE:
            break;
        }
        auto variable = variables_.find(e.text);
        if (variable == variables_.end()) {
            if (!steps)
                return true;  // a variable never set reads as empty
            end_->call = RVE_ERR_NOTOBJECT;
            return false;
        }
        *value = variable->second;
        for (size_t i = 0; i < steps; i++) {
            const Expr::Step& step = e.steps[i];
            std::vector<RVsValue> args;
            if (!Arguments(step.args, &args))
                return false;
            RVsValue object = *value, result = RVEEmpty();
            uint16_t status = RVECallMethod(engine_, &object, step.member.c_str(), args.data(),
                                            (uint32_t)args.size(), &result);
            if (status == RVE_ERR_NOMEMBER && args.empty())
                status = RVEGetProperty(engine_, &object, step.member.c_str(), &result);
            if (!Check(status))
                return false;
            *value = result;
        }
        return true;
    }

    bool Arguments(const std::vector<Expr>& exprs, std::vector<RVsValue>* args)
    {
        for (const Expr& e : exprs) {
            RVsValue value;
            if (!Read(e, &value))
                return false;
            args->push_back(value);
        }
        return true;
    }

    // The outcome of a host call: false, with end_ saying why, when it failed
    // or the library raised an error in it.
    bool Check(uint16_t status)
    {
        if (status) {
            end_->call = status;
            return false;
        }
        return !RVELastError(engine_, &end_->raised, nullptr, 0);
    }

    // A statement that makes host calls; false when one failed.
    bool Execute(const Statement& s)
    {
        if (s.kind == SET_NEW) {
            std::vector<RVsValue> args;
            RVsValue made = RVEEmpty();
            if (!Arguments(s.args, &args) ||
                !Check(RVENew(engine_, s.value.text.c_str(), args.data(), (uint32_t)args.size(), &made)))
                return false;
            variables_[s.target] = made;
            return true;
        }
        if (s.kind == ASSIGN) {
            RVsValue value;
            if (!Read(s.value, &value))
                return false;
            variables_[s.target] = value;
            return true;
        }
        RVsValue object, value = RVEEmpty();
        const Expr::Step& last = s.chain.steps.back();
        std::vector<RVsValue> args;
        if (!Follow(s.chain, s.chain.steps.size() - 1, &object))
            return false;
        if (s.kind == SET_PROPERTY)
            return Read(s.value, &value) && Check(RVESetProperty(engine_, &object, last.member.c_str(), &value));
        return Arguments(last.parens ? last.args : s.args, &args) &&
               Check(RVECallMethod(engine_, &object, last.member.c_str(), args.data(), (uint32_t)args.size(), nullptr));
    }

    RVEngine* engine_;
    RVEScriptEnd* end_;
    std::map<std::string, RVsValue> variables_;
};

}  // namespace

extern "C" uint16_t RVE_API RVERunScript(RVEngine* engine, const char* text, const char* procedure,
                                         RVEScriptEnd* end)
{
    RVEScriptEnd ignored;
    if (!end)
        end = &ignored;
    *end = RVEScriptEnd{};
    if (!engine || !procedure)
        return RVIERR_BAD_API_ARG;
    std::vector<Procedure> procs;
    if (uint16_t status = Parser().Parse(text, procs, &end->line))
        return status;
    for (const Procedure& proc : procs)
        if (Lower(proc.name) == Lower(procedure))
            return Run(engine, end).Block(proc.body);
    return RVIERR_NOT_DEFINED;
}
