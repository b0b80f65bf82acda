// Formulas that other script components compile and evaluate through the
// library (message 256).
#include "evaluate.h"

#include <cstring>
#include <string>

#include "document.h"
#include "errors.h"
#include "session.h"

namespace objext {

namespace {

// Turns formula text into a compiled formula held in the caller's record, runs such a formula, or
// does both in one call, as the kind asks. AOEvaluate is the entry; Compile fills the record and
// Evaluate reads it, so the AOEvalRecord is the state they share. A failed compile leaves a null
// formula and ends the call before evaluation. Memory handles from the core are freed here, while
// the compiled block stays with the record.
enum : uint16_t { MSG_INVALID_FORMULA = 4044, MSG_CANNOT_EVALUATE = 4077, MSG_EVALUATE_NOT_DOCUMENT = 4233 };

// Compiles the text into a block of the caller's allocator.
CoreStatus Compile(RVsApiInstance* instance, const char* text, AOEvalRecord* record)
{
    MemHandle compiled = 0;
    uint16_t length = 0, error = 0;
    CoreStatus status = QSFFormulaCompile(nullptr, 0, text, (uint16_t)std::strlen(text), &compiled, &length, &error,
                                          nullptr, nullptr, nullptr, nullptr);
    // A compile can fail through the call's status or through the separate formula error, so both
    // are tested; with status 0 and error 5 the caller gets 5.
    if (status || error) {
        if (compiled)
            OSMemFree(compiled);
        ErrMgrRaise1(instance, MSG_INVALID_FORMULA, text);
        record->formula = nullptr;
        record->length = 0;
        return status ? status : error;
    }
    auto* allocator = static_cast<AOEvalAllocator*>(record->allocator);
    // The formula is copied into the caller's memory so that the core's handle can be freed here.
    // A record without an allocator ends like a failed allocation.
    void* block = allocator ? allocator->Allocate(0, length, 0) : nullptr;
    if (!block) {
        OSMemFree(compiled);
        ErrMgrRaise(instance, MSG_OUT_OF_MEMORY);
        record->formula = nullptr;
        record->length = 0;
        return CORE_ERR_NOMEMORY;
    }
    std::memcpy(block, OSLockObject(compiled), length);
    OSUnlockObject(compiled);
    OSMemFree(compiled);
    record->formula = block;
    record->length = length;
    // With the document cleared, an evaluation following in the same call runs against note 0.
    record->document = nullptr;
    record->compiled = 1;
    record->state = 0xA00;
    return 0;
}

// Evaluates the record's formula; the computation is ended whatever it came to.
CoreStatus Evaluate(RVsApiInstance* instance, AOEvalRecord* record)
{
    NoteHandle note = 0;
    if (record->document) {
        auto* document = static_cast<AOmbra*>(record->document);
        if (document->classNo != CLASS_DOCUMENT) {
            ErrMgrRaise(instance, MSG_EVALUATE_NOT_DOCUMENT);
            return MSG_EVALUATE_NOT_DOCUMENT;
        }
        auto* doc = static_cast<AONote*>(document);
        // A document with a note id but no open note is opened first; one without an id is used
        // with the handle it has.
        if (doc->noteId && !doc->note && doc->AONOpenNote(true))
            return MSG_EVALUATE_NOT_DOCUMENT;
        note = doc->note;
    }
    HCOMPUTE compute = 0;
    if (CoreStatus status = QSFComputeStart(0, record->formula, &compute))
        return status;
    MemHandle result = 0;
    uint16_t length = 0;
    CoreStatus status = QSFComputeEvaluate(compute, note, &result, &length, nullptr, nullptr);
    QSFComputeStop(compute);
    if (status) {
        MemHandle text = 0;
        uint16_t textLength = 0;
        std::string source;
        if (QSFFormulaDecompile(record->formula, FALSE, &text, &textLength) == 0) {
            source.assign(static_cast<const char*>(OSLockObject(text)), textLength);
            OSUnlockObject(text);
            OSMemFree(text);
        }
        ErrMgrRaise1(instance, MSG_CANNOT_EVALUATE, source.c_str());
        return status;
    }
    AOSession* session = SessionOf(instance);
    if (result && session && record->result) {
        const uint8_t* bytes = static_cast<const uint8_t*>(OSLockObject(result));
        uint16_t type = 0;
        // The value starts with a two-byte type word. A result too short to hold one leaves
        // record->result as it was.
        if (length >= 2) {
            std::memcpy(&type, bytes, 2);
            session->AOValueToVariant(type, bytes, length, record->result);
        }
        OSUnlockObject(result);
    }
    if (result)
        OSMemFree(result);
    return 0;
}

}  // namespace

CoreStatus AOEvaluate(RVsApiInstance* instance, uint16_t kind, const char* text, AOEvalRecord* record)
{
    if (!record)
        return 0;
    if (kind == AOEVAL_COMPILE || kind == AOEVAL_COMPILE_EVALUATE) {
        if (CoreStatus status = Compile(instance, text ? text : "", record))
            return status;
    }
    if ((kind == AOEVAL_EVALUATE || kind == AOEVAL_COMPILE_EVALUATE) && record->formula)
        return Evaluate(instance, record);
    return 0;
}

}  // namespace objext
