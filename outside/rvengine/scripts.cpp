// The engine's run-time side: instances with a host callback, modules compiled
// from the small script language of rvrun.h, object code, runs and events.
#include "rvrun.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Op : uint8_t { OP_PRINT = 1, OP_MSGBOX, OP_BEEP, OP_ERROR, OP_STOP, OP_BIND, OP_CALL, OP_DIM };

// Calls nest at most this deep; deeper is the script's own runaway recursion.
const size_t kMaxCallDepth = 64;

struct Statement {
    uint8_t op;
    uint16_t line;
    std::string arg;
};

struct Procedure {
    std::string name;
    std::vector<Statement> body;
};

struct Module {
    std::string name;
    std::vector<Procedure> procs;
};

struct EventClass {
    std::string name, library, control;
    uint16_t ordinal = 0;
    std::vector<std::pair<uint32_t, std::string>> events;
};

// RVsApiInstance first, so an instance pointer is the protocol's instance.
struct Instance {
    RVsApiInstance api;
    RVICallbackFn callback;
    void *refcon;
    std::map<uint32_t, std::unique_ptr<Module>> modules;
    uint32_t nextModule = 1;
    std::map<std::string, uint16_t> libraries;
    std::vector<EventClass> classes;
    std::map<std::string, uint32_t> bindings; // event source -> module
    std::map<uint32_t, std::string> strings;
    uint32_t nextString = 1;
    int running = 0;
    bool errorRaised = false;
};

Instance *Of(RVsApiInstance *instance) { return reinterpret_cast<Instance *>(instance); }

bool SameText(const std::string &a, const char *b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b]))
        b++;
    while (e > b && isspace((unsigned char)s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

// Splits "Keyword rest" into the keyword and the trimmed rest.
void SplitWord(const std::string &line, std::string &word, std::string &rest)
{
    size_t i = 0;
    while (i < line.size() && !isspace((unsigned char)line[i]))
        i++;
    word = line.substr(0, i);
    rest = Trim(line.substr(i));
}

bool IsName(const std::string &s)
{
    if (s.empty() || !(isalpha((unsigned char)s[0]) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(isalnum((unsigned char)c) || c == '_'))
            return false;
    return true;
}

// "name = value" or a bare "name" (an empty value).
bool SplitAssignment(const std::string &text, std::string &name, std::string &value)
{
    size_t eq = text.find('=');
    name = Trim(text.substr(0, eq));
    value = eq == std::string::npos ? "" : Trim(text.substr(eq + 1));
    return IsName(name);
}

void AddBuiltins(Module &m)
{
    m.procs.push_back({"BINDEVENTS__", {}});
    m.procs.push_back({"BindEvents", {{OP_BIND, 0, ""}}});
}

uint16_t Parse(const char *text, uint32_t length, Module &m, uint16_t *errorLine)
{
    std::string source(text ? text : "", text ? length : 0);
    source = source.substr(0, strlen(source.c_str()));
    Procedure *current = nullptr;
    uint16_t lineNo = 0;
    size_t pos = 0;
    while (pos <= source.size()) {
        size_t end = source.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = source.size();
        std::string line = Trim(source.substr(pos, end - pos));
        lineNo++;
        pos = end + 1;
        if (end < source.size() && source[end] == '\r' && pos < source.size() && source[pos] == '\n')
            pos++;
        if (line.empty() || line[0] == '\'')
            continue;
        std::string word, rest;
        SplitWord(line, word, rest);
        bool ok = true;
        if (SameText(word, "Sub")) {
            ok = !current && !rest.empty();
            if (ok) {
                m.procs.push_back({rest, {}});
                current = &m.procs.back();
            }
        } else if (SameText(word, "End")) {
            ok = current && SameText(rest, "Sub");
            current = nullptr;
        } else if (!current) {
            ok = false;
        } else if (SameText(word, "Print")) {
            current->body.push_back({OP_PRINT, lineNo, rest});
        } else if (SameText(word, "MsgBox")) {
            current->body.push_back({OP_MSGBOX, lineNo, rest});
        } else if (SameText(word, "Beep") && rest.empty()) {
            current->body.push_back({OP_BEEP, lineNo, ""});
        } else if (SameText(word, "Error")) {
            current->body.push_back({OP_ERROR, lineNo, rest});
        } else if (SameText(word, "Stop") && rest.empty()) {
            current->body.push_back({OP_STOP, lineNo, ""});
        } else if (SameText(word, "Call")) {
            ok = IsName(rest);
            current->body.push_back({OP_CALL, lineNo, rest});
        } else if (SameText(word, "Dim")) {
            std::string name, value;
            ok = SplitAssignment(rest, name, value);
            current->body.push_back({OP_DIM, lineNo, name + "=" + value});
        } else {
            ok = false;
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
    AddBuiltins(m);
    return 0;
}

void Put8(std::string &o, uint8_t v) { o.push_back((char)v); }
void Put16(std::string &o, uint16_t v)
{
    o.push_back((char)(v & 0xFF));
    o.push_back((char)(v >> 8));
}

std::string Encode(const Module &m)
{
    std::string o = "RVOC";
    Put8(o, 1);
    uint16_t count = 0;
    for (const Procedure &p : m.procs)
        if (p.name != "BINDEVENTS__" && p.name != "BindEvents")
            count++;
    Put16(o, count);
    for (const Procedure &p : m.procs) {
        if (p.name == "BINDEVENTS__" || p.name == "BindEvents")
            continue;
        Put8(o, (uint8_t)std::min<size_t>(p.name.size(), 255));
        o.append(p.name, 0, std::min<size_t>(p.name.size(), 255));
        Put16(o, (uint16_t)p.body.size());
        for (const Statement &s : p.body) {
            Put8(o, s.op);
            Put16(o, s.line);
            Put16(o, (uint16_t)std::min<size_t>(s.arg.size(), 0xFFFF));
            o.append(s.arg, 0, std::min<size_t>(s.arg.size(), 0xFFFF));
        }
    }
    return o;
}

struct Reader {
    const uint8_t *p;
    uint32_t left;
    bool ok = true;
    uint32_t Take(uint32_t n)
    {
        if (n > left) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; i++)
            v |= (uint32_t)p[i] << (8 * i);
        p += n;
        left -= n;
        return v;
    }
    std::string Text(uint32_t n)
    {
        if (n > left) {
            ok = false;
            return "";
        }
        std::string s((const char *)p, n);
        p += n;
        left -= n;
        return s;
    }
};

uint16_t Decode(const uint8_t *code, uint32_t length, Module &m)
{
    if (!code || length < 7 || memcmp(code, "RVOC", 4) != 0)
        return RVIERR_INVALID_FILE;
    Reader r{code + 4, length - 4};
    if (r.Take(1) != 1)
        return RVIERR_FILE_REVISION;
    uint32_t count = r.Take(2);
    for (uint32_t i = 0; i < count && r.ok; i++) {
        Procedure p;
        p.name = r.Text(r.Take(1));
        uint32_t n = r.Take(2);
        for (uint32_t j = 0; j < n && r.ok; j++) {
            Statement s;
            s.op = (uint8_t)r.Take(1);
            s.line = (uint16_t)r.Take(2);
            s.arg = r.Text(r.Take(2));
            if (s.op < OP_PRINT || s.op > OP_DIM || s.op == OP_BIND)
                r.ok = false;
            p.body.push_back(s);
        }
        m.procs.push_back(p);
    }
    if (!r.ok || r.left != 0)
        return RVIERR_INVALID_FILE;
    AddBuiltins(m);
    return 0;
}

Module *FindModule(Instance *in, uint32_t module)
{
    auto it = in->modules.find(module);
    return it == in->modules.end() ? nullptr : it->second.get();
}

} // namespace

// A run: its call stack (the innermost procedure last, each with the index of
// its next statement), the variables its Dim statements made, in order, and
// the lines a debugger stops at.
struct RVIRunState {
    struct Frame {
        const Procedure *proc;
        size_t next;
    };
    RVIRunState(Instance *instance, uint32_t m, const Procedure *p) : in(instance), module(m)
    {
        frames.push_back({p, 0});
    }
    Instance *in;
    uint32_t module;
    std::vector<Frame> frames;
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<uint16_t> breakpoints;
    std::string bindSource;
};

namespace {

std::pair<std::string, std::string> *FindVariable(RVIRunState &run, const std::string &name)
{
    for (auto &v : run.variables)
        if (SameText(v.first, name.c_str()))
            return &v;
    return nullptr;
}

// Executes one statement; 0 to go on, else an engine error that ends the run.
uint16_t Execute(RVIRunState &run, const Statement &s)
{
    Instance *in = run.in;
    switch (s.op) {
    case OP_PRINT: {
        // A variable's name prints its value; anything else is literal text.
        auto *variable = FindVariable(run, s.arg);
        in->callback(in->refcon, RVICB_STATUS, (void *)(variable ? variable->second : s.arg).c_str());
        return 0;
    }
    case OP_CALL: {
        Module *m = FindModule(in, run.module);
        const Procedure *callee = nullptr;
        for (size_t i = 0; m && i < m->procs.size() && !callee; i++)
            if (SameText(m->procs[i].name, s.arg.c_str()))
                callee = &m->procs[i];
        if (!callee)
            return RVIERR_NOT_DEFINED;
        if (run.frames.size() >= kMaxCallDepth)
            return RVIERR_MEMORY;
        run.frames.push_back({callee, 0});
        return 0;
    }
    case OP_DIM: {
        size_t eq = s.arg.find('=');
        std::string name = s.arg.substr(0, eq), value = s.arg.substr(eq + 1);
        if (auto *variable = FindVariable(run, name))
            variable->second = value;
        else
            run.variables.push_back({name, value});
        return 0;
    }
    case OP_MSGBOX: {
        RVIMsgBoxRec box = {s.arg.c_str(), "", 0, 0};
        in->callback(in->refcon, RVICB_MSGBOX, &box);
        return 0;
    }
    case OP_BEEP:
        in->callback(in->refcon, RVICB_BEEP, nullptr);
        return 0;
    case OP_ERROR: {
        RVIErrorRec error = {run.module, s.line, s.arg.c_str()};
        in->errorRaised = false;
        in->callback(in->refcon, RVICB_ERROR, &error);
        return RVIERR_ABORT;
    }
    case OP_BIND:
        if (run.bindSource.empty())
            return RVIERR_BAD_ARG_COUNT;
        in->bindings[run.bindSource] = run.module;
        return 0;
    default: // OP_STOP: a pause point only for step-wise runs
        return 0;
    }
}

// Returns from finished procedures; the statement to run next, null at the end.
const Statement *NextStatement(RVIRunState &run)
{
    while (!run.frames.empty() && (!run.frames.back().proc || run.frames.back().next >= run.frames.back().proc->body.size()))
        run.frames.pop_back();
    return run.frames.empty() ? nullptr : &run.frames.back().proc->body[run.frames.back().next];
}

// Whether a step-wise run that began `depth` calls deep stops before `s`.
bool StopsBefore(const RVIRunState &run, const Statement &s, uint16_t how, size_t depth)
{
    if (how == RVIRUN_TO_END)
        return false;
    if (s.op == OP_STOP)
        return true;
    for (uint16_t line : run.breakpoints)
        if (line == s.line)
            return true;
    switch (how) {
    case RVIRUN_ONE:
        return run.frames.size() <= depth;
    case RVIRUN_INTO:
        return true;
    case RVIRUN_EXIT:
        return run.frames.size() < depth;
    default:
        return false;
    }
}

uint16_t Continue(RVIRunState &run, uint16_t how, uint16_t *line)
{
    run.in->running++;
    uint16_t result = 0;
    bool first = true;
    size_t depth = run.frames.size();
    while (const Statement *s = NextStatement(run)) {
        if (!first && StopsBefore(run, *s, how, depth))
            break;
        first = false;
        run.frames.back().next++;
        result = Execute(run, *s);
        if (result) {
            run.frames.clear();
            break;
        }
    }
    run.in->running--;
    if (result)
        return result;
    if (const Statement *s = NextStatement(run)) {
        if (line)
            *line = s->line;
        return 1;
    }
    return 0;
}

const Procedure *HandlerOf(Instance *in, Module *m, uint32_t eventId, const char *procedure)
{
    char name[64];
    if (!m)
        return nullptr;
    if (eventId == 0)
        snprintf(name, sizeof name, "%s", procedure ? procedure : "");
    else if (!RVIEventName(&in->api, eventId, name, sizeof name))
        return nullptr;
    for (const Procedure &p : m->procs)
        if (SameText(p.name, name))
            return &p;
    return nullptr;
}

} // namespace

extern "C" {

RVsApiInstance *RVI_API RVIOpen(RVICallbackFn callback, void *refcon)
{
    if (!callback)
        return nullptr;
    Instance *in = new (std::nothrow) Instance();
    if (!in)
        return nullptr;
    in->callback = callback;
    in->refcon = refcon;
    return &in->api;
}

void RVI_API RVIClose(RVsApiInstance *instance) { delete Of(instance); }

void *RVI_API RVIRefConGet(RVsApiInstance *instance) { return instance ? Of(instance)->refcon : nullptr; }

void RVI_API RVIRefConSet(RVsApiInstance *instance, void *refcon)
{
    if (instance)
        Of(instance)->refcon = refcon;
}

uint16_t RVI_API RVIClassLibraryRegister(RVsApiInstance *instance, const char *name, uint16_t id)
{
    if (!instance || !name || !*name)
        return RVIERR_BAD_API_ARG;
    Instance *in = Of(instance);
    if (in->libraries.count(name))
        return RVIERR_EXISTS;
    in->libraries[name] = id;
    return 0;
}

BOOL RVI_API RVIClassLibraryFind(RVsApiInstance *instance, const char *name, uint16_t *id)
{
    if (!instance || !name)
        return FALSE;
    auto it = Of(instance)->libraries.find(name);
    if (it == Of(instance)->libraries.end())
        return FALSE;
    if (id)
        *id = it->second;
    return TRUE;
}

uint16_t RVI_API RVIClassRegister(RVsApiInstance *instance, uint16_t nameType, const char *library,
                                  const char *control, uint16_t ordinal, const tag_RVIClassRegDesc *desc,
                                  const GUID *const *classIds)
{
    if (!instance || !desc || !desc->className || !library || !control || desc->version < 2)
        return RVIERR_BAD_API_ARG;
    if (nameType == RVREGNAME_WITH_ORDINAL && ordinal == 0)
        return RVIERR_BAD_API_ARG;
    Instance *in = Of(instance);
    for (const EventClass &c : in->classes)
        if (SameText(c.name, desc->className))
            return RVIERR_EXISTS;
    EventClass c;
    c.name = desc->className;
    c.library = library;
    c.control = control;
    c.ordinal = ordinal;
    for (uint16_t i = 0; i < desc->eventCount; i++) {
        if (!desc->events || !desc->events[i].name)
            return RVIERR_BAD_API_ARG;
        c.events.push_back({desc->events[i].eventId, desc->events[i].name});
    }
    in->classes.push_back(c);
    return 0;
}

uint32_t RVI_API RVIClassCount(RVsApiInstance *instance) { return instance ? (uint32_t)Of(instance)->classes.size() : 0; }

static void CopyText(const std::string &s, char *out, uint32_t size)
{
    if (!out || !size)
        return;
    size_t n = std::min<size_t>(s.size(), size - 1);
    memcpy(out, s.data(), n);
    out[n] = 0;
}

BOOL RVI_API RVIClassInfo(RVsApiInstance *instance, uint32_t index, char *name, char *library, char *control,
                          uint16_t *ordinal, uint16_t *eventCount)
{
    if (!instance || index >= Of(instance)->classes.size())
        return FALSE;
    const EventClass &c = Of(instance)->classes[index];
    CopyText(c.name, name, 64);
    CopyText(c.library, library, 64);
    CopyText(c.control, control, 64);
    if (ordinal)
        *ordinal = c.ordinal;
    if (eventCount)
        *eventCount = (uint16_t)c.events.size();
    return TRUE;
}

BOOL RVI_API RVIEventName(RVsApiInstance *instance, uint32_t eventId, char *name, uint32_t size)
{
    if (!instance)
        return FALSE;
    for (const EventClass &c : Of(instance)->classes)
        for (const auto &e : c.events)
            if (e.first == eventId) {
                CopyText(e.second, name, size);
                return TRUE;
            }
    return FALSE;
}

uint16_t RVI_API RVICompile(const char *text, uint32_t length, uint8_t *out, uint32_t outSize,
                            uint32_t *codeLength, uint16_t *errorLine)
{
    Module m;
    uint16_t result = Parse(text, length, m, errorLine);
    if (result)
        return result;
    std::string code = Encode(m);
    if (codeLength)
        *codeLength = (uint32_t)code.size();
    if (!out)
        return 0;
    if (outSize < code.size())
        return RVIERR_MEMORY;
    memcpy(out, code.data(), code.size());
    return 0;
}

uint16_t RVI_API RVIModuleCreate(RVsApiInstance *instance, const char *name, uint32_t *module)
{
    if (!instance || !module)
        return RVIERR_BAD_API_ARG;
    Instance *in = Of(instance);
    auto m = std::make_unique<Module>();
    m->name = name ? name : "";
    *module = in->nextModule++;
    in->modules[*module] = std::move(m);
    return 0;
}

void RVI_API RVIModuleDestroy(RVsApiInstance *instance, uint32_t module)
{
    if (!instance)
        return;
    Instance *in = Of(instance);
    in->modules.erase(module);
    for (auto it = in->bindings.begin(); it != in->bindings.end();)
        it = it->second == module ? in->bindings.erase(it) : std::next(it);
}

uint32_t RVI_API RVIModuleCount(RVsApiInstance *instance) { return instance ? (uint32_t)Of(instance)->modules.size() : 0; }

uint16_t RVI_API RVIModuleCompile(RVsApiInstance *instance, uint32_t module, const char *text, uint32_t length)
{
    Module *m = instance ? FindModule(Of(instance), module) : nullptr;
    if (!m)
        return RVIERR_BAD_API_ARG;
    Module compiled;
    uint16_t line = 0;
    uint16_t result = Parse(text, length, compiled, &line);
    if (result)
        return result;
    m->procs = std::move(compiled.procs);
    return 0;
}

uint16_t RVI_API RVIModuleLoadCode(RVsApiInstance *instance, uint32_t module, const uint8_t *code, uint32_t length)
{
    Module *m = instance ? FindModule(Of(instance), module) : nullptr;
    if (!m)
        return RVIERR_BAD_API_ARG;
    Module loaded;
    uint16_t result = Decode(code, length, loaded);
    if (result)
        return result;
    m->procs = std::move(loaded.procs);
    return 0;
}

uint16_t RVI_API RVIModuleProcFind(RVsApiInstance *instance, uint32_t module, const char *name, uint16_t *procedure,
                                   uint16_t kind)
{
    Module *m = instance ? FindModule(Of(instance), module) : nullptr;
    if (!m || !name || !procedure)
        return RVIERR_BAD_API_ARG;
    for (size_t i = 0; i < m->procs.size(); i++)
        if (SameText(m->procs[i].name, name)) {
            *procedure = (uint16_t)(i + 1);
            return 0;
        }
    return RVIERR_BAD_API_ARG;
}

uint16_t RVI_API RVIRun(RVsApiInstance *instance, uint32_t module, uint16_t procedure, uint16_t argCount,
                        const RVsValue *args, uint16_t flag)
{
    Instance *in = instance ? Of(instance) : nullptr;
    Module *m = in ? FindModule(in, module) : nullptr;
    if (!m || procedure > m->procs.size())
        return RVIERR_BAD_API_ARG;
    if (procedure == 0)
        return 0;
    RVIRunState run(in, module, &m->procs[procedure - 1]);
    if (argCount) {
        if (!args || (args[0].type & RVTYPE_BASE_MASK) != RVTYPE_STRING)
            return RVIERR_BAD_ARG_COUNT;
        const char *text = RVIStringText(instance, (uint32_t)(uintptr_t)args[0].v.p);
        run.bindSource = text ? text : "";
    }
    return Continue(run, RVIRUN_TO_END, nullptr);
}

uint16_t RVI_API RVIResume(RVsApiInstance *instance) { return 0; }

uint16_t RVI_API RVIRaiseError(RVsApiInstance *instance, uint32_t zero1, uint32_t zero2, const char *text,
                               uint16_t kind)
{
    if (!instance || Of(instance)->running == 0)
        return 1;
    Of(instance)->errorRaised = true;
    return 0;
}

uint32_t RVI_API RVIBoundModule(RVsApiInstance *instance, const char *source)
{
    if (!instance || !source)
        return 0;
    auto it = Of(instance)->bindings.find(source);
    return it == Of(instance)->bindings.end() ? 0 : it->second;
}

uint16_t RVI_API RVIRaiseEvent(RVsApiInstance *instance, const char *source, uint32_t eventId)
{
    RVIRunState *run = nullptr;
    uint16_t result = RVIRunBegin(instance, RVIBoundModule(instance, source), eventId, nullptr, &run);
    if (result || !run)
        return result;
    result = RVIRunContinue(run, RVIRUN_TO_END, nullptr);
    RVIRunEnd(run);
    return result;
}

uint16_t RVI_API RVIRunBegin(RVsApiInstance *instance, uint32_t module, uint32_t eventId, const char *procedure,
                             RVIRunState **run)
{
    if (!run)
        return RVIERR_BAD_API_ARG;
    *run = nullptr;
    Instance *in = instance ? Of(instance) : nullptr;
    Module *m = in ? FindModule(in, module) : nullptr;
    const Procedure *proc = HandlerOf(in, m, eventId, procedure);
    if (!proc)
        return 0;
    *run = new (std::nothrow) RVIRunState(in, module, proc);
    return *run ? 0 : RVIERR_MEMORY;
}

uint16_t RVI_API RVIRunContinue(RVIRunState *run, uint16_t how, uint16_t *line)
{
    if (!run)
        return RVIERR_BAD_API_ARG;
    return Continue(*run, how, line);
}

void RVI_API RVIRunEnd(RVIRunState *run) { delete run; }

uint16_t RVI_API RVIRunSetBreakpoints(RVIRunState *run, const uint16_t *lines, uint16_t count)
{
    if (!run || (count && !lines))
        return RVIERR_BAD_API_ARG;
    run->breakpoints.assign(lines, lines + count);
    return 0;
}

uint16_t RVI_API RVIRunDepth(RVIRunState *run)
{
    if (!run)
        return 0;
    NextStatement(*run);
    return (uint16_t)run->frames.size();
}

BOOL RVI_API RVIRunFrame(RVIRunState *run, uint16_t depth, char *procedure, uint32_t size, uint16_t *line)
{
    if (!run || depth >= RVIRunDepth(run))
        return FALSE;
    const RVIRunState::Frame &frame = run->frames[run->frames.size() - 1 - depth];
    CopyText(frame.proc->name, procedure, size);
    // The innermost procedure is at its next statement, its callers at their calls.
    size_t at = depth == 0 ? frame.next : frame.next - 1;
    if (line)
        *line = frame.proc->body[at].line;
    return TRUE;
}

BOOL RVI_API RVIRunVariable(RVIRunState *run, uint16_t index, char *name, uint32_t nameSize, char *value,
                            uint32_t valueSize)
{
    if (!run || index >= run->variables.size())
        return FALSE;
    CopyText(run->variables[index].first, name, nameSize);
    CopyText(run->variables[index].second, value, valueSize);
    return TRUE;
}

uint16_t RVI_API RVIRunSetVariable(RVIRunState *run, const char *name, const char *value)
{
    auto *variable = run && name ? FindVariable(*run, name) : nullptr;
    if (!variable)
        return RVIERR_BAD_API_ARG;
    variable->second = value ? value : "";
    return 0;
}

BOOL RVI_API RVIModuleProcName(RVsApiInstance *instance, uint32_t module, uint16_t procedure, char *name,
                               uint32_t size)
{
    Module *m = instance ? FindModule(Of(instance), module) : nullptr;
    if (!m || procedure == 0 || procedure > m->procs.size())
        return FALSE;
    CopyText(m->procs[procedure - 1].name, name, size);
    return TRUE;
}

uint32_t RVI_API RVIStringCreate(RVsApiInstance *instance, const char *text, uint16_t length, uint16_t kind)
{
    if (!instance)
        return 0;
    Instance *in = Of(instance);
    std::string s = text ? (length == 0xFFFF ? std::string(text) : std::string(text, strnlen(text, length))) : "";
    uint32_t id = in->nextString++;
    in->strings[id] = s;
    return id;
}

const char *RVI_API RVIStringText(RVsApiInstance *instance, uint32_t string)
{
    if (!instance)
        return nullptr;
    auto it = Of(instance)->strings.find(string);
    return it == Of(instance)->strings.end() ? nullptr : it->second.c_str();
}

void RVI_API RVIStringDeref(RVsApiInstance *instance, uint32_t string)
{
    if (instance)
        Of(instance)->strings.erase(string);
}

uint32_t RVI_API RVIStringCount(RVsApiInstance *instance) { return instance ? (uint32_t)Of(instance)->strings.size() : 0; }

} // extern "C"
