// Header fields of messages and the note items behind them.
#include "headers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "existing.h"
#include "messages.h"
#include "text.h"
#include "utilities.h"
#include "trace.h"

namespace {

// Reads and writes message properties by numeric selector, usually backed by a named item of the
// note or a field of the message being composed. GetMessageHeader checks a whole batch against a
// size table before Read fills the first buffer, so one bad request leaves them all untouched.
// SetMessageHeader locks a composed or an open message and hands it to Write, where the size is
// checked per selector. Subject, sender and similar text is translated with the session's
// character-set table on the way in and out. Categories are collected in memory first and put into
// the note by a separate call.
enum Size { EXACT, ANY, TEXT, AT_LEAST_33 };

// The selectors GetMessageHeader knows, with the size each one needs.
const struct {
    uint32_t selector;
    Size rule;
    // Compared for EXACT rows only; the minimums of TEXT and AT_LEAST_33 are written out in
    // CheckRequest.
    uint32_t size;
} kReadable[] = {
    {19, EXACT, 12}, {20, EXACT, 12}, {21, EXACT, 2},    {27, EXACT, 12},  {34, EXACT, 1292}, {35, TEXT, 0},
    {40, TEXT, 0},   {57, EXACT, 2},  {60, EXACT, 2},    {71, EXACT, 2},   {74, ANY, 0},      {78, EXACT, 12},
    {79, EXACT, 2},  {82, EXACT, 2},  {84, EXACT, 2},    {91, TEXT, 0},    {92, EXACT, 4},    {98, TEXT, 0},
    {100, AT_LEAST_33, 33}, {110, EXACT, 8}, {111, EXACT, 8}, {112, EXACT, 8}, {113, EXACT, 8}, {277, EXACT, 4},
    {278, EXACT, 4}, {279, EXACT, 4}, {280, TEXT, 0},
};

// Read casts and fills the buffers on the strength of this check and has no size tests of its own
// for fixed-width values. A selector added to Read therefore needs a row in kReadable with the
// width Read writes: selector 21 is listed with 2 because Flag copies a uint16_t.
StatusWord CheckRequest(const qmcAttrDesc &request)
{
    if (!request.buffer)
        return QMC_ERR_INVALID_PARAMETER;
    for (const auto &known : kReadable) {
        if (known.selector != request.selector)
            continue;
        // Selector 74 is in the table so that it is reported as unsupported instead of as an
        // unknown selector.
        if (request.selector == 74)
            return QMC_ERR_UNSUPPORTED;
        switch (known.rule) {
        case EXACT:
            return request.size == known.size ? QMC_OK : QMC_ERR_INVALID_PARAMETER;
        case TEXT:
            // Texts are copied into size - 2 bytes and a zero: a smaller buffer holds nothing.
            return request.size >= 2 ? QMC_OK : QMC_ERR_INVALID_PARAMETER;
        case AT_LEAST_33:
            return request.size >= 33 ? QMC_OK : QMC_ERR_BUFFER_TOO_SMALL;
        case ANY:
            return QMC_OK;
        }
    }
    return QMC_ERR_INVALID_SELECTOR;
}

// For items compared or parsed by this code, so no character-set translation is applied. The
// buffer starts as an empty string, which is the result if the call writes nothing, and its 256
// bytes bound the text.
std::string PlainText(NoteHandle note, const char *name)
{
    char text[256] = "";
    QSFItemGetText(note, name, text, sizeof text);
    return text;
}

// The length includes the two-byte type word, hence the extra 2 in the length test and in the
// copy. On failure `out` keeps its old content, so callers must test the result before using it.
bool Time(NoteHandle note, const char *name, TIMEDATE *out)
{
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length) ||
        type != OMBRA_TYPE_TIME || length < 2 + sizeof *out)
        return false;
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    if (bytes)
        memcpy(out, bytes + 2, sizeof *out);
    OSUnlockBlock(value);
    return bytes != nullptr;
}

// The delivery time, else the posting time, else the note's own.
TIMEDATE ArrivalTime(NoteHandle note, bool posted)
{
    TIMEDATE time = {};
    // Selector 111 passes `posted` as false and so skips from the delivery time straight to the
    // note's modification time; selectors 19 and 110 try the posting time in between.
    if (Time(note, "DeliveredDate", &time) || (posted && Time(note, "PostedDate", &time)))
        return time;
    QSFNoteGetInfo(note, NOTE_INFO_MODIFIED, &time);
    return time;
}

// An item that is missing, of another type or too short gives an all-zero qmcDate, so the caller's
// old bytes never show through.
void Date(NoteHandle note, const char *name, void *buffer)
{
    TIMEDATE time;
    if (Time(note, name, &time))
        qmcConvertOmbraDate(&time, (qmcDate *)buffer);
    else
        memset(buffer, 0, sizeof(qmcDate));
}

// The value is built in a local and copied bytewise, because the caller's buffer need not be
// aligned for a FILETIME. A null time gives zero, and so does a failed conversion, since
// qmcConvertFILETIME clears its output before returning FALSE.
void FileTime(const TIMEDATE *time, void *buffer)
{
    FILETIME ft = {};
    if (time)
        qmcConvertFILETIME(time, &ft);
    memcpy(buffer, &ft, sizeof ft);
}

void Flag(void *buffer, uint16_t value)
{
    memcpy(buffer, &value, sizeof value);
}

void Number(void *buffer, uint32_t value)
{
    memcpy(buffer, &value, sizeof value);
}

// Fills the recipient with the abbreviated sender name and an address of the form "name @ domain".
// Without a domain item the address is just the name.
void Sender(MemHandle table, NoteHandle note, qmcRecipient *from)
{
    memset(from, 0, sizeof *from);
    from->tag = QMC_RECIPIENT_TAG;
    from->nameKind = QMC_NAME_KIND;
    from->addressKind = QMC_NAME_KIND;
    uint16_t nameLength = qmcQSFItemGetText(table, note, TRUE, "From", from->name, 511);
    char domain[255] = "";
    uint16_t domainLength = qmcQSFItemGetText(table, note, FALSE, "FromDomain", domain, sizeof domain);
    if (!domainLength) {
        // The extra byte takes the terminating zero along; for an empty name it is the only byte
        // copied.
        memcpy(from->address, from->name, nameLength + 1);
        return;
    }
    char separator[16] = "";
    uint16_t separatorLength =
        qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, " @ ", QMC_WHOLE_TEXT, separator, sizeof separator);
    // The name as stored counts, not the part of it that abbreviation kept.
    uint32_t stored = qmcGetItemLen(note, "From", 4);
    // An address that might not fit stays empty from the memset instead of being cut. With a
    // stored name of 40 bytes abbreviated to 12, a separator of 3 and a domain of 10, the sum
    // tested is 40 + 3 + 10 + 1 = 54, although only 25 characters and a zero would be written.
    if ((stored > nameLength ? stored : nameLength) + separatorLength + domainLength + 1 > sizeof from->address)
        return;
    snprintf(from->address, sizeof from->address, "%s%s%s", from->name, separator, domain);
}

// Expects requests that CheckRequest has accepted: the casts and the `size - 1` terms rest on it.
// There is no status to return, so a missing item shows up as empty text, a zero date or the
// selector's default.
void Read(MemHandle table, MACB *message, const qmcAttrDesc &request)
{
    NoteHandle note = message->note;
    char *text = (char *)request.buffer;
    TIMEDATE time;
    switch (request.selector) {
    case 19:
        time = ArrivalTime(note, true);
        qmcConvertOmbraDate(&time, (qmcDate *)request.buffer);
        break;
    case 20:
        Date(note, "DeliveredDate", request.buffer);
        break;
    case 21:
        Flag(request.buffer, _stricmp(PlainText(note, "DeliveryReport").c_str(), "C") == 0);
        break;
    case 27:
        Date(note, "ExpirationDate", request.buffer);
        break;
    case 34:
        Sender(table, note, (qmcRecipient *)request.buffer);
        break;
    case 35:
        qmcQSFItemGetText(table, note, TRUE, "From", text, (uint16_t)(request.size - 1));
        break;
    case 40:
        qmcQSFItemGetText(table, note, FALSE, "InReplyTo", text, (uint16_t)(request.size - 1));
        break;
    case 57:
        Flag(request.buffer, 0);
        break;
    case 60:
        // Everything except "N" counts as yes, so a note without the item reads 1. With "C" both
        // this selector and 21 read 1.
        Flag(request.buffer, _stricmp(PlainText(note, "DeliveryReport").c_str(), "N") != 0);
        break;
    case 71: {
        std::string priority = PlainText(note, "DeliveryPriority");
        // 1 is the default for a missing item and for text that is not a single known letter: "h"
        // gives 2, but "High" gives 1.
        uint16_t value = 1;
        if (priority.size() == 1 && (priority[0] == 'H' || priority[0] == 'h'))
            value = 2;
        else if (priority.size() == 1 && (priority[0] == 'L' || priority[0] == 'l'))
            value = 0;
        Flag(request.buffer, value);
        break;
    }
    case 78:
        Date(note, "RespondBy", request.buffer);
        break;
    case 79:
        Flag(request.buffer, PlainText(note, "ReturnReceipt") == "1");
        break;
    case 82:
        Flag(request.buffer, (uint16_t)Cstrnum(PlainText(note, "MessageSensitivity").c_str()));
        break;
    case 84: {
        BOOL isSigned = FALSE, sealed = FALSE;
        // The call reports both states, but only the signature is passed on.
        QSFNoteIsSignedOrSealed(note, &isSigned, &sealed);
        Flag(request.buffer, isSigned ? 1 : 0);
        break;
    }
    case 91:
        qmcQSFItemGetText(table, note, FALSE, "Subject", text, (uint16_t)(request.size - 1));
        break;
    case 92:
        // This is the stored byte count without a terminating zero. Selector 91 returns the
        // translated text, whose length can differ from it.
        Number(request.buffer, qmcGetItemLen(note, "Subject", 7));
        break;
    case 98:
        // The size is clamped, not just cast: 65536 would become 0 as a uint16_t, and
        // qmcGetMessageType writes nothing for a size of 0.
        qmcGetMessageType(note, text, (uint16_t)(request.size > 0xFFFF ? 0xFFFF : request.size));
        break;
    case 100: {
        // 32 characters and the terminating zero, which matches the 33-byte minimum in
        // CheckRequest.
        char unid[33];
        UNIDToString(&message->unid, unid);
        qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, unid, QMC_WHOLE_TEXT, text,
                      (uint16_t)(request.size > 0xFFFF ? 0xFFFF : request.size));
        break;
    }
    case 110:
        time = ArrivalTime(note, true);
        FileTime(&time, request.buffer);
        break;
    case 111:
        time = ArrivalTime(note, false);
        FileTime(&time, request.buffer);
        break;
    case 112:
        FileTime(Time(note, "ExpirationDate", &time) ? &time : nullptr, request.buffer);
        break;
    case 113:
        break;  // accepted; nothing is kept for it
    case 277:
        Number(request.buffer, (uint32_t)Cstrnum(PlainText(note, "$MapiMessageFlags").c_str()));
        break;
    case 278:
        Number(request.buffer, (uint32_t)Cstrnum(PlainText(note, "$MapiStatus").c_str()));
        break;
    case 279:
        Number(request.buffer, (uint32_t)Cstrnum(PlainText(note, "$MapiAccess").c_str()));
        break;
    case 280: {
        std::string kind = PlainText(note, "$MapiMessageClass");
        // A note that carries no message class is reported as an ordinary one.
        if (kind.empty())
            kind = "IPM.Note";
        // One byte is kept for the zero. CheckRequest guarantees at least 2 bytes, so the
        // subtraction cannot wrap. With a size of 5 the room is 4 and "IPM.Note" comes out as
        // "IPM.".
        size_t room = request.size - 1;
        size_t n = kind.size() < room ? kind.size() : room;
        memcpy(text, kind.data(), n);
        text[n] = 0;
        break;
    }
    }
}

// A result of 0 makes qmcAddQSFTextItem store text without translation.
MemHandle TableOfSession(const SCB *session)
{
    return session ? session->charSetTable : 0;
}

// Puts a core error into the general status; a core status of 0 becomes QMC_OK.
StatusWord Core(CoreStatus core)
{
    return core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
}

// Takes exactly two bytes and copies them, as the caller's pointer need not be aligned. The range
// is left to the caller because it differs by selector: up to 1 for the yes/no flags, up to 2 for
// the priority.
bool Flag16(uint16_t size, const void *value, uint16_t *out)
{
    if (size != 2)
        return false;
    memcpy(out, value, 2);
    return true;
}

// The length is fixed at 1, so `text` must be a one-character string; anything after the first
// character would be dropped.
StatusWord SetFixed(NoteHandle note, const char *name, const char *text)
{
    return Core(QSFItemSetText(note, name, text, 1));
}

StatusWord SetDate(NoteHandle note, const char *name, uint16_t size, const void *value)
{
    if (size != sizeof(qmcDate))
        return QMC_ERR_INVALID_PARAMETER;
    TIME t;
    // The size test above has to come first, as this reads a whole qmcDate. The conversion fills
    // t.GM, which is what gets stored; if it fails the item keeps its old value and the status
    // carries no core error.
    if (!qmcConvertQMCDate((const qmcDate *)value, &t))
        return QMC_ERR_GENERAL;
    return Core(QSFItemSetTime(note, name, &t.GM));
}

// A 0/1 flag into a field of a message being composed.
StatusWord SetMessageFlag(MCB *composed, uint16_t size, const void *value, uint16_t *field)
{
    uint16_t flag;
    // `composed` is tested first because callers pass a null `field` along with a null message;
    // this keeps the store below from being reached.
    if (!composed || !Flag16(size, value, &flag) || flag > 1)
        return QMC_ERR_INVALID_PARAMETER;
    *field = flag;
    return QMC_OK;
}

// `composed` is null when the note belongs to an open message. Selectors kept in the composed
// message's block are refused then, while those that only write a note item work for both kinds.
StatusWord Write(SCB *session, NoteHandle note, MCB *composed, uint32_t selector, uint16_t size, const void *value)
{
    MemHandle table = TableOfSession(session);
    const char *text = (const char *)value;
    uint16_t flag = 0;
    switch (selector) {
    case 15:
        return Core(qmcAddQSFTextItem(table, note, 5, "ConversationID", 14, text, size));
    case 19:
        return composed ? SetPostedDateField(composed, size, value) : (StatusWord)QMC_ERR_INVALID_PARAMETER;
    case 21:
        if (!Flag16(size, value, &flag) || flag > 1)
            return QMC_ERR_INVALID_PARAMETER;
        // Switching the confirmation off stores "B", not "N", so selector 60 still reads 1
        // afterwards.
        return SetFixed(note, "DeliveryReport", flag ? "C" : "B");
    case 23:
        return SetMessageFlag(composed, size, value, composed ? &composed->saveOnClose : nullptr);
    case 24:
    case 84:
        // A gateway session may not set either field. For an open message the test is skipped, and
        // SetMessageFlag refuses the null `composed` instead.
        if (composed && session->gateway)
            return QMC_ERR_INVALID_HANDLE;
        return SetMessageFlag(composed, size, value,
                              composed ? (selector == 24 ? &composed->secure : &composed->sign) : nullptr);
    case 25:
        return QMC_ERR_UNSUPPORTED;
    case 27:
        return SetDate(note, "ExpirationDate", size, value);
    case 34:
        return composed ? SetFromField(composed, size, (const qmcRecipient *)value)
                        : (StatusWord)QMC_ERR_INVALID_PARAMETER;
    case 40:
        return Core(qmcAddQSFTextItem(table, note, 4, "InReplyTo", 9, text, size));
    case 42:
        // The size is not passed on: SetMessageCat measures the text itself, so the value must end
        // in a zero byte.
        return composed ? SetMessageCat(composed, text) : (StatusWord)QMC_ERR_INVALID_PARAMETER;
    case 59:
        if (!Flag16(size, value, &flag) || flag > 1)
            return QMC_ERR_INVALID_PARAMETER;
        return SetFixed(note, "NonDeliveryContents", flag ? "1" : "0");
    case 60:
        if (!Flag16(size, value, &flag))
            return QMC_ERR_INVALID_PARAMETER;
        // A confirmed report ("C") stays as it is.
        if (PlainText(note, "DeliveryReport") == "C")
            return QMC_OK;
        // Tested after the "C" case, so on a confirmed note any two-byte value is accepted and
        // changes nothing.
        if (flag > 1)
            return QMC_ERR_INVALID_PARAMETER;
        return SetFixed(note, "DeliveryReport", flag ? "B" : "N");
    case 71:
        if (!Flag16(size, value, &flag) || flag > 2)
            return QMC_ERR_INVALID_PARAMETER;
        return SetFixed(note, "DeliveryPriority", flag == 0 ? "L" : flag == 1 ? "N" : "H");
    case 78:
        return SetDate(note, "RespondBy", size, value);
    case 79:
        if (!Flag16(size, value, &flag) || flag > 1)
            return QMC_ERR_INVALID_PARAMETER;
        return SetFixed(note, "ReturnReceipt", flag ? "1" : "0");
    case 81:
        return SetMessageFlag(composed, size, value, composed ? &composed->keepCopy : nullptr);
    case 82: {
        // Accepts 0 to 3 and 16384 to 65535. The largest value has five digits, which with the
        // zero fits the 8-byte buffer.
        if (!Flag16(size, value, &flag) || (flag >= 4 && flag < 16384))
            return QMC_ERR_INVALID_PARAMETER;
        char number[8];
        int length = snprintf(number, sizeof number, "%u", flag);
        // Table 0 skips the translation, which plain digits do not need.
        return Core(qmcAddQSFTextItem(0, note, 4, "MessageSensitivity", 18, number, (uint16_t)length));
    }
    case 91:
        return Core(qmcAddQSFTextItem(table, note, 5, "Subject", 7, text, size));
    case 277:
    case 278:
    case 279: {
        if (size != 4)
            return QMC_ERR_INVALID_PARAMETER;
        uint32_t number;
        // Copied because the caller's pointer need not be aligned. The number is stored as decimal
        // text, at most the ten digits of 4294967295, and Read turns it back with Cstrnum.
        memcpy(&number, value, 4);
        char digits[16];
        int length = snprintf(digits, sizeof digits, "%lu", (unsigned long)number);
        const char *name = selector == 277 ? "$MapiMessageFlags" : selector == 278 ? "$MapiStatus" : "$MapiAccess";
        return Core(QSFItemSetText(note, name, digits, (uint16_t)length));
    }
    case 280:
        return Core(qmcAddQSFTextItem(table, note, 5, "$MapiMessageClass", 17, text, size));
    }
    return QMC_ERR_INVALID_PARAMETER;
}

}  // namespace

StatusWord GetMessageHeader(MemHandle handle, uint16_t count, qmcAttrDesc *requests)
{
    qmcTrace("GetMessageHeader\n");
    if (!count || !requests)
        return QMC_ERR_INVALID_PARAMETER;
    // The first request that fails decides the status, before the message is even locked.
    for (uint16_t i = 0; i < count; i++)
        if (StatusWord status = CheckRequest(requests[i]))
            return status;
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    // An open message reaches its session in two steps, through its container. A composed message
    // has the session as its direct parent, as SetMessageHeader shows.
    MCCB *container = (MCCB *)message->head.parentPtr;
    MemHandle table = TableOfSession((SCB *)container->head.parentPtr);
    for (uint16_t i = 0; i < count; i++)
        Read(table, message, requests[i]);
    qmcUnlockMACB(message);
    return QMC_OK;
}

// `composing` says what kind of block the handle is and so which lock is tried. If the lock fails,
// its status is returned and nothing is written.
StatusWord SetMessageHeader(MemHandle handle, uint32_t selector, uint16_t composing, uint16_t size, const void *value)
{
    if (!value)
        return QMC_ERR_INVALID_PARAMETER;
    StatusWord status;
    if (composing) {
        MCB *message = nullptr;
        if ((status = qmcLockMCB(handle, &message)) != 0)
            return status;
        status = Write((SCB *)message->head.parentPtr, message->note, message, selector, size, value);
        qmcUnlockMCB(message);
    } else {
        MACB *message = nullptr;
        if ((status = qmcLockMACB(handle, &message)) != 0)
            return status;
        MCCB *container = (MCCB *)message->head.parentPtr;
        status = Write((SCB *)container->head.parentPtr, message->note, nullptr, selector, size, value);
        qmcUnlockMACB(message);
    }
    return status;
}

// Only a gateway session may set the sender, and the name must not be empty. The record's address
// part is not looked at.
StatusWord SetFromField(MCB *message, uint16_t size, const qmcRecipient *from)
{
    SCB *session = (SCB *)message->head.parentPtr;
    if (!session->gateway || size != sizeof *from || !from ||
        (from->nameKind != QMC_NAME_KIND && from->nameKind != QMC_NAME_KIND_ALT) || !from->name[0])
        return QMC_ERR_INVALID_PARAMETER;
    // 0x45 contains the 0x40 bit, which makes qmcAddQSFTextItem canonicalize the name before
    // storing it. QMC_WHOLE_TEXT has the name measured there, so it must be zero-terminated.
    return Core(qmcAddQSFTextItem(session->charSetTable, message->note, 0x45, "From", 4, from->name, QMC_WHOLE_TEXT));
}

StatusWord SetPostedDateField(MCB *message, uint16_t size, const void *date)
{
    return SetDate(message->note, "PostedDate", size, date);
}

// Collects the category in the message's in-memory list only; qmcAddCategories later writes the
// list to the note.
StatusWord SetMessageCat(MCB *message, const char *category)
{
    if (!category)
        return QMC_ERR_INVALID_PARAMETER;
    SCB *session = (SCB *)message->head.parentPtr;
    // The current count serves as the index of the new entry, so categories keep the order in
    // which they were added. The call updates the list's byte size through the pointer.
    CoreStatus core = qmcListAddEntry(session->charSetTable, message->categories.list, TRUE, FALSE,
                                      &message->categories.size, message->categories.count, category,
                                      (uint16_t)strlen(category));
    if (core)
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    // Advanced only after success, so that it stays the index of the next free place.
    message->categories.count++;
    return QMC_OK;
}

// Rewrites the note's "Categories" item from the collected list. The item's form follows the
// number of entries: empty text for none, plain text for one, a text list for more.
StatusWord qmcAddCategories(MCB *message)
{
    NoteHandle note = message->note;
    // The old item goes first, since an append would otherwise add a second item of the same name.
    // Having none to delete is no error.
    CoreStatus core = QSFItemDeleteByName(note, "Categories");
    if (core && core != CORE_ERR_NO_ITEM)
        return Core(core);
    const uint8_t *list = (const uint8_t *)OSLockObject(message->categories.list);
    uint16_t count = list ? ListGetNumEntries(list, TRUE) : 0;
    if (count == 0) {
        core = QSFItemSetText(note, "Categories", "", 0);
    } else if (count == 1) {
        const char *text = nullptr;
        uint16_t length = 0;
        core = ListGetText(list, TRUE, 0, &text, &length);
        if (!core)
            core = QSFItemSetText(note, "Categories", text, length);
    } else {
        // The list in memory begins with its type word, but the append takes the type as an
        // argument. Both pointer and size therefore skip 2 bytes: a list of 30 bytes is stored as
        // 28.
        core = QSFItemAppend(note, ITEM_SUMMARY, "Categories", 10, OMBRA_TYPE_TEXT_LIST, list + 2,
                             message->categories.size - 2u);
    }
    if (list)
        OSUnlockObject(message->categories.list);
    return Core(core);
}

// Replaces a text item: the text is translated if there is a table, canonicalized as a name if
// flag 0x40 is set, and then stored under the given flags. `out` and `outLength` follow the latest
// form of the text through these steps.
CoreStatus qmcAddQSFTextItem(MemHandle table, NoteHandle note, uint16_t flags, const char *name, uint16_t nameLength,
                             const char *text, uint16_t textLength)
{
    // Null text is allowed with length 0 and stores an empty value.
    if (!name || (!text && textLength))
        return CORE_ERR_BADARG;
    if (nameLength == QMC_WHOLE_TEXT)
        nameLength = (uint16_t)strlen(name);
    if (textLength == QMC_WHOLE_TEXT)
        textLength = text ? (uint16_t)strlen(text) : 0;
    char stack[1536];
    char *buffer = stack;
    MemHandle block = 0;
    const char *out = text;
    uint16_t outLength = textLength;
    if (table && textLength) {
        // Room for six output bytes per input byte. 256 bytes need 1536 and still fit the stack
        // buffer; 257 need 1542 and take a heap block. Above 10901 bytes the cap of 65406 applies,
        // which keeps the size within the uint16_t that qmcStringCopy is given.
        uint32_t need = (uint32_t)textLength * 6;
        if (need > 0xFF7E)
            need = 0xFF7E;
        if (need > sizeof stack) {
            CoreStatus core = OSMemAlloc(0, need, &block);
            if (core)
                return core;
            buffer = (char *)OSLockObject(block);
        }
        outLength = qmcStringCopy(table, QMC_COPY_IMPORT, text, textLength, buffer, (uint16_t)need);
        out = buffer;
    }
    // Declared at function level because `out` may point here until the append is done.
    char name256[QMC_NAME_BUFFER];
    if (flags & 0x40) {
        outLength = qmcCanonicalize(out, outLength, FALSE, name256, sizeof name256);
        out = name256;
    }
    // Deleting needs a zero-terminated name, whereas the caller's name comes with a length and may
    // lack the zero. The copy is cut at 255 characters.
    char itemName[256];
    uint16_t n = nameLength < sizeof itemName - 1 ? nameLength : (uint16_t)(sizeof itemName - 1);
    memcpy(itemName, name, n);
    itemName[n] = 0;
    // Deleting first leaves one item of the name instead of two. A missing item is fine, but any
    // other error skips the append and is returned.
    CoreStatus core = QSFItemDeleteByName(note, itemName);
    if (!core || core == CORE_ERR_NO_ITEM)
        core = QSFItemAppend(note, flags, name, nameLength, OMBRA_TYPE_TEXT, out, outLength);
    // Freed only after the append, since `out` may point into the block.
    if (block) {
        OSUnlockObject(block);
        OSMemFree(block);
    }
    return core;
}

// Returns the number of bytes copied, or 0 with an empty string if there is no usable text. Of a
// text list only the first entry is read.
uint16_t qmcQSFItemGetText(MemHandle table, NoteHandle note, BOOL abbreviate, const char *name, char *buffer,
                           uint16_t size)
{
    if (!buffer || !size)
        return 0;
    // Emptied up front so that each early return below leaves a terminated string.
    buffer[0] = 0;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!name || QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length) || length < 2)
        return 0;
    if (type != OMBRA_TYPE_TEXT && type != OMBRA_TYPE_TEXT_LIST)
        return 0;
    const char *bytes = (const char *)OSLockBlock(value, nullptr);
    uint16_t copied = 0;
    if (bytes) {
        const char *text = bytes + 2;
        // Clamped before the cast: a value of 70002 bytes has 70000 of text and is read as 65535,
        // not as the 4464 a bare cast would give.
        uint16_t textLength = (uint16_t)(length - 2 > 0xFFFF ? 0xFFFF : length - 2);
        // FALSE tells the list calls that the pointer is already past the type word. An empty
        // list, or an entry that cannot be read, counts as no text.
        if (type == OMBRA_TYPE_TEXT_LIST &&
            (ListGetNumEntries(bytes + 2, FALSE) == 0 || ListGetText(bytes + 2, FALSE, 0, &text, &textLength)))
            textLength = 0;
        if (textLength)
            copied = qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE | (abbreviate ? QMC_COPY_NAME : 0),
                                   text, textLength, buffer, size);
    }
    OSUnlockBlock(value);
    return copied;
}

// Byte length of a value without its type word, so a plain text of total length 12 gives 10. A
// text list gives the length of its first entry, in line with what qmcQSFItemGetText reads. The
// text is measured as stored, before any translation.
uint32_t qmcGetItemLen(NoteHandle note, const char *name, uint16_t nameLength)
{
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!name || QSFItemInfo(note, name, nameLength, nullptr, &type, &value, &length) || length < 2)
        return 0;
    if (type != OMBRA_TYPE_TEXT_LIST)
        return length - 2;
    const char *bytes = (const char *)OSLockBlock(value, nullptr);
    const char *text = nullptr;
    uint16_t textLength = 0;
    if (!bytes || ListGetNumEntries(bytes + 2, FALSE) == 0 || ListGetText(bytes + 2, FALSE, 0, &text, &textLength))
        textLength = 0;
    OSUnlockBlock(value);
    return textLength;
}

// Counts the entries of a text list; a plain text item counts as one entry if it is not empty.
// Missing items and other types give 0.
uint16_t myQSFItemGetTextListEntries(NoteHandle note, const char *name)
{
    if (!name)
        return 0;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length))
        return 0;
    // The value block starts with its type word.
    uint32_t bytes = length >= 2 ? length - 2 : 0;
    if (type == OMBRA_TYPE_TEXT)
        return bytes ? 1 : 0;
    if (type != OMBRA_TYPE_TEXT_LIST || bytes < 2)
        return 0;
    const char *data = (const char *)OSLockBlock(value, nullptr);
    if (!data)
        return 0;
    const char *list = data + 2;
    uint16_t count = ListGetNumEntries(list, FALSE);
    // A list whose single entry is empty counts as having none, just like an empty text item.
    // Longer lists are counted as they are, empty entries included.
    if (count == 1) {
        const char *text;
        uint16_t textLength = 0;
        if (!ListGetText(list, FALSE, 0, &text, &textLength) && !textLength)
            count = 0;
    }
    OSUnlockBlock(value);
    return count;
}

// Derives the type from the note's "Form" item if there is one, otherwise takes the "MessageType"
// text unchanged. The result is cut to the buffer and always terminated.
void qmcGetMessageType(NoteHandle note, char *buffer, uint16_t size)
{
    if (!buffer || !size)
        return;
    buffer[0] = 0;
    const char *type = nullptr;
    std::string form;
    // Only the item's existence is asked for, so a note with an empty "Form" still takes this
    // branch and does not fall back to "MessageType".
    if (QSFItemInfo(note, "Form", 4, nullptr, nullptr, nullptr, nullptr) == 0) {
        char text[512] = "";
        QSFItemGetText(note, "Form", text, sizeof text);
        form = text;
        static const struct {
            const char *form, *type;
        } kTypes[] = {{"Memo", "VIM_MAIL"}, {"Reply", "VIM_MAIL"}, {"Delivery Report", "QMC_DLR"},
                      {"NonDelivery Report", "QMC_NDLR"}, {"Return Receipt", "QMC_RTRC"}};
        // A form that is not in the table is returned under its own name. The comparison ignores
        // case, so "reply" also gives "VIM_MAIL". `type` may point into `form`, which is why that
        // string is declared outside the branch.
        type = form.c_str();
        for (const auto &known : kTypes)
            if (!_stricmp(form.c_str(), known.form))
                type = known.type;
    } else {
        char text[512] = "";
        QSFItemGetText(note, "MessageType", text, sizeof text);
        form = text;
        type = form.c_str();
    }
    // strncpy adds no zero when the text fills the space, so the line after it sets one.
    strncpy(buffer, type, size - 1);
    buffer[size - 1] = 0;
}

// Finds value `index` in a summary buffer: four header bytes with the count at offset 2, a table
// of two-byte sizes, then the values back to back, each beginning with its type word. Returns 0
// only when the index is past the count. `value` points into the summary and is valid only as long
// as that is.
int qmcExtractSummaryValue(const void *summary, uint16_t index, const void **value, uint16_t *length, uint16_t *type)
{
    *value = nullptr;
    *length = 0;
    *type = 0;
    const uint8_t *bytes = (const uint8_t *)summary;
    uint16_t count;
    memcpy(&count, bytes + 2, 2);
    if (index >= count)
        return 0;
    // Values start after the size table, and the sizes before `index` are added up to reach the
    // wanted one. With sizes 6, 0 and 10 they start at 4 + 2 * 3 = 10; index 2 lies at 10 + 6 + 0
    // = 16, its type at 16, its data at 18 with length 8.
    const uint8_t *at = bytes + 4 + 2 * count;
    for (uint16_t i = 0; i < index; i++) {
        uint16_t skip;
        // Read with memcpy because nothing in the buffer is sure to be aligned.
        memcpy(&skip, bytes + 4 + 2 * i, 2);
        at += skip;
    }
    uint16_t size;
    memcpy(&size, bytes + 4 + 2 * index, 2);
    // An empty slot exists but has no type word: the result is 1 with a null value, length 0 and
    // type 0.
    if (size == 0)
        return 1;
    memcpy(type, at, 2);
    *length = size >= 2 ? (uint16_t)(size - 2) : 0;
    *value = *length ? at + 2 : nullptr;
    return 1;
}
