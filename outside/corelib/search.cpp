// Database searches with a selection formula: every note of the classes
// asked for is offered to the caller, flagged when the formula selects it.
#include "dbstore.h"
#include "formula.h"

#include <cstring>
#include <vector>

namespace {

struct Scan {
    std::vector<std::pair<NoteId, uint16_t>> notes;
};

CoreStatus CORE_API Collect(void* param, NoteId id, uint16_t noteClass)
{
    static_cast<Scan*>(param)->notes.emplace_back(id, noteClass);
    return 0;
}

}  // namespace

extern "C" {

CoreStatus CORE_API QSFSearch(DatabaseHandle db, MemHandle formula, const char*, uint16_t, uint16_t classMask,
                              const TIMEDATE* since, SEARCHPROC routine, void* context, TIMEDATE* until)
{
    if (!routine)
        return CORE_ERR_BADARG;
    std::vector<uint8_t> compiled;
    if (formula) {
        uint32_t size = 0;
        if (OSMemGetSize(formula, &size))
            return CORE_ERR_BADHANDLE;
        const uint8_t* p = (const uint8_t*)OSLockObject(formula);
        if (p)
            compiled.assign(p, p + size);
        OSUnlockObject(formula);
        if (!core::CompiledFormulaSize(compiled.data()) || core::CompiledFormulaSize(compiled.data()) > compiled.size())
            return CORE_ERR_FORMULA;
    }
    // No since time, a zero or a wildcard one asks for every note.
    const TIMEDATE* after = since && (since->word[0] || since->word[1]) && since->word[0] != TIMEDATE_ANY ? since : nullptr;
    TIMEDATE started;
    OSCurrentTIMEDATE(&started);
    Scan scan;
    if (CoreStatus status = QSFDbScanNotes(db, classMask ? classMask : (uint16_t)NOTE_CLASS_DOCUMENT, after, Collect, &scan))
        return status;
    for (const auto& entry : scan.notes) {
        NoteHandle note;
        if (QSFNoteOpen(db, entry.first, 0, &note))
            continue;  // deleted since the scan
        SEARCH_MATCH match = {};
        QSFNoteGetInfo(note, NOTE_INFO_OID, &match.unid);
        QSFNoteGetInfo(note, NOTE_INFO_MODIFIED, &match.modified);
        match.id = entry.first;
        match.noteClass = entry.second;
        bool selected = true;
        if (!compiled.empty()) {
            core::FormulaValue value;
            if (core::EvaluateFormula(compiled.data(), compiled.size(), note, value, &selected, nullptr))
                selected = false;  // a note the formula cannot judge is not selected
        }
        match.matchFlags = selected ? SEARCH_MATCH_FORMULA : 0;
        QSFNoteClose(note);
        if (CoreStatus answer = routine(context, &match, nullptr))
            return answer;
    }
    // Since a time, the notes deleted after it come too, flagged as deletions.
    if (after) {
        std::vector<SEARCH_MATCH> deletions;
        {
            core::DbLock lock(db);
            if (lock.status())
                return lock.status();
            uint16_t mask = classMask ? classMask : (uint16_t)NOTE_CLASS_DOCUMENT;
            for (const auto& entry : lock.image().deleted)
                if ((entry.second.noteClass & mask) && TimeDateCollate(&entry.second.deleted, after) > 0) {
                    SEARCH_MATCH match = {};
                    match.id = entry.first;
                    match.unid = entry.second.unid;
                    match.modified = entry.second.deleted;
                    match.noteClass = entry.second.noteClass;
                    match.seFlags = SE_DELETED;
                    deletions.push_back(match);
                }
        }
        for (const SEARCH_MATCH& match : deletions)
            if (CoreStatus answer = routine(context, &match, nullptr))
                return answer;
    }
    // Everything changed up to the database's last change has been seen.
    if (until && QSFDbModifiedTime(db, until, nullptr))
        *until = started;
    return 0;
}

}  // extern "C"
