// The IDE engine stand-in: open with its library file, load and compile
// objects through the host's streams, raise events, pause and resume runs.
#define RVPANES_BUILD
#include "instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Counts open instances, since they share one hook: the first open installs it and the last close
// removes it.
int openInstances;
}

namespace {

// Requests to the host pass through here. The command number selects the request and decides what
// data and result point to.
uint32_t Call(RVEsInstance *in, uint16_t command, void *data, void *result)
{
    return in->callback(in, 0, command, data, result);
}

// Reads the object's source through the host's stream; false when it has none.
bool ReadSource(RVEsInstance *in, void *object, std::string &text)
{
    RVEStreamOpen open = {1, 0, object};
    void *stream = nullptr;
    Call(in, 11, &open, &stream);
    // The host reports success by filling in the stream; it stays null when the object cannot be
    // opened.
    if (!stream)
        return false;
    uint32_t size = 0;
    Call(in, 12, stream, &size);
    text.assign(size, '\0');
    uint32_t done = 0;
    while (done < size) {
        // The host may deliver in parts. With a size of 100 and 60 bytes delivered, the next
        // request asks for 40 at offset 60. An error or an empty delivery ends the loop, which
        // would otherwise never finish.
        RVEStreamIO io = {size - done, 0, &text[done]};
        if (Call(in, 13, stream, &io) || io.got == 0)
            break;
        done += io.got;
    }
    // After a broken read only the bytes that arrived are kept, and the stream is still closed.
    text.resize(done);
    Call(in, 15, stream, nullptr);
    return true;
}

// The result is that of the write, taken before the stream is closed; the answer to the close is
// not looked at.
uint32_t WriteCode(RVEsInstance *in, void *object, const std::vector<uint8_t> &code)
{
    RVEStreamOpen open = {0, 1, object};
    void *stream = nullptr;
    Call(in, 11, &open, &stream);
    if (!stream)
        return RVIERR_OPEN;
    RVEStreamIO io = {0, (uint32_t)code.size(), (void *)code.data()};
    uint32_t result = Call(in, 14, stream, &io);
    Call(in, 15, stream, nullptr);
    return result;
}

// Does nothing for a document that is not paused. The run is ended while the entry still holds its
// pointer, and removing the entry is what lets Start begin another run for the document.
void EndRun(RVEsInstance *in, uint32_t document)
{
    auto it = in->paused.find(document);
    if (it != in->paused.end()) {
        RVIRunEnd(it->second.run);
        in->paused.erase(it);
    }
}

// Shared by the continue and step calls and by Start. The run either stops again and keeps its
// entry, or is over and is removed; its result then goes to the caller.
uint32_t Resume(RVEsInstance *in, uint32_t document, uint16_t how)
{
    auto it = in->paused.find(document);
    if (it == in->paused.end())
        return RVE_NOTHING_TO_DO;
    uint16_t line = 0;
    // Read afresh at each resume, so breakpoints the user changed during the pause take effect
    // now.
    std::vector<uint16_t> lines = SetBreakpoints(in, document);
    RVIRunSetBreakpoints(it->second.run, lines.data(), (uint16_t)lines.size());
    uint16_t result = RVIRunContinue(it->second.run, how, &line);
    // Result 1 means the run stopped again. The panels are refilled from the run itself, so the
    // line returned here is not needed.
    if (result == 1) {
        ShowPause(in, document);
        return RVE_PAUSED;
    }
    EndRun(in, document);
    return result;
}


// Reads, compiles and (unless only compiling) loads the object's script.
uint32_t Load(RVEsInstance *in, uint32_t document, void *object, uint32_t mode)
{
    // An object without a script, or with an empty one, is nothing to do and leaves the maps as
    // they were.
    std::string source;
    if (!ReadSource(in, object, source) || source.empty())
        return RVE_NOTHING_TO_DO;
    if (mode != RVE_LOAD_COMPILE)
        in->sources[std::make_pair(document, object)] = source;
    uint32_t length = 0;
    uint16_t errorLine = 0;
    // The first pass has no buffer and only finds the length and the line of an error; the second
    // one below fills a buffer of exactly that length.
    uint16_t result = RVICompile(source.data(), (uint32_t)source.size(), nullptr, 0, &length, &errorLine);
    if (result) {
        char text[96];
        // The host is given the message through command 16, and the caller still gets the
        // compiler's error number.
        snprintf(text, sizeof text, "Syntax error in line %u", errorLine);
        uint32_t shown = 0;
        Call(in, 16, text, &shown);
        return result;
    }
    std::vector<uint8_t> code(length);
    RVICompile(source.data(), (uint32_t)source.size(), code.data(), length, &length, nullptr);
    // Compiling only hands the code to the host's stream and stops here, so no module is created
    // and no handler can run from it.
    if (mode == RVE_LOAD_COMPILE)
        return WriteCode(in, object, code);
    auto key = std::make_pair(document, object);
    // An object loaded again keeps its module and only the code in it is replaced. If creating a
    // module fails, no entry is added, so a later event tries the load again.
    auto it = in->modules.find(key);
    if (it == in->modules.end()) {
        uint32_t module = 0;
        result = RVIModuleCreate(in->runtime, "", &module);
        if (result)
            return result;
        it = in->modules.emplace(key, module).first;
    }
    return RVIModuleLoadCode(in->runtime, it->second, code.data(), length);
}

// Starts a handler (or a named procedure); debug mode pauses before its first line.
uint32_t Start(RVEsInstance *in, uint32_t document, void *object, uint32_t eventId, const char *procedure,
               uint32_t mode)
{
    if (in->paused.count(document))
        return RVIERR_EXISTS; // one paused run per document
    auto it = in->modules.find(std::make_pair(document, object));
    if (it == in->modules.end())
        return RVE_NO_HANDLER;
    RVIRunState *run = nullptr;
    // Success with a null run means the procedure is not there. For an event that is reported as
    // no handler; for a named procedure (event 0) it is no error, so a script may do without
    // "Initialize".
    uint16_t result = RVIRunBegin(in->runtime, it->second, eventId, procedure, &run);
    if (result)
        return result;
    if (!run)
        return eventId ? (uint32_t)RVE_NO_HANDLER : 0;
    // Creates the entry with a null manager. It must exist before ShowPause or Resume is called,
    // since both find the run through it, even for a run that never pauses.
    PausedRun &paused = in->paused[document];
    paused.run = run;
    paused.object = object;
    if (mode == RVE_LOAD_DEBUG) {
        ShowPause(in, document);
        return RVE_PAUSED_AT_ENTRY;
    }
    return Resume(in, document, RVIRUN_TO_STOP);
}

} // namespace

extern "C" {

// The library file decides the answer: "open=" gives the number to return and "resume=" a list for
// RVEResume. The instance pointer is cleared first, so a call that fails later leaves null there.
RVE_IMPORT uint32_t RVE_CALL RVEOpen(const char *path, uint32_t, RVEsIntMgrSess *session,
                                                RVsApiInstance *runtime, RVECallback callback, uint32_t, uint32_t,
                                                const char *product, RVEsInstance **instance)
{
    if (!instance)
        return RVIERR_BAD_API_ARG;
    *instance = nullptr;
    if (!path || !callback || !runtime)
        return RVIERR_BAD_API_ARG;
    FILE *f = fopen(path, "rb");
    if (!f)
        return RVIERR_OPEN;
    uint32_t answer = 0;
    std::vector<uint32_t> resumes;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "open=", 5) == 0) {
            answer = (uint32_t)strtoul(line + 5, nullptr, 10);
        } else if (strncmp(line, "resume=", 7) == 0) {
            // Reads numbers separated by commas. "resume=3,5" stores 3, steps over the comma,
            // stores 5 and stops at the line's end. A number followed by anything but a comma ends
            // the list; a further "resume=" line adds to it.
            for (char *p = line + 7; *p && *p != '\r' && *p != '\n';) {
                char *end;
                resumes.push_back((uint32_t)strtoul(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p != ',')
                    break;
            }
        }
    }
    fclose(f);
    // Answers 0, 1 and 2 go on to create an instance, others are returned without one. Callers
    // therefore can't take a nonzero answer alone as failure.
    if (answer != 0 && answer != 1 && answer != 2)
        return answer;
    // The runtime and the session are borrowed and are not freed on close; the product name is
    // copied.
    RVEsInstance *in = new RVEsInstance();
    in->runtime = runtime;
    in->session = session;
    in->callback = callback;
    in->product = product ? product : "";
    in->resumes = resumes;
    *instance = in;
    if (openInstances++ == 0)
        ListenToPanels(true);
    return answer;
}

RVE_IMPORT uint32_t RVE_CALL RVEResume(RVEsInstance *in)
{
    // Hands out the numbers from the library file one per call, in order, and 0 once they are used
    // up.
    if (!in || in->nextResume >= in->resumes.size())
        return 0;
    return in->resumes[in->nextResume++];
}

RVE_IMPORT void RVE_CALL RVEClose(RVEsInstance *in)
{
    if (!in)
        return;
    // Runs are ended before the modules they were begun on are destroyed. The map entries
    // themselves go with the instance.
    for (auto &p : in->paused)
        RVIRunEnd(p.second.run);
    for (auto &m : in->modules)
        RVIModuleDestroy(in->runtime, m.second);
    delete in;
    if (--openInstances == 0)
        ListenToPanels(false);
}

RVE_IMPORT void RVE_CALL RVERefConSet(RVEsInstance *in, void *refcon)
{
    if (in)
        in->refcon = refcon;
}

RVE_IMPORT void *RVE_CALL RVERefConGet(RVEsInstance *in) { return in ? in->refcon : nullptr; }

RVE_IMPORT uint32_t RVE_CALL RVEObjectLoad(RVEsInstance *in, uint32_t document, void *object, uint32_t mode)
{
    if (!in || !object)
        return RVIERR_BAD_API_ARG;
    uint32_t result = Load(in, document, object, mode);
    // Only a successful debug load goes on to start a procedure; other modes return the result of
    // the load, 0 included.
    if (result || mode != RVE_LOAD_DEBUG)
        return result;
    // In debug mode a script's "Initialize" starts at once, paused before its first line.
    return Start(in, document, object, 0, "Initialize", mode);
}

RVE_IMPORT uint32_t RVE_CALL RVEObjectRaiseEvent(RVEsInstance *in, uint32_t document, void *object, void *,
                                                 uint32_t eventId, uint32_t, uint32_t, uint32_t mode)
{
    if (!in || !object)
        return RVIERR_BAD_API_ARG;
    if (!in->modules.count(std::make_pair(document, object))) {
        // An object of the document's queue that the engine has not loaded yet.
        uint32_t result = Load(in, document, object, RVE_LOAD_RUN);
        // An object without a script has no handler for the event, so that case is reported as
        // such and not as a failed load.
        if (result)
            return result == RVE_NOTHING_TO_DO ? (uint32_t)RVE_NO_HANDLER : result;
    }
    return Start(in, document, object, eventId, nullptr, mode);
}

namespace {
// Ends the document's run and drops its objects.
void DropObjects(RVEsInstance *in, uint32_t document)
{
    // The paused run may belong to one of the modules destroyed below, so it has to end first.
    EndRun(in, document);
    for (auto it = in->modules.begin(); it != in->modules.end();) {
        if (it->first.first == document) {
            RVIModuleDestroy(in->runtime, it->second);
            // The source is erased while the iterator still holds its key; erasing the module then
            // yields the next iterator, which keeps the loop valid.
            in->sources.erase(it->first);
            it = in->modules.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace

RVE_IMPORT uint32_t RVE_CALL RVEObjectUnloadAll(RVEsInstance *in, uint32_t document)
{
    if (!in)
        return RVIERR_BAD_API_ARG;
    // Counted even when the document has nothing loaded. This count is the only difference from
    // RVEObjectDeleteAll.
    in->unloads[document]++;
    DropObjects(in, document);
    return 0;
}

RVE_IMPORT uint32_t RVE_CALL RVEObjectDeleteAll(RVEsInstance *in, uint32_t document)
{
    if (!in)
        return RVIERR_BAD_API_ARG;
    DropObjects(in, document);
    return 0;
}

RVE_IMPORT uint32_t RVE_CALL RVEUnloadCount(RVEsInstance *in, uint32_t document)
{
    // Looks before it reads, because indexing the map would add an entry for a document never
    // unloaded.
    return in && in->unloads.count(document) ? in->unloads[document] : 0;
}

RVE_IMPORT uint32_t RVE_CALL RVEDebugContinue(RVEsInstance *in, uint32_t document)
{
    return in ? Resume(in, document, RVIRUN_TO_STOP) : (uint32_t)RVIERR_BAD_API_ARG;
}

RVE_IMPORT uint32_t RVE_CALL RVEDebugStepOver(RVEsInstance *in, uint32_t document)
{
    return in ? Resume(in, document, RVIRUN_ONE) : (uint32_t)RVIERR_BAD_API_ARG;
}

RVE_IMPORT uint32_t RVE_CALL RVEDebugStepInto(RVEsInstance *in, uint32_t document)
{
    return in ? Resume(in, document, RVIRUN_INTO) : (uint32_t)RVIERR_BAD_API_ARG;
}

RVE_IMPORT uint32_t RVE_CALL RVEDebugStepExit(RVEsInstance *in, uint32_t document)
{
    return in ? Resume(in, document, RVIRUN_EXIT) : (uint32_t)RVIERR_BAD_API_ARG;
}

RVE_IMPORT uint32_t RVE_CALL RVEDebugStop(RVEsInstance *in, uint32_t document)
{
    if (!in)
        return RVIERR_BAD_API_ARG;
    // Only the run ends: the modules and sources stay, so the next event can start a new run
    // without loading again. Stopping a document that is not paused also returns 0.
    EndRun(in, document);
    return 0;
}

// The pointer is into the instance's own string and is valid until RVEClose.
RVE_IMPORT const char *RVE_CALL RVEProductName(RVEsInstance *in) { return in ? in->product.c_str() : ""; }

RVE_IMPORT RVEsIntMgrSess *RVE_CALL RVESessionOf(RVEsInstance *in) { return in ? in->session : nullptr; }

RVE_IMPORT uint32_t RVE_CALL RVELoadedCount(RVEsInstance *in, uint32_t document)
{
    uint32_t n = 0;
    if (in)
        for (auto &m : in->modules)
            n += m.first.first == document;
    // The comparison above adds 1 for a module of this document and 0 for another's.
    return n;
}

} // extern "C"
