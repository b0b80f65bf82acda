// Page contents: the dialog or page record, item records and behaviour records of
// one page, read in order and handed to the page's sink.
#include <cstddef>
#include <cstring>
#include <new>

#include "facet.h"
#include "pcode.h"

namespace {
// Turns a compiled page description into dialog, item, behaviour and action records and hands them
// to a sink one at a time. ReadControlPCODE walks the records and passes a cursor over each body
// to the reader for its code; behaviours go down through ReadAction to ReadExecute and ReadTarget,
// which call each other for nested steps. Fields are read in stream order even when unused, and
// the cursor's truncated flag is checked afterwards. Strings are released once the sink has
// returned, so a sink must not count on them later.
enum { TEXT_LIMIT = 65535, LABEL_LIMIT = 256 };
enum { DLG_POSITION = 0x1, DLG_SIZE = 0x2, DLG_HELP = 0x8 };
enum {
    ITEM_LIST = 0x1,
    ITEM_BITMAP = 0x2,
    ITEM_ROWSCOLS = 0x4,
    ITEM_POPUP = 0x8,
    ITEM_VALUETYPE = 0x20,
    ITEM_FACE = 0x40,
    ITEM_SPINNER = 0x80,
    ITEM_PRESET = 0x100,
};
enum { CONTENT_KIND = 0x1, CONTENT_SPARE = 0x2, CONTENT_PROPERTY = 0x4, CONTENT_TEXT = 0x8 };
enum { KIND_RADIO = 41 };
enum { LIST_LABEL = 0x1, LIST_VALUE = 0x2, LIST_BITMAP = 0x4 };
enum { ARG_SUBID = 1, ARG_TEXT = 2, ARG_SUBID2 = 3 };
// A target step may hold a whole execute with its own target; real descriptions
// nest once or twice, and the nesting is bounded so a crafted one cannot exhaust
// the stack.
enum { MAX_NESTING = 8 };

void ReleaseInt(WCHAR* s) {
    if (s) fc->StrMgr()->ReleaseIntBuf(s);
}

bool ReadTarget(PCCursor* c, PCTargetBlock* t, int depth);

// The count is one byte, so values and kinds must have room for 255 entries. The depth goes on to
// ReadTarget unchanged; it grows only where a target step opens another execute.
bool ReadExecute(PCCursor* c, PCExecuteRecord* e, int depth) {
    e->command = (long)c->U32();
    int n = c->U8();
    e->paramCount = n;
    for (int i = 0; i < n; i++) {
        c->U8();
        e->values[i] = (long)c->U32();
        e->kinds[i] = c->U8();
    }
    e->hasTarget = c->U8() != 0;
    if (e->hasTarget && !ReadTarget(c, &e->target, depth)) return false;
    return !c->truncated;
}

// Depth starts at 0 in ReadAction and 8 still passes, so nine target blocks can sit inside each
// other; a tenth makes the whole action fail.
bool ReadTarget(PCCursor* c, PCTargetBlock* t, int depth) {
    if (depth > MAX_NESTING) return false;
    t->controlId = (long)c->U32();
    int n = c->U8();
    t->stepCount = 0;
    for (int i = 0; i < n && !c->truncated; i++) {
        PCTargetStep& s = t->steps[t->stepCount++];
        s.code = (signed char)c->U8();
        s.propertyId = 0;
        switch (s.code) {
        case -3:
        case -2:
        case -1:
            break;
        case 70: {
            // The nested execute is parsed only to move the cursor past it; the step keeps just
            // its code. It lives on the heap because each level would otherwise put a large record
            // on the stack.
            PCExecuteRecord* nested = new (std::nothrow) PCExecuteRecord;
            bool ok = nested && ReadExecute(c, nested, depth + 1);
            delete nested;
            if (!ok) return false;
            break;
        }
        case 78:
            s.propertyId = c->U16();
            break;
        default:
            return false;  // the rest of the block cannot be found
        }
    }
    return !c->truncated;
}

// Reads the fields of one action record body; false when they are malformed.
bool ReadAction(PCCursor* c, PCActionRecord* a) {
    // The execute and target blocks are large and filled only for their codes.
    a->controlId = 0;
    a->flag = 0;
    a->valueType = 0;
    a->value = 0;
    a->text = nullptr;
    // ReadBehavior uses one record for all its actions, so the counts and the target mark are
    // reset here; array contents left from an earlier action lie beyond the counts.
    a->execute.paramCount = 0;
    a->execute.hasTarget = false;
    a->target.stepCount = 0;
    a->code = c->U8();
    switch (a->code) {
    case 70:
        return ReadExecute(c, &a->execute, 0);
    case 71:
    case 81: {
        c->U16();
        int k = c->U8();
        c->Skip(2L * k);
        break;
    }
    case 72:
    case 77:
    case 78:
        a->controlId = c->U16();
        break;
    case 73:
    case 74:
    case 75:
        a->flag = (short)c->U16();
        a->controlId = c->U16();
        c->U16();
        break;
    case 82:
        return ReadTarget(c, &a->target, 0);
    case 83:
        a->controlId = (long)c->U32();
        a->valueType = c->U8();
        if (a->valueType == 2)
            a->text = c->String(LABEL_LIMIT);
        else
            a->value = (long)c->U32();
        break;
    case 84:
        a->controlId = (long)c->U32();
        a->value = (long)c->U32();
        break;
    default:
        break;  // no action; the body is skipped by its length
    }
    return !c->truncated;
}

// The sink gets the behaviour first and then its actions, each with the same record, so the text
// is released only at the end. A malformed action is left out and the next is still read, since
// the outer cursor is already past it.
bool ReadBehavior(PCCursor* body, PCPageSink* sink) {
    PCBehaviorRecord r = {};
    r.event = body->U8();
    r.argumentKind = body->U8();
    r.subId = -1;
    if (r.argumentKind == ARG_SUBID || r.argumentKind == ARG_SUBID2)
        r.subId = (short)body->U16();
    else if (r.argumentKind == ARG_TEXT)
        r.text = body->String(LABEL_LIMIT);
    r.actionCount = body->U8();
    bool ok = !body->truncated;
    if (ok) sink->Behavior(r);
    PCActionRecord* a = ok ? new (std::nothrow) PCActionRecord : nullptr;
    for (int i = 0; ok && a && i < r.actionCount; i++) {
        body->U8();
        PCCursor action = body->Body(body->U16());
        if (body->truncated) ok = false;
        // ReadAction runs even when the length was cut short: it resets a->text, without which the
        // release below would free the previous action's text again.
        if (ReadAction(&action, a) && ok) sink->Action(r, *a);
        ReleaseInt(a->text);
    }
    delete a;
    ReleaseInt(r.text);
    return ok;
}

bool ReadDialog(PCCursor* body, int code, PCPageSink* sink, bool* stop) {
    PCDialogRecord r = {};
    r.code = code;
    r.flags = body->U16();
    r.title = body->String(TEXT_LIMIT);
    r.pageId = body->U16();
    if (r.flags & DLG_POSITION) {
        r.position.x = PCUnitsToPixelsH(body->U16());
        r.position.y = PCUnitsToPixelsV(body->U16());
    }
    if (r.flags & DLG_SIZE) {
        r.size.width = PCUnitsToPixelsH(body->U16());
        r.size.height = PCUnitsToPixelsV(body->U16());
    }
    if (r.flags & DLG_HELP) r.helpId = (long)body->U32();
    bool ok = !body->truncated;
    if (ok) *stop = sink->Dialog(r) == 0;
    ReleaseInt(r.title);
    return ok;
}

void ReleaseItem(PCItemRecord* r) {
    ReleaseInt(r->text);
    for (int i = 0; i < r->radioCount; i++) ReleaseInt(r->radios[i].label);
    for (int i = 0; i < r->listCount; i++) ReleaseInt(r->list[i].label);
}

// Reads one item record body into `r` (strings to be released by ReleaseItem).
bool ReadItem(PCCursor* c, PCItemRecord* r, bool dialog) {
    // Only the part ahead of the radios array is cleared, which spares wiping the arrays;
    // radioCount must stay in that part, as nothing else resets it.
    memset(r, 0, offsetof(PCItemRecord, radios));
    r->propertyId = 0;
    r->listCount = 0;
    r->itemFlags = c->U16();
    r->contentFlags = c->U8();
    r->controlId = c->U16();
    r->units.x = (short)c->U16();
    r->units.y = (short)c->U16();
    r->units.width = (short)c->U16();
    r->units.height = (short)c->U16();
    r->style = c->U32();
    r->valueType = 1;
    if (r->contentFlags & (CONTENT_KIND | CONTENT_TEXT)) r->text = c->String(TEXT_LIMIT);
    if (r->contentFlags & CONTENT_KIND) {
        c->U8();
        r->kind = c->U8();
    }
    // The optional fields follow in this fixed order, not in the order of their flag bits: the
    // list has bit 0x1 but comes last.
    if (r->itemFlags & ITEM_BITMAP) r->bitmapId = c->U16();
    if (r->itemFlags & ITEM_ROWSCOLS) {
        r->rows = c->U16();
        r->columns = c->U16();
    }
    if (r->itemFlags & ITEM_POPUP) {
        r->popRows = c->U16();
        r->popColumns = c->U16();
    }
    if (r->itemFlags & ITEM_FACE) r->faceHeight = PCPopperFaceHeight(c->U16());
    if (r->itemFlags & ITEM_SPINNER) {
        r->spinMin = (long)c->U32();
        r->spinMax = (long)c->U32();
        r->spinStep = (long)c->U32();
    }
    if (r->kind == KIND_RADIO && (r->contentFlags & CONTENT_KIND)) {
        int n = c->U8();
        for (int i = 0; i < n && !c->truncated; i++) {
            PCRadioEntry& e = r->radios[r->radioCount++];
            long x = (short)c->U16(), y = (short)c->U16(), w = (short)c->U16(), h = (short)c->U16();
            // Radio positions count twelfths of a character's width and 24ths of its height: with
            // a 6 by 16 character, x = 24 gives 12 pixels and y = 12 gives 8.
            e.rect = {x * fc->CharWidth() / 12, y * fc->CharHeight() / 24, w * fc->CharWidth() / 12,
                      h * fc->CharHeight() / 24};
            c->U16();
            e.label = c->String(TEXT_LIMIT);
            c->U32();
            e.buttonId = c->U16() ? (WORD)c->U32() : 0;
        }
    }
    if (r->contentFlags & CONTENT_SPARE) c->U8();
    if (r->contentFlags & CONTENT_PROPERTY) {
        r->propertyId = (long)c->U32();
        if (r->itemFlags & ITEM_VALUETYPE) {
            r->valueType = c->U16();
            c->U16();
        }
    }
    if (r->itemFlags & ITEM_LIST) {
        int n = c->U8();
        for (int i = 0; i < n && !c->truncated; i++) {
            PCListItem& e = r->list[r->listCount++];
            e.flags = c->U8();
            e.label = (e.flags & LIST_LABEL) ? c->String(LABEL_LIMIT) : nullptr;
            e.value = (e.flags & LIST_VALUE) ? (long)c->U32() : 0;
            e.bitmapId = (e.flags & LIST_BITMAP) ? c->U16() : 0;
        }
    } else {
        // -1 says the record has no list, which PCMakeItemList answers with null; a list with 0
        // entries still gives an empty list. ReleaseItem's loop runs for neither.
        r->listCount = -1;
    }
    // The property id replaces the control id, cut to 16 bits (0x12345 gives 0x2345), unless
    // ITEM_PRESET is set. In the other direction, a page item without a property takes its control
    // id as one; a dialog item stays at 0.
    if (r->propertyId && !(r->itemFlags & ITEM_PRESET)) r->controlId = (WORD)r->propertyId;
    if (!r->propertyId && !dialog) r->propertyId = r->controlId;
    r->rect = {PCUnitsToPixelsH(r->units.x), PCUnitsToPixelsV(r->units.y), PCUnitsToPixelsH(r->units.width),
               PCUnitsToPixelsV(r->units.height)};
    return !c->truncated;
}
}  // namespace

// PC_EMPTY also covers a failed allocation. After the first record, an unknown code ends the walk
// with PC_OK, while a record cut short ends it with PC_TRUNCATED; what the sink received before
// that stands.
PCStatus ReadControlPCODE(const void* data, long size, PCPageSink* sink) {
    PCCursor c = PCReadHeader(data, size);
    BYTE first = c.Peek();
    if (c.truncated || (first != PC_DIALOG && first != PC_PAGE)) return PC_EMPTY;
    PCItemRecord* item = new (std::nothrow) PCItemRecord;
    if (!item) return PC_EMPTY;
    bool dialog = false, ok = true, stop = false;
    while (ok && !stop) {
        BYTE code = c.Peek();
        if (code != PC_DIALOG && code != PC_PAGE && code != PC_ITEM && code != PC_BEHAVIOR) break;
        c.U8();
        PCCursor body = c.Body(c.U16());
        if (c.truncated) {
            ok = false;
            break;
        }
        switch (code) {
        case PC_DIALOG:
            dialog = true;
            ok = ReadDialog(&body, code, sink, &stop);
            break;
        case PC_PAGE:
            ok = ReadDialog(&body, code, sink, &stop);
            break;
        case PC_ITEM:
            ok = ReadItem(&body, item, dialog);
            if (ok) sink->Item(*item, dialog);
            ReleaseItem(item);
            // An item may be followed by one trailer byte outside its length; left unread, the
            // loop would take it for the next record's code.
            if (c.Peek() == PC_ITEM_TRAILER1 || c.Peek() == PC_ITEM_TRAILER2) c.U8();
            break;
        case PC_BEHAVIOR:
            ok = ReadBehavior(&body, sink);
            break;
        }
    }
    delete item;
    return ok ? PC_OK : PC_TRUNCATED;
}
