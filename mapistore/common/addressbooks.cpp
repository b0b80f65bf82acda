// Address books: opening, people and groups looked up by name, listing.
#include "addressbooks.h"

#include <string.h>

#include <string>

#include "text.h"
#include "views.h"
#include "trace.h"

namespace {

// Opens name databases as address books, finds people and groups in them by name, and lists the
// books available locally and on the mail server. An open book is a memory block, addressed by
// handle and locked while in use, whose handle is entered in its session's list. Its view
// collections are opened on first need and kept until the book closes. Name lookups try a small
// cache per view before the view itself. The listing is separate: it builds two parallel lists of
// paths and titles on each call and copies the requested rows to the caller.
const uint16_t kNotInView = 0x404;

// Combines the caller's own code with the core's. A core status of 0 must give plain success,
// since combining it with `own` would turn it into an error.
StatusWord Core(uint16_t own, CoreStatus core)
{
    return core ? QMC_STATUS(own, core) : (StatusWord)QMC_OK;
}

// Opens the view on first use only; later calls return at once with the kept handle. A failed open
// leaves the handle 0, so the next call tries again.
StatusWord Need(ABCB *book, CollectionHandle *collection, const char *view)
{
    if (*collection)
        return QMC_OK;
    CoreStatus core = qmcOpenCollection(book->database, view, TRUE, 0, 0, collection);
    if (core)
        *collection = 0;
    return Core(QMC_ERR_GENERAL, core);
}

// Looks the name up in the collection and puts it first in the cache.
CoreStatus Find(CollectionHandle collection, qmcNameCacheEntry *cache, const char *name, NoteId *id)
{
    COLLECTIONPOSITION position;
    uint32_t count = 0;
    CoreStatus core = QIFFindByName(collection, name, 2, &position, &count);
    if (core)
        return core;
    MemHandle buffer = 0;
    uint16_t length = 0, signal = 0;
    uint32_t skipped = 0, returned = 0;
    // Reads one entry at the position just found and asks for the note id alone, so the buffer
    // begins with that id.
    core = QIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 1, READ_MASK_NOTEID, &buffer,
                          &length, &skipped, &returned, &signal);
    if (core)
        return core;
    // A successful read may still return no buffer; that is turned into an error so that the
    // caller does not use an unset id.
    if (!buffer)
        return kNotInView;
    *id = *(NoteId *)OSLockObject(buffer);
    OSUnlockObject(buffer);
    OSMemFree(buffer);
    // Shifts the entries down by one and drops the last. The ranges overlap, so memmove is needed.
    // The cache is thus ordered by insertion; a later hit does not move an entry.
    memmove(&cache[1], &cache[0], sizeof *cache * (QMC_NAME_CACHE - 1));
    cache[0].id = *id;
    strncpy(cache[0].name, name, sizeof cache[0].name - 1);
    // strncpy writes no terminator when the name fills the slot.
    cache[0].name[sizeof cache[0].name - 1] = 0;
    return 0;
}

// Falls back to the path when the database cannot be opened, has no readable info or has an empty
// title, so a listed book has something to show.
std::string TitleOf(const char *path)
{
    DatabaseHandle db = 0;
    char info[DBINFO_SIZE] = "", title[DBINFO_SIZE] = "";
    if (QSFDbOpen(path, &db) == 0) {
        if (QSFDbInfoGet(db, info) == 0)
            QSFDbInfoParse(info, INFOPARSE_TITLE, title, sizeof title);
        QSFDbClose(db);
    }
    return *title ? title : path;
}

}  // namespace

StatusWord qmcLockABCB(MemHandle book, ABCB **out)
{
    return qmcLockBlock(book, QMC_MAGIC_ABCB, (void **)out);
}

void qmcUnlockABCB(ABCB *book)
{
    qmcUnlockBlock(book);
}

// Takes the session already locked, unlike qmcAddressBookClosed, which gets a handle and does its
// own locking.
StatusWord qmcAddressBookOpened(SCB *session, MemHandle book)
{
    return qmcListInsert(&session->addressBooks, &book);
}

void qmcAddressBookClosed(MemHandle session, MemHandle book)
{
    SCB *scb = nullptr;
    // With no usable session there is no list to clean up, so the call quietly does nothing.
    if (qmcLockSCB(session, (void **)&scb))
        return;
    qmcListRemove(&scb->addressBooks, &book);
    qmcUnlockSCB(scb);
}

StatusWord qmcOpenAddressBook(MemHandle session, const char *name, MemHandle *out)
{
    if (!name || !out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = 0;
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return status;
    char path[256];
    // "QMC_PUBLIC" without a mail server is taken as a path like any other name.
    if (!strcmp(name, "QMC_PRIVATE"))
        strcpy(path, "NAMES.QSF");
    else if (!strcmp(name, "QMC_PUBLIC") && scb->mailServer[0])
        OSPathNetConstruct(nullptr, scb->mailServer, "NAMES.QSF", path);
    else
        qmcStringCopy(scb->charSetTable, QMC_COPY_IMPORT | QMC_COPY_TERMINATE, name, QMC_WHOLE_TEXT, path,
                      sizeof path);
    MemHandle handle = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(ABCB), &handle);
    if (core) {
        // From the lock above onwards, every way out must unlock the session.
        qmcUnlockSCB(scb);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    }
    ABCB *book = (ABCB *)OSLockObject(handle);
    // Zero is meaningful in several fields: a collection of 0 is not yet open, and a cache entry
    // with id 0 is empty.
    memset(book, 0, sizeof *book);
    book->head.magic = QMC_MAGIC_ABCB;
    book->head.self = handle;
    book->head.parent = session;
    book->processId = (uint16_t)GetCurrentProcessId();
    book->threadId = (uint16_t)GetCurrentThreadId();
    if ((core = QSFDbOpen(path, &book->database)) != 0) {
        status = QMC_STATUS(QMC_ERR_GENERAL, core);
    } else {
        char full[256] = "";
        QSFDbPathGet(book->database, full, nullptr);
        // Cuts the path to leave one byte free; the cleared block already supplies the terminator
        // there.
        size_t length = strlen(full) < sizeof book->path - 1 ? strlen(full) : sizeof book->path - 1;
        memcpy(book->path, full, length);
        // The book is registered only after its database is open. If registering fails, the
        // database is closed here, because the block holding its handle is about to be freed.
        status = qmcAddressBookOpened(scb, handle);
        if (status)
            QSFDbClose(book->database);
    }
    // The block is unlocked before it is freed. On failure `out` keeps the 0 set at the start.
    OSUnlockObject(handle);
    if (status)
        OSMemFree(handle);
    else
        *out = handle;
    qmcUnlockSCB(scb);
    return status;
}

// Expects a locked book and uses up both the lock and the block: after the call neither `book` nor
// `handle` may be used. `automatic` leaves the session's list entry in place, for the caller to
// deal with.
StatusWord qmcCloseTheBook(ABCB *book, MemHandle handle, BOOL automatic)
{
    // The collections were opened from the database, so they are closed before it.
    for (CollectionHandle collection : {book->people, book->groups, book->peopleAndGroups})
        if (collection)
            QIFCloseCollection(collection);
    if (book->database)
        QSFDbClose(book->database);
    // Must run before the unlock, since the parent handle is read from the book.
    if (!automatic)
        qmcAddressBookClosed(book->head.parent, handle);
    qmcUnlockABCB(book);
    OSMemFree(handle);
    return QMC_OK;
}

// `entry` points at a stored handle, the form in which books are put into the session's list. A
// book that cannot be locked is skipped.
void qmcAutoCloseAddressBook(void *entry)
{
    MemHandle handle = *(MemHandle *)entry;
    ABCB *book = nullptr;
    if (qmcLockABCB(handle, &book) == QMC_OK)
        qmcCloseTheBook(book, handle, TRUE);
}

// On success the open collection is in book->people, where the name lookup expects it.
StatusWord qmcNeedPeople(ABCB *book)
{
    qmcTrace("qmcNeedPeople\n");
    return Need(book, &book->people, "($VIMPeople)");
}

StatusWord qmcNeedGroups(ABCB *book)
{
    return Need(book, &book->groups, "($VIMGroups)");
}

StatusWord qmcNeedPeopleGroups(ABCB *book)
{
    qmcTrace("qmcNeedPeopleGroups\n");
    return Need(book, &book->peopleAndGroups, "($VIMPeopleAndGroups)");
}

uint16_t qmcOpenABEntry(SCB *session, DatabaseHandle database, CollectionHandle collection,
                        qmcNameCacheEntry *cache, const char *name, NoteHandle *note, NoteId *id)
{
    // The name is converted first, so cache and view are both searched with the converted form,
    // which is also what Find stores. Without a session the table is 0.
    char wanted[512];
    qmcStringCopy(session ? session->charSetTable : 0, QMC_COPY_IMPORT | QMC_COPY_NAME_TERMINATED | QMC_COPY_TERMINATE,
                  name, QMC_WHOLE_TEXT, wanted, sizeof wanted);
    bool cached = false;
    // An id of 0 marks an empty slot, and case is ignored: a cached "Ann Lee" also answers "ANN
    // LEE".
    for (int i = 0; i < QMC_NAME_CACHE && !cached; i++)
        if (cache[i].id && !_stricmp(cache[i].name, wanted)) {
            *id = cache[i].id;
            cached = true;
        }
    CoreStatus core = cached ? 0 : Find(collection, cache, wanted, id);
    if (core)
        return CORE_ERR(core);
    core = QSFNoteOpen(database, *id, 0, note);
    uint16_t error = CORE_ERR(core);
    // Only an id from the cache gets a second attempt; one just read from the view would gain
    // nothing, so its error is returned as it is.
    if (cached && (error == 532 || error == 549 || error == 551)) {
        // The cached note is gone: the view decides again.
        QIFUpdateCollection(collection);
        // The same note can be cached under several names, so every slot with this id is emptied
        // and not just the one that matched. This must precede Find, which overwrites `id`.
        for (int i = 0; i < QMC_NAME_CACHE; i++)
            if (cache[i].id == *id)
                cache[i].id = 0;
        if ((core = Find(collection, cache, wanted, id)) != 0)
            return CORE_ERR(core);
        core = QSFNoteOpen(database, *id, 0, note);
    }
    return CORE_ERR(core);
}

StatusWord qmcOpenABEntryByRefOrName(ABCB *book, NoteId noteId, uint32_t reference, const char *name,
                                     NoteHandle *note, NoteId *id, uint16_t *kind)
{
    if (!note || !id || !kind)
        return QMC_ERR_INVALID_PARAMETER;
    // May be null; qmcOpenABEntry then converts the name with table 0.
    SCB *session = (SCB *)book->head.parentPtr;
    uint16_t error = 0;
    if (noteId || reference) {
        error = CORE_ERR(QSFNoteOpen(book->database, noteId, 0, note));
        *id = noteId;
    } else if (!name) {
        return QMC_ERR_INVALID_PARAMETER;
    } else {
        // People are tried first, so a name present in both views gives the person. Any failure,
        // even that of opening the people view, leads on to the groups, and the error finally
        // reported is then the one from the groups.
        StatusWord status = qmcNeedPeople(book);
        error = status ? QMC_CORE(status)
                       : qmcOpenABEntry(session, book->database, book->people, book->peopleCache, name, note, id);
        if (error) {
            status = qmcNeedGroups(book);
            error = status ? QMC_CORE(status)
                           : qmcOpenABEntry(session, book->database, book->groups, book->groupCache, name, note, id);
        }
    }
    if (error)
        return QMC_STATUS(QMC_ERR_GENERAL, error);
    // Starts empty, so a note without a "Type" item falls into the last branch.
    char type[256] = "";
    QSFItemGetText(*note, "Type", type, sizeof type);
    if (!strcmp(type, "Person")) {
        *kind = QMC_AB_PERSON;
    } else if (!strcmp(type, "Group")) {
        *kind = QMC_AB_GROUP;
    } else {
        // The note is open by now and must be closed, because the caller owns it only on success.
        QSFNoteClose(*note);
        *note = 0;
        return QMC_ERR_GENERAL;
    }
    return QMC_OK;
}

// Appends to lists that may already hold books. `count` is both the running total and the index of
// the next entry, so a second call continues where the first ended.
StatusWord qmcGetBooks(const char *server, uint16_t *count, MemHandle paths, uint16_t *pathsSize, MemHandle titles,
                       uint16_t *titlesSize)
{
    uint16_t found = 0;
    MemHandle block = 0;
    CoreStatus core = NAMEGetAddressBooks(server, 1, &found, &block);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    const char *at = block ? (const char *)OSLockObject(block) : nullptr;
    StatusWord status = QMC_OK;
    // The block holds terminated strings one after another. `at` walks over the block and not over
    // the `path` copy, which may have been cut or rewritten. A null block ends the loop at once.
    for (uint16_t i = 0; at && i < found && !status; i++, at += strlen(at) + 1) {
        char path[256], parsedServer[256] = "", file[256] = "";
        strncpy(path, at, sizeof path - 1);
        path[sizeof path - 1] = 0;
        // A server's book without a server part lies on that server.
        if (server && *server && OSPathNetParse(at, nullptr, parsedServer, file) == 0 && !parsedServer[0])
            OSPathNetConstruct(nullptr, server, file, path);
        std::string title = TitleOf(path);
        // Path and title of a book must have the same index, so the count rises only after both
        // were added. On failure the lists are left for qmcBuildBookLists to free.
        if ((core = ListAddEntry(paths, TRUE, pathsSize, *count, path, (uint16_t)strlen(path))) != 0 ||
            (core = ListAddEntry(titles, TRUE, titlesSize, *count, title.data(), (uint16_t)title.size())) != 0)
            status = QMC_STATUS(QMC_ERR_NO_MEMORY, core);
        else
            ++*count;
    }
    if (block) {
        OSUnlockObject(block);
        OSMemFree(block);
    }
    return status;
}

// Puts local books first, then those of the mail server if the session has one. The caller must
// free both lists, but only when the count is not 0.
StatusWord qmcBuildBookLists(SCB *session, uint16_t *count, MemHandle *paths, MemHandle *titles)
{
    *count = 0;
    *paths = *titles = 0;
    uint16_t pathsSize = 0, titlesSize = 0;
    CoreStatus core = ListAllocate(0, 0, TRUE, paths, nullptr, &pathsSize);
    if (!core)
        core = ListAllocate(0, 0, TRUE, titles, nullptr, &titlesSize);
    StatusWord status = core ? QMC_STATUS(QMC_ERR_NO_MEMORY, core) : (StatusWord)QMC_OK;
    if (!status)
        status = qmcGetBooks(nullptr, count, *paths, &pathsSize, *titles, &titlesSize);
    if (!status && session->mailServer[0])
        status = qmcGetBooks(session->mailServer, count, *paths, &pathsSize, *titles, &titlesSize);
    // Finding no books is not an error: the lists are freed and both handles cleared, but the
    // status stays OK with a count of 0.
    if (status || !*count) {
        if (*paths)
            OSMemFree(*paths);
        if (*titles)
            OSMemFree(*titles);
        *paths = *titles = 0;
        *count = 0;
    }
    return status;
}

StatusWord qmcEnumerateAddressBooks(MemHandle handle, qmcBookPosition *position, int32_t direction, uint16_t count,
                                    qmcAttrDesc *attributes, uint16_t *rows, uint16_t *more)
{
    if (!position || !count || !attributes || !rows || !*rows || !more)
        return QMC_ERR_INVALID_PARAMETER;
    // All attributes are checked before anything is locked or written. Selectors 22 (title) and 53
    // (path) take text slots of any size above 0; 86 and 98 need exactly 4 bytes for a number.
    for (uint16_t a = 0; a < count; a++) {
        const qmcAttrDesc &r = attributes[a];
        bool fits = r.buffer && (((r.selector == 22 || r.selector == 53) && r.size > 0) ||
                                 ((r.selector == 86 || r.selector == 98) && r.size == 4));
        if (!fits)
            return QMC_ERR_INVALID_PARAMETER;
    }
    SCB *session = nullptr;
    StatusWord status = qmcLockSCB(handle, (void **)&session);
    if (status)
        return status;
    uint16_t books = 0;
    MemHandle paths = 0, titles = 0;
    // A failure and an empty listing leave together: no rows, a reset position, and nothing to
    // free, as the builder has already cleaned up.
    if ((status = qmcBuildBookLists(session, &books, &paths, &titles)) != 0 || !books) {
        *rows = 0;
        position->next = position->reserved = 0;
        qmcUnlockSCB(session);
        return status;
    }
    int32_t index;
    // The position stores the last index plus one, so that 0 can mean not started. With three
    // books and two rows going forward, the first call fills 0 and 1 and stores 2; the next
    // resumes at 2 - 1 + 1 = 2. Going backward from the start begins at the last book.
    if (!position->next && !position->reserved) {
        index = direction == 1 ? 0 : direction == -1 ? books - 1 : -1;
    } else {
        index = (int32_t)position->next - 1 + direction;
        if (index >= books)
            index = -1;
    }
    // Moving past either end arrives here as a negative index. The direction is tested again
    // because 0 with a stored position would give a valid index and then loop in place.
    if (index < 0 || (direction != 1 && direction != -1)) {
        status = QMC_ERR_INVALID_PARAMETER;
    } else {
        const void *pathList = OSLockObject(paths), *titleList = OSLockObject(titles);
        int32_t last = direction > 0 ? books - 1 : 0;
        uint16_t filled = 0;
        for (;;) {
            for (uint16_t a = 0; a < count; a++) {
                const qmcAttrDesc &r = attributes[a];
                // Each attribute has its own array with one slot per row: with size 64, row 2
                // starts at byte 128. The buffer must therefore hold size times the requested
                // rows.
                char *slot = (char *)r.buffer + (size_t)r.size * filled;
                const char *text = nullptr;
                uint16_t length = 0;
                if (r.selector == 22 || r.selector == 53) {
                    ListGetText(r.selector == 22 ? titleList : pathList, TRUE, (uint16_t)index, &text, &length);
                    // The copy takes a 16-bit size, so a larger slot is capped at 0xFFFF.
                    qmcStringCopy(session->charSetTable, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, text, length, slot,
                                  (uint16_t)(r.size > 0xFFFF ? 0xFFFF : r.size));
                } else {
                    *(uint32_t *)slot = r.selector == 86 ? 88 : 63;
                }
            }
            filled++;
            // Leaves before the index moves on, so it still names the last row filled, which the
            // stored position and `more` depend on.
            if (filled == *rows || index == last)
                break;
            index += direction;
        }
        OSUnlockObject(paths);
        OSUnlockObject(titles);
        *rows = filled;
        position->next = (uint32_t)index + 1;
        position->reserved = 0;
        *more = index != last;
    }
    // The lists live for one call only. A position is thus an index into a listing built anew each
    // time, and it shifts if the set of books changes in between.
    OSMemFree(paths);
    OSMemFree(titles);
    qmcUnlockSCB(session);
    return status;
}
