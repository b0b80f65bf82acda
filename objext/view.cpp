// The view object: opening the view's collection and walking it.
#include "view.h"

#include "database.h"
#include "document.h"
#include "errors.h"
#include "pool.h"
#include "services.h"
#include "values.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace objext {

namespace {

// Ids the engine passes in memberId, for both classes of this unit: the 143x values are answered
// by AOViewCol, the others by AOView. They are compared with what the engine sends, so they cannot
// be renumbered on this side alone.
enum : uint32_t {
    VIEW_NAME = 1280,
    VIEW_LASTMODIFIED = 1281,
    VIEW_CREATED = 1282,
    VIEW_UNIVERSALID = 1283,
    VIEW_PARENT = 1284,
    VIEW_ISDEFAULTVIEW = 1285,
    VIEW_COLUMNS = 1286,
    VIEW_ISDRAGDROP = 1287,
    VIEW_GETDOCUMENTBYKEY = 1296,
    VIEW_FTSEARCH = 1297,
    VIEW_REMOVE = 1299,
    VIEW_CLEAR = 1300,
    COL_TITLE = 1430,
    COL_ITEMNAME = 1431,
    COL_POSITION = 1432,
    COL_FORMULA = 1433,
    COL_ISSORTED = 1434,
    COL_ISCATEGORY = 1435,
    COL_ISHIDDEN = 1436,
    COL_ISRESPONSE = 1437,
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

// Message numbers for AORaiseError. After a failed core call the usual pattern is to hand the
// status to AORaiseOmbraErr first and raise one of these only when that answers nonzero.
enum : uint16_t {
    MSG_VIEW_NOT_FOUND = 4039,
    MSG_VIEW_OPEN_FAILED = 4047,
    MSG_FT_FAILED = 4055,
    MSG_FT_QUERY_FAILED = 4056,
    MSG_NEED_QUERY = 4152,
    MSG_VIEW_NOT_DELETED = 4156,
    MSG_GET_BY_KEY_FAILED = 4176,
    MSG_KEY_NOT_STRING = 4192,
    MSG_NO_VIEW_INFO = 4193,
    MSG_VIEW_FORMAT = 4206,
    MSG_VIEW_REFRESH_FAILED = 4097,
    MSG_NOT_IN_VIEW = 4151,
    MSG_CANNOT_LOCATE = 4155,
    MSG_NEED_ADT = 4207
};

// The masks decide the layout of an entry: the four-byte note id, then the summary values, then
// the score when searching. EntrySummary and AOVNavigate use fixed offsets based on that order, so
// a new mask bit means checking both.
const uint32_t kReadMask = READ_MASK_NOTEID | READ_MASK_SUMMARY;
const uint32_t kSearchReadMask = READ_MASK_NOTEID | READ_MASK_SUMMARY | READ_MASK_SCORE;
// Any of these low five signal bits makes AOVNavigate treat the collection as changed, bring it up
// to date and read again.
const uint16_t kChangedSignals = 0x1F;
// The top bit of a note id marks a category row: 0x80000004 is skipped by the walks, while
// 0x00000004 is taken as a document.
const uint32_t kCategory = 0x80000000u;

// Navigator (without / with an active search) and skip count of each walking method.
struct Walk {
    uint32_t memberId;
    bool fromStart;  // starts at level 0, first tumbler 1 (or n)
    uint16_t navigator;
    // Used instead of `navigator` while the view's `searching` is set. Sibling, child and parent
    // walks are then mapped to the plain next or previous hit.
    uint16_t searchNavigator;
    uint32_t skip;
};
// A walking id added to AODispatchMethod needs a row here too, because AOVGetOneDocument uses the
// row it finds directly. The last document is reached with the largest possible skip count and the
// continue flag, so no row count is needed beforehand.
const Walk kWalks[] = {
    {VIEW_GETFIRSTDOCUMENT, true, NAVIGATE_CURRENT, NAVIGATE_CURRENT_HIT, 1},
    {VIEW_GETLASTDOCUMENT, true, NAVIGATE_NEXT | NAVIGATE_CONTINUE, NAVIGATE_NEXT_HIT | NAVIGATE_CONTINUE, 0xFFFFFFFFu},
    {VIEW_GETNTHDOCUMENT, true, NAVIGATE_CURRENT, NAVIGATE_CURRENT_HIT, 1},
    {VIEW_GETNEXTDOCUMENT, false, NAVIGATE_NEXT, NAVIGATE_NEXT_HIT, 1},
    {VIEW_GETPREVDOCUMENT, false, NAVIGATE_PREV, NAVIGATE_PREV_HIT, 1},
    {VIEW_GETNEXTSIBLING, false, NAVIGATE_NEXT_PEER, NAVIGATE_NEXT_HIT, 1},
    {VIEW_GETPREVSIBLING, false, NAVIGATE_PREV_PEER, NAVIGATE_PREV_HIT, 1},
    {VIEW_GETCHILD, false, NAVIGATE_CHILD, NAVIGATE_NEXT_HIT, 1},
    {VIEW_GETPARENTDOCUMENT, false, NAVIGATE_PARENT, NAVIGATE_PREV_HIT, 1},
};

// A copy of `size` bytes as a NUL-terminated text of the pool.
char* PoolText(RVsApiInstance* instance, const uint8_t* bytes, size_t size)
{
    // One byte more than `size`, because the source bytes carry no terminator. The caller frees
    // the text with RVBEFree; null comes back when the pool gives no memory.
    char* text = static_cast<char*>(RVBEAlloc(instance, size + 1));
    if (text) {
        std::memcpy(text, bytes, size);
        text[size] = 0;
    }
    return text;
}

// The summary values of a read entry (note id first, then the values with
// their u16 total length); empty when the entry carries none.
std::vector<uint8_t> EntrySummary(const uint8_t* entry, uint16_t length)
{
    // The length word sits behind the four-byte note id, so an entry needs at least 6 bytes before
    // it may be read. The length counts itself: a value of 20 asks for an entry of at least 24
    // bytes, and one below 4 is taken as no summary.
    uint16_t summary = 0;
    if (length >= 6)
        std::memcpy(&summary, entry + 4, 2);
    if (summary < 4 || length < 4u + summary)
        return {};
    // A copy, since the callers free the read buffer before the values are used. It still begins
    // with the length word.
    return std::vector<uint8_t>(entry + 4, entry + 4 + summary);
}

}  // namespace

// The owner must outlive the view: the view uses its handle and lists throughout, and the
// destructor calls back into it to leave the view list.
AOView::AOView(AODatabase* owner, const char* viewName, NoteId id)
    : AOmbra(viewName, owner->instance, CLASS_VIEW), database(owner), viewId(id)
{
    database->AODAddView(this);
}

AOView::~AOView()
{
    // The columns go while this object still exists, because each column's destructor unlinks
    // itself from view->columns. Leaving the database's list comes last.
    if (collection)
        QIFCloseCollection(collection);
    RVBEFree(query);
    AODeleteList(columns);
    database->AODRemoveView(this);
}

// Can be called before any operation: the note id and the collection handle are kept, so once both
// are set a further call only checks the database. Errors are raised here, and callers simply
// return on a nonzero status.
CoreStatus AOView::AOVOpen()
{
    if (CoreStatus status = database->AODCheckForOpenDb())
        return status;
    // The lookup by name is needed only when no id was given or found before; a view made by id
    // may have no name at all.
    if (!viewId) {
        CoreStatus status =
            DesignLookupNameBE(database->handle, NOTE_CLASS_VIEW, 0, name ? name : "", 0xFFFF, 4, &viewId, nullptr);
        if (status) {
            // Back to 0, so that a partly written id is not mistaken for a found view and the next
            // call looks it up again.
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
            // Zero is the mark for "not open" that this method, the destructor, Clear and the
            // refresh all test.
            collection = 0;
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_OPEN_FAILED, name);
            return status;
        }
    }
    return 0;
}

// Called whenever stored positions may no longer fit the collection: after an update, a new
// search, a cleared search or a deletion. Tumbler slot 31 serves as the marker, and
// AOVGetOneDocument locates such a document by note id before walking on from it.
void AOView::AOVClearTumblers()
{
    for (ListNode* node = database->documents; node; node = node->next) {
        AONote* document = static_cast<AONote*>(node);
        if (document->parentView == this)
            document->position.tumbler[31] = kUnknownPosition;
    }
}

// Keeps one object per note: a document the database already holds is reused. If it belongs to
// another view, its position and column values stay as that view set them and just the score is
// written. A document without a parent view is adopted by this one.
AONote* AOView::AOVFindOrCreateNote(NoteId id, const COLLECTIONPOSITION& at, uint8_t score, const uint8_t* summary)
{
    AONote* document = static_cast<AONote*>(database->AODSearchNoteByID(id));
    if (!document)
        document = new (instance) AONote(this, id, at);
    else if (document->parentView == this || !document->parentView) {
        document->parentView = this;
        document->position = at;
    }
    if (document) {
        document->collectionScore = score;
        // Column values belong to the view the document was reached through, so another view's
        // document keeps its own.
        if (document->parentView == this)
            document->AONSetColumnValues(summary);
    }
    return document;
}

// Reads one entry at a time until it meets a document. `at` is both input and output: the core
// moves it to the entry read, and the final position is stored in the document as the start of the
// next walk. `relocate` is the note the walk started from, or 0 for walks from the top.
AONote* AOView::AOVNavigate(NoteId relocate, COLLECTIONPOSITION* at, uint16_t navigator, uint32_t skip)
{
    uint32_t mask = searching ? kSearchReadMask : kReadMask;
    uint16_t returnNavigator = searching ? NAVIGATE_CURRENT_HIT : NAVIGATE_CURRENT;
    bool refreshed = false;
    for (;;) {
        MemHandle buffer = 0;
        uint32_t count = 0;
        uint16_t signal = 0;
        uint16_t length = 0;
        // Saved because the read moves `at`; the repeated read after an update has to begin where
        // the first one did.
        COLLECTIONPOSITION start = *at;
        CoreStatus status = QIFReadEntries(collection, at, navigator, skip, returnNavigator, 1, mask, &buffer,
                                           &length, nullptr, &count, &signal);
        // The update is done once per call. On the second pass `refreshed` is set and the signal
        // is ignored, so a collection that keeps changing cannot hold the loop forever.
        if (!status && (signal & kChangedSignals) && !refreshed) {
            if (buffer)
                OSMemFree(buffer);
            refreshed = true;
            if (CoreStatus update = QIFUpdateCollection(collection)) {
                if (AORaiseOmbraErr(update, name))
                    AORaiseError(MSG_VIEW_REFRESH_FAILED, name);
                return nullptr;
            }
            *at = start;
            // After the update the starting note may sit at another position, so it is located
            // again by id. Walks from the top have no such note and keep the saved start.
            if (relocate && QIFLocateNote(collection, at, relocate)) {
                AORaiseError(MSG_CANNOT_LOCATE, name);
                return nullptr;
            }
            AOVClearTumblers();
            continue;
        }
        NoteId id = 0;
        uint8_t score = 0;
        std::vector<uint8_t> values;
        if (!status && count && buffer) {
            const uint8_t* entry = static_cast<const uint8_t*>(OSLockObject(buffer));
            std::memcpy(&id, entry, sizeof id);
            values = EntrySummary(entry, length);
            // The score follows the summary values. With 20 bytes of summary it is at offset 24,
            // and the entry must have at least 26 bytes, as two are required for the score.
            if (searching && length >= 4u + values.size() + 2)
                score = entry[4 + values.size()];
            OSUnlockObject(buffer);
        }
        if (buffer)
            OSMemFree(buffer);
        // A failed read and the end of the collection look the same to the caller: no id, hence
        // null, and no error raised.
        if (!id)
            return nullptr;
        if (id & kCategory) {
            // A category row is no document: go on to the entry after it
            // (before it, for the backward walks).
            bool backward = navigator == NAVIGATE_PREV || navigator == NAVIGATE_PREV_HIT;
            if (!backward)
                navigator = searching ? NAVIGATE_NEXT_HIT : NAVIGATE_NEXT;
            skip = 1;
            continue;
        }
        return AOVFindOrCreateNote(id, *at, score, values.empty() ? nullptr : values.data());
    }
}

// Sets the starting position, picks the navigator from kWalks and leaves the reading to
// AOVNavigate. The result is made Nothing of the document class first, so every early return below
// answers that.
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
        // Level 0 with a first tumbler of 1 is the first top-level row.
        at.tumbler[0] = 1;
        if (memberId == VIEW_GETNTHDOCUMENT) {
            const RVsValue* n = Deref(argument);
            int32_t nth = n ? ((n->type & RVTYPE_BASE_MASK) == RVTYPE_INTEGER ? n->v.i : n->v.l) : 0;
            if (nth < 1)
                return;  // no such document
            // Counts top-level rows: n = 3 starts at the third one. If that row is a category,
            // AOVNavigate goes on to the entry after it.
            at.tumbler[0] = (uint32_t)nth;
        }
    } else {
        AOmbra* object = ObjectArgument(argument);
        if (!object || object->classNo != CLASS_DOCUMENT) {
            AORaiseError(MSG_NEED_ADT);
            return;
        }
        AONote* document = static_cast<AONote*>(object);
        // A position has meaning only within its own view's collection, so a document reached
        // through another view is refused. One with no parent view is accepted and located by its
        // note id below.
        if (document->parentView && document->parentView != this) {
            AORaiseError(MSG_NOT_IN_VIEW, name);
            return;
        }
        if (AOVOpen())
            return;
        // A copy: the walk moves `at`, while the given document must keep its own position.
        at = document->position;
        relocate = document->noteId;
        // Without a position from this view, or after AOVClearTumblers, the stored tumblers are no
        // use and the core has to find the note.
        if (!document->parentView || at.tumbler[31] == kUnknownPosition) {
            if (CoreStatus status = QIFLocateNote(collection, &at, document->noteId)) {
                if (AORaiseOmbraErr(status, name))
                    AORaiseError(MSG_CANNOT_LOCATE, name);
                return;
            }
        }
    }
    // Opens the collection for the walks from the top. For the others it was opened above, and
    // this call returns 0 again.
    if (AOVOpen())
        return;
    SetObject(result, AOVNavigate(relocate, &at, searching ? walk->searchNavigator : walk->navigator, walk->skip),
              CLASS_DOCUMENT);
}

// A view made by id alone gets its name from the design note on first use. The name is then kept,
// so later calls, and later error messages, have it without reading the note again.
void AOView::GetName(RVsValue* target)
{
    if (!name && viewId && !database->AODCheckForOpenDb()) {
        NoteHandle note;
        if (QSFNoteOpen(database->handle, viewId, 1, &note) == 0) {
            char title[128];
            if (QSFItemGetText(note, "$TITLE", title, sizeof title))
                name = RVBEStrDup(instance, title);
            QSFNoteClose(note);
        }
    }
    SetString(instance, target, name ? name : "");
}

void AOView::GetNoteDate(RVsValue* target, bool created)
{
    // AOVOpen supplies the note id when the view was made by name. If it or the note open fails,
    // the target is left as it came in.
    if (AOVOpen())
        return;
    NoteHandle note;
    if (QSFNoteOpen(database->handle, viewId, 1, &note))
        return;
    TIMEDATE when{};
    QSFNoteGetInfo(note, created ? NOTE_INFO_CREATED : NOTE_INFO_MODIFIED, &when);
    QSFNoteClose(note);
    double date;
    AOConvertOmbraDate(&when, 1, &date);
    SetDate(target, date);
}

void AOView::IsDefaultView(RVsValue* target)
{
    NoteId id = 0;
    // The order matters: AOVOpen fills viewId before it is compared. The `id &&` part keeps a
    // database without a default view from matching.
    bool isDefault = !AOVOpen() && QSFDbGetSpecialNoteID(database->handle, SPECIAL_ID_DEFAULT_VIEW, &id) == 0 &&
                     id && id == viewId;
    SetBoolean(target, isDefault);
}

void AOView::IsDragDrop(RVsValue* target)
{
    bool dragDrop = false;
    NoteHandle note;
    // Does not open the view itself: without a known id or an open database the answer is False.
    // The presence of the item is what counts, not its value; 14 is the length of its name.
    if (viewId && database->handle && QSFNoteOpen(database->handle, viewId, 8, &note) == 0) {
        dragDrop = QSFItemInfo(note, "$UNIDSelection", 14, nullptr, nullptr, nullptr, nullptr) == 0;
        QSFNoteClose(note);
    }
    SetBoolean(target, dragDrop);
}

// Builds one AOViewCol per column from the view format item and answers them as an array in column
// order. The objects link themselves to the view, which deletes those still linked when it goes.
void AOView::Columns(RVsValue* target)
{
    if (!viewId && AOVOpen())
        return;
    if (!viewId) {
        AORaiseError(MSG_VIEW_OPEN_FAILED, name);
        return;
    }
    NoteHandle note;
    if (CoreStatus status = QSFNoteOpen(database->handle, viewId, 8, &note)) {
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_VIEW_OPEN_FAILED, name);
        return;
    }
    BLOCKID value;
    uint32_t length = 0;
    if (CoreStatus status = QSFItemInfo(note, VIEW_FORMAT_ITEM, (uint16_t)std::strlen(VIEW_FORMAT_ITEM), nullptr,
                                        nullptr, &value, &length)) {
        QSFNoteClose(note);
        if (AORaiseOmbraErr(status, name))
            AORaiseError(MSG_VIEW_OPEN_FAILED, name);
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
    // The format table starts two bytes into the item value. A shorter value gives size 0 and is
    // then rejected as too small for the header.
    const uint8_t* data = bytes ? bytes + 2 : nullptr;
    size_t size = bytes && length >= 2 ? length - 2 : 0;
    VIEW_TABLE_FORMAT header{};
    bool bad = size < sizeof header;
    if (!bad)
        std::memcpy(&header, data, sizeof header);
    // The array answered to the script is built from these pointers; the view's own list is in
    // reverse order, since each column links itself at the head.
    std::vector<AOmbra*> made;
    if (!bad && header.version != VIEW_FORMAT_VERSION) {
        AORaiseError(MSG_VIEW_FORMAT, name);
    } else if (!bad && header.style < 16) {
        // The fixed-size column records follow the header, and the variable texts start behind the
        // last record. `at` walks through those texts.
        size_t at = sizeof header + (size_t)header.columns * sizeof(VIEW_COLUMN_FORMAT);
        bad = at > size;
        for (uint16_t i = 0; !bad && i < header.columns; i++) {
            VIEW_COLUMN_FORMAT f;
            std::memcpy(&f, data + sizeof header + i * sizeof f, sizeof f);
            size_t need = (size_t)f.itemNameSize + f.titleSize + f.formulaSize + f.constantSize;
            // `at` never exceeds `size` here, so the subtraction cannot wrap. With size 200 and at
            // 180, a column needing 24 bytes is refused before anything is copied.
            if (need > size - at) {
                bad = true;
                break;
            }
            char* item = PoolText(instance, data + at, f.itemNameSize);
            char* title = PoolText(instance, data + at + f.itemNameSize, f.titleSize);
            char* formula = nullptr;
            // The formula is stored compiled, behind the item name and title. If it cannot be
            // turned back into text the column is still made, without a formula.
            if (f.formulaSize) {
                MemHandle text = 0;
                uint16_t textLength = 0;
                if (QSFFormulaDecompile(data + at + f.itemNameSize + f.titleSize, FALSE, &text, &textLength) == 0) {
                    formula = PoolText(instance, static_cast<const uint8_t*>(OSLockObject(text)), textLength);
                    OSUnlockObject(text);
                    OSMemFree(text);
                }
            }
            // Also steps over the constant value, which is counted in `need` but not read.
            at += need;
            AOViewCol* column = new (instance)
                AOViewCol(this, title, item, formula, (uint16_t)(i + 1), f.flags);
            // The constructor duplicates its texts, so these working copies are freed whether or
            // not the column was made.
            RVBEFree(item);
            RVBEFree(title);
            RVBEFree(formula);
            if (column)
                made.push_back(column);
        }
        // A damaged table answers no array at all, even if some columns were already made.
        if (bad)
            AORaiseError(MSG_VIEW_OPEN_FAILED, name);
        else if (made.size() && !AOObjectArray(CLASS_VIEWCOLUMN, made.data(), made.size(), target))
            AORaiseError(MSG_NO_VIEW_INFO, name);
    }
    // Covers an item too short for the header, which skips both branches above.
    if (bad && made.empty() && size < sizeof header)
        AORaiseError(MSG_VIEW_OPEN_FAILED, name);
    OSUnlockBlock(value);
    QSFNoteClose(note);
}

// Looks up the first match for one key or an array of keys, then steps forward over category rows
// until a document turns up. A key that finds nothing answers Nothing without an error.
void AOView::GetDocumentByKey(RVsValue* result, const RVsValue* keyArg)
{
    SetObject(result, nullptr, CLASS_DOCUMENT);
    const RVsValue* key = Deref(keyArg);
    // A Variant passed by reference can itself hold a Variant, so the value is followed once more.
    if (key && (key->type & RVTYPE_BASE_MASK) == RVTYPE_VARIANT)
        key = Deref(static_cast<const RVsValue*>(key->v.p));
    std::vector<std::string> keys;
    uint16_t base = key ? (uint16_t)(key->type & RVTYPE_BASE_MASK) : 0;
    bool isArray = key && (key->type & (RVTYPE_ARRAY | RVTYPE_ARRAY2));
    if (!key || base != RVTYPE_STRING) {
        AORaiseError(MSG_KEY_NOT_STRING);
        return;
    }
    if (isArray) {
        const RVsArrayHead* array = static_cast<const RVsArrayHead*>(key->v.p);
        // The bounds are inclusive: 0 to 2 gives three keys.
        uint32_t n = array && array->dimensions == 1 ? (uint16_t)(array->upper - array->lower + 1) : 0;
        const RVsString* handles = array ? static_cast<const RVsString*>(array->elements) : nullptr;
        for (uint32_t i = 0; i < n; i++) {
            char* text = Call(instance, &RVsApiServicesOps::StringGetText, handles[i], (uint16_t)0xFFFF, 2u);
            // An element without text still adds an empty key, so the keys after it keep their
            // place. The engine's text is copied and then given back.
            keys.push_back(text ? text : "");
            if (text)
                Call(instance, &RVsApiServicesOps::StringFreeText, text);
        }
    } else {
        ArgumentText text(instance, key);
        if (text.empty())
            return;  // a single empty key finds nothing
        keys.push_back(text.get());
    }
    if (AOVOpen())
        return;
    // The key buffer: total, count, a {0, value length} pair per key, then
    // each value as a text type word and its bytes.
    std::vector<uint8_t> buffer(4 + 4 * keys.size());
    // For the single key "ABC" the value length is 5 (type word and three letters) and the total
    // is 4 + 4 + 5 = 13. The total and count are written last, once the size is known to fit 16
    // bits.
    for (size_t i = 0; i < keys.size(); i++) {
        uint16_t length = (uint16_t)(keys[i].size() + 2);
        std::memcpy(&buffer[4 + 4 * i + 2], &length, 2);
        uint16_t type = OMBRA_TYPE_TEXT;
        buffer.insert(buffer.end(), (uint8_t*)&type, (uint8_t*)&type + 2);
        buffer.insert(buffer.end(), keys[i].begin(), keys[i].end());
    }
    if (buffer.size() > 0xFFFF || keys.size() > 0xFFFF)
        return;  // no key of that size fits the core's buffer
    uint16_t total = (uint16_t)buffer.size(), count = (uint16_t)keys.size();
    std::memcpy(&buffer[0], &total, 2);
    std::memcpy(&buffer[2], &count, 2);
    COLLECTIONPOSITION at = {};
    uint32_t matches = 0;
    if (QIFFindByKey(collection, buffer.data(), 1, &at, &matches))
        return;  // not found (or refused): Nothing
    // The first read takes the entry found, without moving. Only after a category row does the
    // loop step on, one entry at a time.
    uint16_t navigator = NAVIGATE_CURRENT;
    uint32_t skip = 0;
    for (;;) {
        MemHandle entries = 0;
        uint32_t read = 0;
        uint16_t length = 0;
        CoreStatus status = QIFReadEntries(collection, &at, navigator, skip, NAVIGATE_CURRENT, 1, kReadMask,
                                           &entries, &length, nullptr, &read, nullptr);
        NoteId id = 0;
        std::vector<uint8_t> values;
        if (!status && read && entries) {
            const uint8_t* entry = static_cast<const uint8_t*>(OSLockObject(entries));
            std::memcpy(&id, entry, sizeof id);
            values = EntrySummary(entry, length);
            OSUnlockObject(entries);
        }
        if (entries)
            OSMemFree(entries);
        if (status) {
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_GET_BY_KEY_FAILED);
            return;
        }
        if (!id)
            return;
        if (!(id & kCategory)) {
            SetObject(result, AOVFindOrCreateNote(id, at, 0, values.empty() ? nullptr : values.data()), CLASS_DOCUMENT);
            return;
        }
        navigator = NAVIGATE_NEXT;
        skip = 1;
    }
}

// Runs the query and leaves its hits set in the collection, sorted by relevance. From then on the
// walks use the hit navigators and read scores. A failed search returns 0 and leaves `searching`,
// the query and the limit as they were.
int32_t AOView::FTSearch(const char* text, uint16_t limit)
{
    if (!text || !*text) {
        AORaiseError(MSG_NEED_QUERY);
        return 0;
    }
    if (AOVOpen())
        return 0;
    FTSearchHandle search = 0;
    if (CoreStatus status = FTOpenSearch(&search)) {
        if (AORaiseOmbraErr(status, text))
            AORaiseError(MSG_FT_FAILED);
        return 0;
    }
    uint32_t count = 0;
    MemHandle table = 0;
    CoreStatus status = ::FTSearch(database->handle, &search, collection, text,
                                   FT_SEARCH_SET_COLL | FT_SEARCH_SCORES | FT_SEARCH_SORT_RELEVANCE, limit, 0, &count,
                                   nullptr, &table);
    // The search handle and the returned id table are released before the status is looked at, so
    // each later return is covered.
    FTCloseSearch(search);
    if (table)
        IDDestroyTable(table);
    // No hits is a successful search with count 0. `searching` is still set below, so a following
    // walk looks among the hits and not among all rows.
    if (CORE_ERR(status) == CORE_ERR_FT_NO_HITS) {
        status = 0;
        count = 0;
    }
    if (status) {
        if (AORaiseOmbraErr(status, text))
            AORaiseError(MSG_FT_QUERY_FAILED, text);
        return 0;
    }
    searching = 1;
    // The refresh passes `query` itself. Freeing it first would destroy the text about to be
    // duplicated.
    if (query != text) {
        RVBEFree(query);
        query = RVBEStrDup(instance, text);
    }
    // Kept with the query so that a refresh can repeat the search with the same limit.
    maximum = limit;
    AOVClearTumblers();
    return (int32_t)count;
}

void AOView::Clear()
{
    searching = 0;
    RVBEFree(query);
    query = nullptr;
    maximum = 0;
    // Detaches the hits from the collection itself; resetting the members alone would leave them
    // set there.
    if (collection)
        QIFSetSearchResults(collection, 0);
    AOVClearTumblers();
}

// Deletes the design note through the design collection, or directly when that cannot be opened.
// The object ends here even if the deletion failed, so the caller must not touch the view
// afterwards; AODispatchMethod returns at once.
void AOView::Remove()
{
    if (AOVOpen() == 0) {
        CollectionHandle design = 0;
        CoreStatus status;
        if (QIFOpenCollection(database->handle, database->handle, VIEW_DESIGN_COLLECTION, 0, 0, &design, nullptr,
                              nullptr, nullptr, nullptr) == 0) {
            status = QIFDeleteNote(design, viewId, 1);
            QIFCloseCollection(design);
        } else {
            status = QSFNoteDelete(database->handle, viewId, 1);
        }
        if (status) {
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_NOT_DELETED, name);
        } else {
            AOVClearTumblers();
            viewId = 0;
        }
    }
    delete this;  // in every case
}

// Getters that fail early leave the target unwritten, having raised their error where there is one
// to raise.
void AOView::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case VIEW_NAME:
        GetName(target);
        break;
    case VIEW_PARENT:
        SetObject(target, database, CLASS_DATABASE);
        break;
    case VIEW_LASTMODIFIED:
    case VIEW_CREATED:
        GetNoteDate(target, prop->memberId == VIEW_CREATED);
        break;
    case VIEW_ISDEFAULTVIEW:
        IsDefaultView(target);
        break;
    case VIEW_ISDRAGDROP:
        IsDragDrop(target);
        break;
    case VIEW_COLUMNS:
        Columns(target);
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
        break;
    }
}

uint16_t AOView::AODispatchMethod(tag_AdtMsgMethod* method)
{
    // Slot 0 receives the result and the arguments start at slot 1.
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
    case VIEW_GETDOCUMENTBYKEY:
        GetDocumentByKey(&values[0], &values[1]);
        return 0;
    case VIEW_FTSEARCH: {
        ArgumentText text(instance, &values[1]);
        SetLong(&values[0], FTSearch(text.get(), (uint16_t)IntegerArgument(&values[2])));
        return 0;
    }
    case VIEW_CLEAR:
        Clear();
        return 0;
    case VIEW_REMOVE:
        Remove();
        return 0;
    case VIEW_REFRESH:
        // A view not yet opened has nothing to update, so opening it is enough. Otherwise the
        // update makes stored positions unknown, and an active search is run again so that its
        // hits match the new contents.
        if (!collection) {
            AOVOpen();
        } else if (CoreStatus status = QIFUpdateCollection(collection)) {
            if (AORaiseOmbraErr(status, name))
                AORaiseError(MSG_VIEW_REFRESH_FAILED, name);
        } else {
            AOVClearTumblers();
            if (searching && query)
                FTSearch(query, maximum);
        }
        return 0;
    default:
        return 0;  // unknown members: no action
    }
}

// Empty texts are stored as null, which AOGetProp later answers as Empty instead of "". The column
// joins the list of its view, so the view must be alive at both construction and destruction.
AOViewCol::AOViewCol(AOView* owner, const char* columnTitle, const char* item, const char* text, uint16_t place,
                     uint16_t columnFlags)
    : AOmbra(nullptr, owner->instance, CLASS_VIEWCOLUMN),
      view(owner),
      title(columnTitle && *columnTitle ? RVBEStrDup(owner->instance, columnTitle) : nullptr),
      itemName(item && *item ? RVBEStrDup(owner->instance, item) : nullptr),
      formula(text && *text ? RVBEStrDup(owner->instance, text) : nullptr),
      position(place),
      flags(columnFlags)
{
    AOLinkAtHead(view->columns, this);
}

AOViewCol::~AOViewCol()
{
    AOUnlink(view->columns, this);
    RVBEFree(title);
    RVBEFree(itemName);
    RVBEFree(formula);
}

void AOViewCol::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case COL_TITLE:
    case COL_ITEMNAME:
    case COL_FORMULA: {
        const char* text = prop->memberId == COL_TITLE ? title : prop->memberId == COL_ITEMNAME ? itemName : formula;
        if (text)
            SetString(instance, target, text);
        else
            SetEmpty(target);
        break;
    }
    case COL_POSITION:
        // Counted from 1: Columns passes the index plus one.
        SetInteger(target, (int16_t)position);
        break;
    case COL_ISSORTED:
        SetBoolean(target, (flags & VIEW_COL_SORTED) != 0);
        break;
    case COL_ISCATEGORY:
        SetBoolean(target, (flags & VIEW_COL_CATEGORY) != 0);
        break;
    case COL_ISHIDDEN:
        SetBoolean(target, (flags & VIEW_COL_HIDDEN) != 0);
        break;
    case COL_ISRESPONSE:
        SetBoolean(target, (flags & VIEW_COL_RESPONSE) != 0);
        break;
    default:
        break;
    }
}

uint16_t AOViewCol::AODispatchMethod(tag_AdtMsgMethod*)
{
    return 1;
}

}  // namespace objext
