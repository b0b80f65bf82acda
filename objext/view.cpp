// The view object: opening the view's collection and walking it.
#include "view.h"

#include "database.h"
#include "document.h"
#include "errors.h"
#include "values.h"

#include <cstdio>
#include <cstring>

namespace objext {

namespace {

enum : uint32_t {
    VIEW_NAME = 1280,
    VIEW_UNIVERSALID = 1283,
    VIEW_PARENT = 1284,
    VIEW_GETFIRSTDOCUMENT = 1288,
    VIEW_GETLASTDOCUMENT = 1289,
    VIEW_GETNEXTDOCUMENT = 1290,
    VIEW_GETPREVDOCUMENT = 1291,
    VIEW_GETNTHDOCUMENT = 1292,
    VIEW_GETNEXTSIBLING = 1293,
    VIEW_GETPREVSIBLING = 1294,
    VIEW_GETCHILD = 1295,
    VIEW_REFRESH = 1298,
    VIEW_GETPARENTDOCUMENT = 1301
};

enum : uint16_t {
    MSG_VIEW_NOT_FOUND = 4039,
    MSG_VIEW_OPEN_FAILED = 4047,
    MSG_VIEW_REFRESH_FAILED = 4097,
    MSG_NOT_IN_VIEW = 4151,
    MSG_CANNOT_LOCATE = 4155,
    MSG_NEED_ADT = 4207
};

const uint32_t kReadMask = READ_MASK_NOTEID | READ_MASK_SUMMARY;
const uint16_t kChangedSignals = 0x1F;
const uint32_t kCategory = 0x80000000u;

// Navigator and skip count of each walking method (no search is active here).
struct Walk {
    uint32_t memberId;
    bool fromStart;  // starts at level 0, first tumbler 1 (or n)
    uint16_t navigator;
    uint32_t skip;
};
const Walk kWalks[] = {
    {VIEW_GETFIRSTDOCUMENT, true, NAVIGATE_CURRENT, 1},
    {VIEW_GETLASTDOCUMENT, true, NAVIGATE_NEXT | NAVIGATE_CONTINUE, 0xFFFFFFFFu},
    {VIEW_GETNTHDOCUMENT, true, NAVIGATE_CURRENT, 1},
    {VIEW_GETNEXTDOCUMENT, false, NAVIGATE_NEXT, 1},
    {VIEW_GETPREVDOCUMENT, false, NAVIGATE_PREV, 1},
    {VIEW_GETNEXTSIBLING, false, NAVIGATE_NEXT_PEER, 1},
    {VIEW_GETPREVSIBLING, false, NAVIGATE_PREV_PEER, 1},
    {VIEW_GETCHILD, false, NAVIGATE_CHILD, 1},
    {VIEW_GETPARENTDOCUMENT, false, NAVIGATE_PARENT, 1},
};

}  // namespace

AOView::AOView(AODatabase* owner, const char* viewName, NoteId id)
    : AOmbra(viewName, owner->instance, CLASS_VIEW), database(owner), viewId(id)
{
    database->AODAddView(this);
}

AOView::~AOView()
{
    if (collection)
        QIFCloseCollection(collection);
    database->AODRemoveView(this);
}

CoreStatus AOView::AOVOpen()
{
    if (CoreStatus status = database->AODCheckForOpenDb())
        return status;
    if (!viewId) {
        CoreStatus status =
            DesignLookupNameBE(database->handle, NOTE_CLASS_VIEW, 0, name ? name : "", 0xFFFF, 4, &viewId, nullptr);
        if (status) {
            viewId = 0;
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_NOT_FOUND, name);
            return status;
        }
    }
    if (!collection) {
        CoreStatus status = QIFOpenCollection(database->handle, database->handle, viewId, 0, 0, &collection, nullptr,
                                              nullptr, nullptr, nullptr);
        if (status) {
            collection = 0;
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_OPEN_FAILED, name);
            return status;
        }
    }
    return 0;
}

void AOView::AOVClearTumblers()
{
    for (ListNode* node = database->documents; node; node = node->next) {
        AONote* document = static_cast<AONote*>(node);
        if (document->parentView == this)
            document->position.tumbler[31] = kUnknownPosition;
    }
}

AONote* AOView::AOVFindOrCreateNote(NoteId id, const COLLECTIONPOSITION& at)
{
    AONote* document = static_cast<AONote*>(database->AODSearchNoteByID(id));
    if (!document)
        return new (instance) AONote(this, id, at);
    if (document->parentView == this || !document->parentView) {
        document->parentView = this;
        document->position = at;
    }
    return document;
}

AONote* AOView::AOVNavigate(NoteId relocate, COLLECTIONPOSITION* at, uint16_t navigator, uint32_t skip)
{
    for (int round = 0; round < 2; round++) {
        MemHandle buffer = 0;
        uint32_t count = 0;
        uint16_t signal = 0;
        COLLECTIONPOSITION start = *at;
        CoreStatus status = QIFReadEntries(collection, at, navigator, skip, NAVIGATE_CURRENT, 1, kReadMask, &buffer,
                                           nullptr, nullptr, &count, &signal);
        if (!status && (signal & kChangedSignals) && round == 0) {
            if (buffer)
                OSMemFree(buffer);
            if (CoreStatus update = QIFUpdateCollection(collection)) {
                if (AORaiseOmbraErr(update, name))
                    AORaiseError(MSG_VIEW_REFRESH_FAILED, name);
                return nullptr;
            }
            *at = start;
            if (relocate && QIFLocateNote(collection, at, relocate)) {
                AORaiseError(MSG_CANNOT_LOCATE, name);
                return nullptr;
            }
            AOVClearTumblers();
            continue;
        }
        NoteId id = 0;
        if (!status && count && buffer) {
            std::memcpy(&id, OSLockObject(buffer), sizeof id);
            OSUnlockObject(buffer);
        }
        if (buffer)
            OSMemFree(buffer);
        if (!id || (id & kCategory))
            return nullptr;  // the flat collection has no categories
        return AOVFindOrCreateNote(id, *at);
    }
    return nullptr;
}

void AOView::AOVGetOneDocument(uint32_t memberId, const RVsValue* argument, RVsValue* result)
{
    SetObject(result, nullptr, CLASS_DOCUMENT);
    const Walk* walk = nullptr;
    for (const Walk& w : kWalks)
        if (w.memberId == memberId)
            walk = &w;
    COLLECTIONPOSITION at = {};
    NoteId relocate = 0;
    if (walk->fromStart) {
        at.tumbler[0] = 1;
        if (memberId == VIEW_GETNTHDOCUMENT) {
            const RVsValue* n = Deref(argument);
            int32_t nth = n ? ((n->type & RVTYPE_BASE_MASK) == RVTYPE_INTEGER ? n->v.i : n->v.l) : 0;
            if (nth < 1)
                return;  // no such document
            at.tumbler[0] = (uint32_t)nth;
        }
    } else {
        AOmbra* object = ObjectArgument(argument);
        if (!object || object->classNo != CLASS_DOCUMENT) {
            AORaiseError(MSG_NEED_ADT);
            return;
        }
        AONote* document = static_cast<AONote*>(object);
        if (document->parentView && document->parentView != this) {
            AORaiseError(MSG_NOT_IN_VIEW, name);
            return;
        }
        if (AOVOpen())
            return;
        at = document->position;
        relocate = document->noteId;
        if (!document->parentView || at.tumbler[31] == kUnknownPosition) {
            if (CoreStatus status = QIFLocateNote(collection, &at, document->noteId)) {
                if (AORaiseOmbraErr(status, name))
                    AORaiseError(MSG_CANNOT_LOCATE, name);
                return;
            }
        }
    }
    if (AOVOpen())
        return;
    SetObject(result, AOVNavigate(relocate, &at, walk->navigator, walk->skip), CLASS_DOCUMENT);
}

void AOView::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case VIEW_NAME:
        SetString(instance, target, name ? name : "");
        break;
    case VIEW_PARENT:
        SetObject(target, database, CLASS_DATABASE);
        break;
    case VIEW_UNIVERSALID: {
        if (AOVOpen())
            break;
        NoteHandle note;
        UNIVERSALNOTEID unid{};
        if (QSFNoteOpen(database->handle, viewId, 1, &note) == 0) {
            QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
            QSFNoteClose(note);
        }
        SetUniversalId(instance, target, unid);
        break;
    }
    default:
        RaiseNotAvailable(instance, classNo, prop->memberId);
        break;
    }
}

uint16_t AOView::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case VIEW_GETFIRSTDOCUMENT:
    case VIEW_GETLASTDOCUMENT:
        AOVGetOneDocument(method->memberId, nullptr, &values[0]);
        return 0;
    case VIEW_GETNEXTDOCUMENT:
    case VIEW_GETPREVDOCUMENT:
    case VIEW_GETNTHDOCUMENT:
    case VIEW_GETNEXTSIBLING:
    case VIEW_GETPREVSIBLING:
    case VIEW_GETCHILD:
    case VIEW_GETPARENTDOCUMENT:
        AOVGetOneDocument(method->memberId, &values[1], &values[0]);
        return 0;
    case VIEW_REFRESH:
        if (!collection) {
            AOVOpen();
        } else if (CoreStatus status = QIFUpdateCollection(collection)) {
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_REFRESH_FAILED, name);
        } else {
            AOVClearTumblers();
        }
        return 0;
    default:
        return 0;  // unknown members: no action
    }
}

}  // namespace objext
