// Scripts over an instance's classes (RVERunScript): the whole text is parsed
// into nested blocks first (hostparse.cpp), then one procedure runs through
// the host calls a script would make.
#include <map>
#include <string>
#include <vector>

#include "hostscript.h"
#include "rvrun.h"

namespace rve {
namespace script {

namespace {

const uint32_t kMaxLoopTurns = 100000;

// The most elements a fixed array holds (the engine's arrays count them in 16 bits).
const int32_t kMaxArrayUpper = 65534;

// A variable of the run: its value and, once declared with Dim, its type
// (every later assignment converts to it); a fixed array holds its elements
// instead of a value.
struct Variable {
    RVsValue value = RVEEmpty();
    std::string type;
    bool array = false;
    std::vector<RVsValue> elements;
};

class Run {
public:
    Run(RVEngine* engine, RVEScriptEnd* end) : engine_(engine), end_(end) {}

    // Runs the statements until one fails or an Exit leaves the block.
    uint16_t Block(const std::vector<Statement>& body)
    {
        for (const Statement& s : body) {
            if (uint16_t status = One(s))
                return status;
            if (exiting_ != NONE)
                return 0;
        }
        return 0;
    }

private:
    // exiting_ when no Exit is under way (no Exit leaves a RAISE).
    static const Kind NONE = RAISE;

    // Runs a loop's body once more: false when the loop ends there, with
    // *status 0 for an Exit (the loop's own is then done with, an outer
    // block's goes on out), else the failure, or the stop of a loop that
    // has turned too often.
    bool Turn(const Statement& loop, uint32_t turns, uint16_t* status)
    {
        *status = turns == kMaxLoopTurns ? Stop(loop) : Block(loop.body);
        if (*status)
            return false;
        if (exiting_ == NONE)
            return true;
        if (exiting_ == loop.kind)
            exiting_ = NONE;
        return false;
    }

    uint16_t One(const Statement& s)
    {
        switch (s.kind) {
        case RAISE:
            return Raise(s);
        case EXIT:
            exiting_ = s.exits;
            return 0;
        case DO_LOOP:
            return DoLoop(s);
        case FOR:
            return For(s);
        case IF:
            for (const Statement::Branch& branch : s.branches) {
                RVsValue condition;
                if (!Read(branch.condition, &condition))
                    return Stop(s);
                if (Holds(engine_, condition))
                    return Block(branch.body);
            }
            return Block(s.orElse);
        case FORALL:
            return ForAll(s);
        default:
            break;
        }
        return Execute(s) ? 0 : Stop(s);
    }

    // Do [While|Until c] ... Loop [While|Until c]: the condition is asked
    // before each turn, or after it.
    uint16_t DoLoop(const Statement& s)
    {
        for (uint32_t turns = 0;; turns++) {
            bool goes = true;
            if (!s.atEnd && !Goes(s, &goes))
                return Stop(s);
            if (!goes)
                return 0;
            uint16_t status;
            if (!Turn(s, turns, &status))
                return status;
            if (s.atEnd && !Goes(s, &goes))
                return Stop(s);
            if (!goes)
                return 0;
        }
    }
    // Whether the Do's condition (if it has one) lets another turn run;
    // false when it could not be read.
    bool Goes(const Statement& s, bool* goes)
    {
        RVsValue condition;
        if (!s.conditioned)
            return true;
        if (!Read(s.value, &condition))
            return false;
        *goes = Holds(engine_, condition) != s.until;
        return true;
    }

    // For v = start To limit [Step step]: the limit and step are read once,
    // as the counter's declared type holds them; v goes from start by step
    // while it has not passed the limit, and is left at the first value past it.
    uint16_t For(const Statement& s)
    {
        RVsValue at, limit, step = RVELong(1);
        const std::string& type = variables_[s.target].type;
        if (!Read(s.value, &at) || !Read(s.limit, &limit) || (s.stepped && !Read(s.step, &step)) ||
            !Operated(Convert(engine_, type, limit, &limit)) || !Operated(Convert(engine_, type, step, &step)))
            return Stop(s);
        RVsValue negative, zero = RVELong(0);
        if (!Operated(Binary(engine_, "<", step, zero, &negative)) || !Assign(s.target, at))
            return Stop(s);
        for (uint32_t turns = 0;; turns++) {
            RVsValue within;
            if (!Operated(Binary(engine_, negative.v.i ? ">=" : "<=", variables_[s.target].value, limit, &within)))
                return Stop(s);
            if (!within.v.i)
                return 0;
            uint16_t status;
            if (!Turn(s, turns, &status))
                return status;
            RVsValue next;
            if (!Operated(Binary(engine_, "+", variables_[s.target].value, step, &next)) || !Assign(s.target, next))
                return Stop(s);
        }
    }

    uint16_t Stop(const Statement& s)
    {
        end_->line = s.line;
        return RVIERR_ABORT;
    }

    // Error <number>[, <message>] raises that error into the instance, as a
    // library's would be; Error with any other text only ends the run.
    uint16_t Raise(const Statement& s)
    {
        RVsValue number, message = RVEEmpty();
        if (!s.numbered)
            return Stop(s);
        if (!Read(s.value, &number) || (!s.args.empty() && !Read(s.args[0], &message)))
            return Stop(s);
        RVsValue whole;
        uint16_t base = RVEBaseType(&number);
        if (base == RVTYPE_EMPTY || base == RVTYPE_STRING || base == RVTYPE_OBJECT ||
            Convert(engine_, "long", number, &whole) || whole.v.l < 1 || whole.v.l > 65535)
            return Stop(s);  // no number: the text form
        std::string text;
        if (RVEBaseType(&message) != RVTYPE_EMPTY) {
            RVsValue asText;
            if (Convert(engine_, "string", message, &asText) == 0)
                text = StringOf(engine_, asText.v.str) ? StringOf(engine_, asText.v.str)->text : "";
        }
        Fail((uint16_t)whole.v.l, text);
        return Stop(s);
    }

    // An error of the script's own: pending in the instance like a
    // library's, and its number in end_->raised.
    bool Fail(uint16_t number, const std::string& text = std::string())
    {
        engine_->errorPending = true;
        engine_->errorNumber = number;
        engine_->errorText = text.empty() ? ErrorText(number) : text;
        engine_->errorCount++;
        end_->raised = number;
        return false;
    }

    // The outcome of an operator: engine statuses of values that do not
    // take it go to end_->call, the language's errors are raised.
    bool Operated(uint16_t status)
    {
        if (!status)
            return true;
        if (status >= RVE_ERR_LOAD) {
            end_->call = status;
            return false;
        }
        return Fail(status);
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
        uint16_t status = 0;
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element = RVEEmpty();
            RVEArrayElement(engine_, &array, i, &element);
            variables_[s.target].value = element;
            if (!Turn(s, 0, &status))
                break;
        }
        return status;
    }

    // Reads a value: literals, variables and their member chains (a method's
    // result, or without arguments a property), operators over them. False
    // when a read failed (end_ says why).
    bool Read(const Expr& e, RVsValue* value)
    {
        switch (e.kind) {
        case Expr::UNARY: {
            RVsValue a;
            return Read(e.operands[0], &a) && Operated(Unary(engine_, e.text, a, value));
        }
        case Expr::BINARY: {
            RVsValue a, b;
            return Read(e.operands[0], &a) && Read(e.operands[1], &b) &&
                   Operated(Binary(engine_, e.text, a, b, value));
        }
        default:
            return Follow(e, e.steps.size(), value);
        }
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
            *value = e.whole ? RVELong((int32_t)e.number) : RVEDouble(e.number);
            return true;
        case Expr::BOOLEAN:
            *value = RVEBoolean(e.number != 0);
            return true;
        case Expr::NOTHING:
            value->type = RVTYPE_OBJECT;
            return true;
        default:
            break;
        }
        auto variable = variables_.find(e.text);
        if (variable == variables_.end()) {
            if (e.indexed)
                return Fail(ERR_TYPE_MISMATCH);  // not an array
            if (!steps)
                return true;  // a variable never set reads as empty
            end_->call = RVE_ERR_NOTOBJECT;
            return false;
        }
        if (!(e.indexed ? Element(variable->second, e.index, value) : Whole(variable->second, value)))
            return false;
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

    // A variable's value; a fixed array as an array of Variants, as a
    // library or ForAll takes it.
    bool Whole(const Variable& variable, RVsValue* value)
    {
        if (!variable.array) {
            *value = variable.value;
            return true;
        }
        return Check(RVEArrayValue(engine_, RVDECL_VARIANT, variable.elements.data(),
                                   (uint32_t)variable.elements.size(), value));
    }

    // The place of element (index) in a fixed array, or a run-time error.
    bool Place(const std::vector<Expr>& index, int32_t lower, int32_t upper, int32_t* at)
    {
        RVsValue i, whole;
        if (index.size() != 1)
            return Fail(ERR_SUBSCRIPT);
        if (!Read(index[0], &i) || !Operated(Convert(engine_, "long", i, &whole)))
            return false;
        if (whole.v.l < lower || whole.v.l > upper)
            return Fail(ERR_SUBSCRIPT);
        *at = whole.v.l - lower;
        return true;
    }

    // Element (index) of a fixed array, or of an array a library answered.
    bool Element(const Variable& variable, const std::vector<Expr>& index, RVsValue* value)
    {
        int32_t lower = 0, upper = (int32_t)variable.elements.size() - 1, at = 0;
        if (!variable.array && !RVEArrayBounds(engine_, &variable.value, &lower, &upper))
            return Fail(ERR_TYPE_MISMATCH);
        if (!Place(index, lower, upper, &at))
            return false;
        if (variable.array) {
            *value = variable.elements[at];
            return true;
        }
        return RVEArrayElement(engine_, &variable.value, lower + at, value) || Fail(ERR_SUBSCRIPT);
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

    // Sets a variable (or with an index, an element of a fixed array),
    // converted to its declared type.
    bool Assign(const std::string& name, const RVsValue& value, const std::vector<Expr>* index = nullptr)
    {
        Variable& variable = variables_[name];
        if (variable.array != (index != nullptr))
            return Fail(ERR_TYPE_MISMATCH);  // a whole array, or an element of a scalar
        RVsValue converted;
        int32_t at = 0;
        if (index && !Place(*index, 0, (int32_t)variable.elements.size() - 1, &at))
            return false;
        if (!Operated(Convert(engine_, variable.type, value, &converted)))
            return false;
        (index ? variable.elements[at] : variable.value) = converted;
        return true;
    }

    // Declares each name once per run: its type's initial value, or the
    // object As New makes.
    bool Declare(const Declared& d)
    {
        if (variables_.count(d.name) && !variables_[d.name].type.empty())
            return true;
        if (!IsBuiltInType(d.type) && !d.type.empty() && !FindClassByName(engine_, d.type)) {
            end_->call = RVE_ERR_NOCLASS;
            return false;
        }
        if (d.array) {
            RVsValue upper, whole;
            if (!Read(d.upper, &upper) || !Operated(Convert(engine_, "long", upper, &whole)))
                return false;
            if (whole.v.l < 0 || whole.v.l > kMaxArrayUpper)
                return Fail(ERR_SUBSCRIPT);
            Variable& array = variables_[d.name];
            array.type = d.type.empty() ? "variant" : d.type;
            array.array = true;
            array.elements.assign((size_t)whole.v.l + 1, Initial(engine_, d.type));
            return true;
        }
        Variable& variable = variables_[d.name];
        variable.type = d.type.empty() ? "variant" : d.type;
        variable.value = Initial(engine_, d.type);
        if (!d.makeNew)
            return true;
        std::vector<RVsValue> args;
        RVsValue made = RVEEmpty();
        if (!Arguments(d.args, &args) ||
            !Check(RVENew(engine_, d.type.c_str(), args.data(), (uint32_t)args.size(), &made)))
            return false;
        return Assign(d.name, made);
    }

    // A statement that makes host calls; false when one failed.
    bool Execute(const Statement& s)
    {
        if (s.kind == DIM) {
            for (const Declared& d : s.declared)
                if (!Declare(d))
                    return false;
            return true;
        }
        if (s.kind == SET_NEW) {
            std::vector<RVsValue> args;
            RVsValue made = RVEEmpty();
            if (!Arguments(s.args, &args) ||
                !Check(RVENew(engine_, s.value.text.c_str(), args.data(), (uint32_t)args.size(), &made)))
                return false;
            return Assign(s.target, made, s.indexed ? &s.index : nullptr);
        }
        if (s.kind == ASSIGN) {
            RVsValue value;
            return Read(s.value, &value) && Assign(s.target, value, s.indexed ? &s.index : nullptr);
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
    std::map<std::string, Variable> variables_;
    Kind exiting_ = NONE;
};

}  // namespace

}  // namespace script
}  // namespace rve

extern "C" uint16_t RVE_API RVERunScript(RVEngine* engine, const char* text, const char* procedure,
                                         RVEScriptEnd* end)
{
    using namespace rve::script;
    RVEScriptEnd ignored;
    if (!end)
        end = &ignored;
    *end = RVEScriptEnd{};
    if (!engine || !procedure)
        return RVIERR_BAD_API_ARG;
    std::vector<Procedure> procs;
    if (uint16_t status = Parse(text, procs, &end->line))
        return status;
    for (const Procedure& proc : procs)
        if (Lower(proc.name) == Lower(procedure))
            return Run(engine, end).Block(proc.body);
    return RVIERR_NOT_DEFINED;
}
