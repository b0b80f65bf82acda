// Scripts over an instance's classes (RVERunScript): the whole text is parsed
// first, then one procedure runs through the host calls a script would make.
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "rvrun.h"

namespace {

const uint32_t kMaxLoopTurns = 100000;

enum Kind { SET_NEW, SET_MEMBER, SET_PROPERTY, CALL, DO_WHILE, LOOP, RAISE };

struct Argument {
    enum { TEXT, NUMBER, BOOLEAN, VARIABLE } kind;
    std::string text;
    int32_t number = 0;
};

struct Statement {
    Kind kind;
    uint16_t line;
    std::string target, object, member;  // target: the variable set, or the class of New
    std::vector<Argument> args;
    size_t match = 0;  // Do <-> Loop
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

bool IsName(const std::string& s)
{
    if (s.empty() || !(isalpha((unsigned char)s[0]) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(isalnum((unsigned char)c) || c == '_' || c == '$'))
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

bool ParseArgument(const std::string& text, Argument& arg)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        arg.kind = Argument::TEXT;
        arg.text = text.substr(1, text.size() - 2);
        return arg.text.find('"') == std::string::npos;
    }
    std::string lower = Lower(text);
    if (lower == "true" || lower == "false") {
        arg.kind = Argument::BOOLEAN;
        arg.number = lower == "true";
        return true;
    }
    if (IsName(text)) {
        arg.kind = Argument::VARIABLE;
        arg.text = lower;
        return true;
    }
    char* end = nullptr;
    long n = strtol(text.c_str(), &end, 10);
    arg.kind = Argument::NUMBER;
    arg.number = (int32_t)n;
    return !text.empty() && *end == 0;
}

// Comma-separated values (commas inside quotes belong to the text).
bool ParseArguments(const std::string& text, std::vector<Argument>& args)
{
    if (Trim(text).empty())
        return true;
    std::string part;
    bool quoted = false;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || (text[i] == ',' && !quoted)) {
            Argument arg;
            if (!ParseArgument(Trim(part), arg))
                return false;
            args.push_back(arg);
            part.clear();
            continue;
        }
        if (text[i] == '"')
            quoted = !quoted;
        part += text[i];
    }
    return !quoted;
}

// "obj.Member" followed by "(args)" or by nothing; the rest after the member goes to *after.
bool ParseAccess(const std::string& text, Statement& s, std::string* after)
{
    size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    s.object = Lower(Trim(text.substr(0, dot)));
    size_t end = dot + 1;
    while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_' || text[end] == '$'))
        end++;
    s.member = text.substr(dot + 1, end - dot - 1);
    *after = Trim(text.substr(end));
    return IsName(s.object) && IsName(s.member);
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
        if (Lower(Word(rest)) != "while")
            return false;
        s.target = Lower(rest);
        return IsName(rest);
    }
    if (word == "loop") {
        s.kind = LOOP;
        return rest.empty();
    }
    std::string after;
    if (word == "set") {
        size_t eq = rest.find('=');
        if (eq == std::string::npos)
            return false;
        s.target = Lower(Trim(rest.substr(0, eq)));
        std::string value = Trim(rest.substr(eq + 1));
        if (!IsName(s.target))
            return false;
        std::string first = value;
        if (Lower(Word(first)) == "new") {
            s.kind = SET_NEW;
            s.member = first;
            return IsName(first);
        }
        s.kind = SET_MEMBER;
        if (!ParseAccess(value, s, &after))
            return false;
        if (after.empty())
            return true;
        return after.front() == '(' && after.back() == ')' &&
               ParseArguments(after.substr(1, after.size() - 2), s.args);
    }
    if (!ParseAccess(line, s, &after))
        return false;
    if (!after.empty() && after.front() == '=') {
        s.kind = SET_PROPERTY;
        s.args.resize(1);
        return ParseArgument(Trim(after.substr(1)), s.args[0]);
    }
    s.kind = CALL;
    return ParseArguments(after, s.args);
}

uint16_t Parse(const char* text, std::vector<Procedure>& procs, uint16_t* errorLine)
{
    std::vector<size_t> open;  // the Do statements not yet closed
    Procedure* current = nullptr;
    uint16_t lineNo = 0;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = p + strcspn(p, "\r\n");
        std::string line = Trim(std::string(p, end));
        p = *end == '\r' && end[1] == '\n' ? end + 2 : *end ? end + 1 : end;
        lineNo++;
        if (line.empty() || line[0] == '\'')
            continue;
        std::string rest = line;
        std::string word = Lower(Word(rest));
        bool ok = true;
        if (word == "sub") {
            ok = !current && IsName(rest);
            if (ok) {
                procs.push_back({rest, {}});
                current = &procs.back();
            }
        } else if (word == "end") {
            ok = current && Lower(rest) == "sub" && open.empty();
            current = nullptr;
        } else {
            Statement s;
            s.line = lineNo;
            ok = current && ParseStatement(line, s);
            if (ok && s.kind == DO_WHILE)
                open.push_back(current->body.size());
            if (ok && s.kind == LOOP) {
                ok = !open.empty();
                if (ok) {
                    s.match = open.back();
                    current->body[open.back()].match = current->body.size();
                    open.pop_back();
                }
            }
            if (ok)
                current->body.push_back(s);
        }
        if (!ok) {
            if (errorLine)
                *errorLine = lineNo;
            return RVIERR_SYNTAX;
        }
    }
    if (current) {
        if (errorLine)
            *errorLine = lineNo;
        return RVIERR_SYNTAX;
    }
    return 0;
}

class Run {
public:
    explicit Run(RVEngine* engine) : engine_(engine) {}

    uint16_t Body(const std::vector<Statement>& body, uint16_t* errorLine)
    {
        std::map<size_t, uint32_t> turns;
        for (size_t i = 0; i < body.size(); i++) {
            const Statement& s = body[i];
            if (s.kind == DO_WHILE) {
                if (!Holds(variables_[s.target]))
                    i = s.match;
                else if (++turns[i] > kMaxLoopTurns)
                    return Fail(RVIERR_ABORT, s, errorLine);
                continue;
            }
            if (s.kind == LOOP) {
                i = s.match - 1;
                continue;
            }
            if (s.kind == RAISE)
                return Fail(RVIERR_ABORT, s, errorLine);
            uint16_t status = Execute(s);
            if (!status && RVELastError(engine_, nullptr, nullptr, 0))
                status = RVIERR_ABORT;
            if (status)
                return Fail(status, s, errorLine);
        }
        return 0;
    }

private:
    static uint16_t Fail(uint16_t status, const Statement& s, uint16_t* errorLine)
    {
        if (errorLine)
            *errorLine = s.line;
        return status;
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

    RVsValue Value(const Argument& arg)
    {
        RVsValue value = RVEEmpty();
        switch (arg.kind) {
        case Argument::TEXT:
            RVEStringValue(engine_, arg.text.c_str(), &value);
            break;
        case Argument::NUMBER:
            value = RVELong(arg.number);
            break;
        case Argument::BOOLEAN:
            value = RVEBoolean(arg.number);
            break;
        case Argument::VARIABLE:
            value = variables_[arg.text];
            break;
        }
        return value;
    }

    uint16_t Execute(const Statement& s)
    {
        if (s.kind == SET_NEW)
            return RVENew(engine_, s.member.c_str(), nullptr, 0, &variables_[s.target]);
        auto object = variables_.find(s.object);
        if (object == variables_.end())
            return RVE_ERR_NOTOBJECT;
        std::vector<RVsValue> args;
        for (const Argument& arg : s.args)
            args.push_back(Value(arg));
        if (s.kind == SET_PROPERTY)
            return RVESetProperty(engine_, &object->second, s.member.c_str(), &args[0]);
        RVsValue result = RVEEmpty();
        uint16_t status = RVECallMethod(engine_, &object->second, s.member.c_str(), args.data(),
                                        (uint32_t)args.size(), &result);
        // Without arguments a name that is no method reads a property.
        if (status == RVE_ERR_NOMEMBER && args.empty() && s.kind == SET_MEMBER)
            status = RVEGetProperty(engine_, &object->second, s.member.c_str(), &result);
        if (!status && s.kind == SET_MEMBER)
            variables_[s.target] = result;
        return status;
    }

    RVEngine* engine_;
    std::map<std::string, RVsValue> variables_;
};

}  // namespace

extern "C" uint16_t RVE_API RVERunScript(RVEngine* engine, const char* text, const char* procedure,
                                         uint16_t* errorLine)
{
    if (errorLine)
        *errorLine = 0;
    if (!engine || !procedure)
        return RVIERR_BAD_API_ARG;
    std::vector<Procedure> procs;
    if (uint16_t status = Parse(text, procs, errorLine))
        return status;
    for (const Procedure& proc : procs)
        if (Lower(proc.name) == Lower(procedure))
            return Run(engine).Body(proc.body, errorLine);
    return RVIERR_NOT_DEFINED;
}
