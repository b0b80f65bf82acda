// The log object: entries written to every output open at the time.
#include "log.h"

#include "database.h"
#include "document.h"
#include "errors.h"
#include "item.h"
#include "pool.h"
#include "resources.h"
#include "session.h"
#include "values.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace objext {

namespace {

// Member ids that the three dispatch methods switch on: 1311 to 1316 are properties, 1318 to 1324
// are methods.
enum : uint32_t {
    LOG_LOGERRORS = 1311,
    LOG_LOGACTIONS = 1312,
    LOG_NUMACTIONS = 1313,
    LOG_NUMERRORS = 1314,
    LOG_OVERWRITEFILE = 1315,
    LOG_PROGRAMNAME = 1316,
    LOG_OPENOMBRALOG = 1318,
    LOG_OPENFILELOG = 1319,
    LOG_LOGACTION = 1320,
    LOG_LOGERROR = 1321,
    LOG_OPENMAILLOG = 1322,
    LOG_CLOSE = 1323,
    LOG_LOGEVENT = 1324
};

enum : uint16_t {
    MSG_OPEN_LOG_DB_FAILED = 4135,
    MSG_OPEN_LOG_FILE_FAILED = 4136,
    MSG_NO_TEXT_FIELD = 4137,
    MSG_OPEN_MAIL_LOG_FAILED = 4138,
    MSG_EVENT_FAILED = 4169,
    MSG_BAD_PATH = 4157,
    MSG_BAD_EVENT_TYPE = 4170,
    MSG_BAD_SEVERITY = 4171,
    MSG_NOT_ON_SERVER = 4215
};

// Ids for LoadText; each use passes an English fallback, so a log entry keeps its wording when the
// table has no such text.
enum : uint16_t { TEXT_ERROR_LABEL = 22, TEXT_ACTION = 23, TEXT_ERROR = 24, TEXT_LOG_ENTRY = 25, TEXT_STARTING = 26 };

const uint32_t kMailFont = 0x0A000000;
const uint32_t kNewParagraph = COMP_PARA_LINE;

const uint16_t kLabelSize = 20;
const uint16_t kTimeSize = 80;
// Holds only the head of a line, since descriptions are written separately and are not cut to it.
// The longest head is 79 characters of time, 19 of label, 10 digits and 6 of punctuation, 114 in
// all.
const uint16_t kLineSize = 512;
const char kNewLine[] = "\r\n";

// Text `id` of the library's table, or `fallback` when it cannot be loaded.
void LoadText(uint16_t id, const char* fallback, char* buffer, uint16_t size)
{
    if (!RMLoadString(id, buffer, size))
        snprintf(buffer, size, "%s", fallback);
}

// Sets `now` and its text. When the conversion fails the text is empty, so callers can still
// format the line, only without a time. The buffer must hold kTimeSize bytes.
void LogTime(TIMEDATE* now, char* buffer)
{
    OSCurrentTIMEDATE(now);
    uint16_t length = 0;
    if (ConvertTIMEDATEToText(nullptr, nullptr, now, buffer, kTimeSize, &length))
        buffer[0] = 0;
}

uint16_t Length(const char* text)
{
    // The cap keeps the cast from wrapping: a text of 70000 characters counts as 65534, where a
    // plain cast would give 4464. Null counts as 0, which lets callers pass optional texts.
    return text ? (uint16_t)strnlen(text, 0xFFFE) : 0;
}

CoreStatus AppendText(NoteHandle note, const char* name, const char* text)
{
    return QSFItemAppend(note, ITEM_SUMMARY, name, Length(name), OMBRA_TYPE_TEXT, text, Length(text));
}

}  // namespace

ALog::ALog(AOSession* owner, const char* programName)
    : AOmbra(programName, owner->instance, CLASS_LOG), session(owner),
      userName(RVBEStrDup(owner->instance, owner->UserName())), userNameLength(Length(owner->UserName()))
{
    session->AOSAddObjToList(this);
}

ALog::~ALog()
{
    // Close comes first because sending the memo and closing the outputs still need the object's
    // state; only then are the user name and the place in the session's list given up.
    Close();
    RVBEFree(userName);
    session->AOSRemoveObjFromList(this);
}

void ALog::AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case LOG_LOGERRORS:
        SetBoolean(target, logErrors != 0);
        break;
    case LOG_LOGACTIONS:
        SetBoolean(target, logActions != 0);
        break;
    case LOG_NUMACTIONS:
        SetInteger(target, (int16_t)numActions);
        break;
    case LOG_NUMERRORS:
        SetInteger(target, (int16_t)numErrors);
        break;
    case LOG_OVERWRITEFILE:
        SetBoolean(target, overwriteFile != 0);
        break;
    case LOG_PROGRAMNAME:
        // The program name may be null, which reads as an empty string.
        SetString(instance, target, name ? name : "");
        break;
    default:
        AOmbra::AOGetProp(desc, prop);
        break;
    }
}

void ALog::AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case LOG_LOGERRORS:
        // Stored as given, not reduced to 0 or 1: the getter and LogError both test for nonzero,
        // so 5 switches error logging on just as 1 does. The two counters have no case here and go
        // to the base class.
        logErrors = (uint16_t)IntegerArgument(prop->value);
        break;
    case LOG_LOGACTIONS:
        logActions = (uint16_t)IntegerArgument(prop->value);
        break;
    case LOG_OVERWRITEFILE:
        overwriteFile = (uint16_t)IntegerArgument(prop->value);
        break;
    case LOG_PROGRAMNAME: {
        ArgumentText text(instance, prop->value);
        SetProgramName(text.get());
        break;
    }
    default:
        AOmbra::AOSetProp(desc, prop);
        break;
    }
}

void ALog::SetProgramName(const char* text)
{
    RVBEFree(name);
    name = RVBEStrDup(instance, text);
}

// Returns 0 for each known member even if the operation failed, because failures are raised by the
// called method itself. The ArgumentText objects are scoped to their case so that the texts
// outlive the call that uses them.
uint16_t ALog::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case LOG_OPENOMBRALOG: {
        ArgumentText server(instance, &values[0]), file(instance, &values[1]);
        OpenOmbraLog(server.get(), file.get());
        return 0;
    }
    case LOG_OPENFILELOG: {
        ArgumentText path(instance, &values[0]);
        OpenFileLog(path.get());
        return 0;
    }
    case LOG_LOGACTION: {
        ArgumentText description(instance, &values[0]);
        // Null becomes an empty text here because WriteMailLine appends the description to a
        // std::string, which must not be given null.
        LogAction(description.get() ? description.get() : "");
        return 0;
    }
    case LOG_LOGERROR: {
        ArgumentText description(instance, &values[1]);
        LogError((uint32_t)LongArgument(&values[0]), description.get() ? description.get() : "");
        return 0;
    }
    case LOG_OPENMAILLOG: {
        ArgumentText subject(instance, &values[1]);
        OpenMailLog(&values[0], subject.get());
        return 0;
    }
    case LOG_CLOSE:
        Close();
        return 0;
    case LOG_LOGEVENT: {
        ArgumentText text(instance, &values[0]), queue(instance, &values[1]);
        LogEvent(text.get(), queue.get(), IntegerArgument(&values[2]), IntegerArgument(&values[3]));
        return 0;
    }
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

void ALog::OpenOmbraLog(const char* server, const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    // The core writes up to 256 bytes of "server!!file"; a longer pair would be cut to another database.
    char path[256];
    // The 3 stands for "!!" and the terminating zero: a server of 100 characters and a file of 153
    // make exactly 256 and pass, while 154 is refused. The length is tested first, so the core is
    // not called with a pair that is too long. A refused path leaves the log database that is
    // already open in use.
    if (Length(server) + Length(fileName) + 3u > sizeof path ||
        OSPathNetConstruct(nullptr, server ? server : "", fileName, path)) {
        AORaiseError(MSG_BAD_PATH, server ? server : "", fileName);
        return;
    }
    // A second open replaces the log database; the first is closed, not left open.
    if (database)
        QSFDbClose(database);
    database = 0;
    RVBEFree(databasePath);
    databasePath = RVBEStrDup(instance, path);
    // On failure both handle and path are cleared, so LogAction and LogError see no database and
    // skip this output. The general message is raised only if AORaiseOmbraErr returns nonzero.
    if (CoreStatus status = QSFDbOpen(path, &database)) {
        database = 0;
        RVBEFree(databasePath);
        databasePath = nullptr;
        if (AORaiseOmbraErr(status, path))
            AORaiseError(MSG_OPEN_LOG_DB_FAILED, path);
    }
}

void ALog::OpenFileLog(const char* path)
{
    if (session->AOSCheckRestricted(AGENT_PERMIT_DISK))
        return;
    if (!path || !*path)
        return;
    // Unlike OpenOmbraLog, which checks the path first, this closes the old file before the new
    // path is examined, so a failed open leaves no file log at all.
    if (file)
        OSFileClose(file);
    file = 0;
    RVBEFree(filePath);
    filePath = nullptr;
    BOOL isDirectory = FALSE;
    // A missing file is no error here: CORE_ERR_NO_FILE is turned into 0 and the file is created
    // below. A directory is turned into an error, and any other status is kept and reported.
    CoreStatus status = OSFileExistCheck(path, &isDirectory);
    bool exists = status == 0;
    if (exists && isDirectory)
        status = CORE_ERR_IS_DIRECTORY;
    else if (status == CORE_ERR_NO_FILE)
        status = 0;
    if (!status) {
        // An existing file is kept unless overwriteFile is set. Seeking to its size makes writes
        // append: in a file of 1200 bytes the first one lands at offset 1200.
        if (exists && !overwriteFile) {
            uint32_t size = 0;
            status = OSFileOpen(path, 1, &file);
            if (!status)
                status = OSFileSize(file, &size);
            if (!status)
                status = OSFileSeek(file, size);
        } else {
            status = OSFileCreate(path, 1, &file);
        }
    }
    if (status) {
        // The open may have succeeded before the size or the seek failed, so the handle has to be
        // closed here.
        if (file)
            OSFileClose(file);
        file = 0;
        if (AORaiseOmbraErr(status, path))
            AORaiseError(MSG_OPEN_LOG_FILE_FAILED, path);
        return;
    }
    filePath = RVBEStrDup(instance, path);
    // WriteFileLine starts each entry with its own line break, so this extra one leaves an empty
    // line between earlier content and the entries of this opening.
    OSFileWrite(file, kNewLine, 2);
}

// The break goes before the entry, not after it, so the file ends without one. For a program named
// Payroll an action reads "Payroll: ", the time, ": " and the description. The caller must have
// checked that `file` is open.
void ALog::WriteFileLine(const char* head, const char* description)
{
    OSFileWrite(file, kNewLine, 2);
    if (name) {
        OSFileWrite(file, name, Length(name));
        OSFileWrite(file, ": ", 2);
    }
    OSFileWrite(file, head, Length(head));
    OSFileWrite(file, description, Length(description));
}

void ALog::WriteEntry(bool error, uint32_t code, const char* description)
{
    NoteHandle entry = 0;
    if (QSFNoteCreate(database, &entry))
        return;
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    char kind[kLabelSize], form[kLabelSize];
    LoadText(error ? TEXT_ERROR : TEXT_ACTION, error ? "Error" : "Action", kind, sizeof kind);
    LoadText(TEXT_LOG_ENTRY, "Log Entry", form, sizeof form);
    // From here on each append runs only while status is 0, so the first failure skips the rest,
    // and the note is then closed without being stored.
    CoreStatus status = QSFItemAppend(entry, ITEM_SUMMARY, "A$LOGTIME", 9, OMBRA_TYPE_TIME, &now, sizeof now);
    if (!status && userName)
        status = QSFItemAppend(entry, ITEM_SUMMARY, "A$USER", 6, OMBRA_TYPE_TEXT, userName, userNameLength);
    if (!status && name)
        status = AppendText(entry, "A$PROGNAME", name);
    if (!status)
        status = AppendText(entry, "A$LOGTYPE", kind);
    if (!status && !error)
        status = AppendText(entry, "A$ACTION", description);
    if (!status && error) {
        // Number items hold a double, which represents every 32-bit code exactly.
        double number = code;
        status = QSFItemAppend(entry, ITEM_SUMMARY, "A$ERRCODE", 9, OMBRA_TYPE_NUMBER, &number, sizeof number);
    }
    if (!status && error)
        status = AppendText(entry, "A$ERRMSG", description);
    if (!status) {
        AppendText(entry, "Form", form);
        QSFNoteUpdate(entry, 0);
    }
    // The entry is not read again: its copy is released at once.
    QSFNoteClose(entry);
}

// With logActions at 0 the call does nothing and is not counted. Otherwise the entry goes to each
// output that is open, and the count rises by one per call, even when several outputs or none are
// open.
void ALog::LogAction(const char* description)
{
    if (!logActions)
        return;
    if (database)
        WriteEntry(false, 0, description);
    if (file) {
        TIMEDATE now;
        char time[kTimeSize];
        LogTime(&now, time);
        char head[kLineSize];
        snprintf(head, sizeof head, "%s: ", time);
        WriteFileLine(head, description);
    }
    if (memo)
        WriteMailLine("", description);
    numActions++;
}

void ALog::LogError(uint32_t code, const char* description)
{
    if (!logErrors)
        return;
    char label[kLabelSize];
    LoadText(TEXT_ERROR_LABEL, "Error ", label, sizeof label);
    if (database)
        WriteEntry(true, code, description);
    if (file) {
        TIMEDATE now;
        char time[kTimeSize];
        LogTime(&now, time);
        char head[kLineSize];
        // The label brings its own trailing space, so code 4135 gives "Error (4135): " after the
        // time. The mail head below leaves the time out because WriteMailLine adds it.
        snprintf(head, sizeof head, "%s: %s(%lu): ", time, label, (unsigned long)code);
        WriteFileLine(head, description);
    }
    if (memo) {
        char head[kLineSize];
        snprintf(head, sizeof head, "%s(%lu): ", label, (unsigned long)code);
        WriteMailLine(head, description);
    }
    numErrors++;
}

// Works apart from the log outputs: it needs no open log, ignores logActions and logErrors and
// changes neither counter.
void ALog::LogEvent(const char* text, const char* queue, int16_t type, int16_t severity)
{
    if (!session->onServer) {
        AORaiseError(MSG_NOT_ON_SERVER);
        return;
    }
    // Types 0 to 9 and severities 1 to 5 pass. The checks must precede the casts to uint16_t
    // below, which would turn -1 into 65535. They also come before the test for empty text, so a
    // bad type is raised even when there is nothing to log.
    if (type < 0 || type >= 10) {
        AORaiseError(MSG_BAD_EVENT_TYPE);
        return;
    }
    if (severity < 1 || severity > 5) {
        AORaiseError(MSG_BAD_SEVERITY);
        return;
    }
    if (!text || !*text)
        return;
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    if (CoreStatus status = EventQueuePut(queue ? queue : "", 0, (uint16_t)type, (uint16_t)severity, &now, 1,
                                          Length(text), text))
        AORaiseCore(status, MSG_EVENT_FAILED, nullptr, text);
}

void ALog::DiscardMail()
{
    // The body is discarded first, while the memo it was created on still exists; deleting the
    // mail database then takes the memo with it.
    if (body)
        CompoundTextDiscard(body);
    body = 0;
    memo = nullptr;  // the mail database deletes it
    delete mailDatabase;
    mailDatabase = nullptr;
}

void ALog::OpenMailLog(const RVsValue* recipients, const char* subject)
{
    // Opening again replaces the memo (and the body being written into it) without sending it.
    DiscardMail();
    mailDatabase = new (instance) AODatabase(session, nullptr, nullptr, false);
    if (!mailDatabase)
        return;
    if (CoreStatus status = mailDatabase->AODOpenMail()) {
        // The message reads the database's name, so it has to be raised before DiscardMail deletes
        // that object.
        AORaiseCore(status, MSG_OPEN_MAIL_LOG_FAILED, nullptr, mailDatabase->name ? mailDatabase->name : "");
        DiscardMail();
        return;
    }
    memo = new (instance) AONote(mailDatabase, 0);
    // A memo whose note handle is 0 could not be created; the mail database is then dropped as
    // well, and no mail log is open.
    if (!memo || !memo->note) {
        DiscardMail();
        return;
    }
    const RVsValue* sendTo = Deref(recipients);
    ItemValue value;
    // Recipients that are omitted, empty or not convertible leave the memo without a SendTo item;
    // the log is opened all the same.
    if (sendTo && !Omitted(sendTo) && (sendTo->type & RVTYPE_BASE_MASK) != RVTYPE_EMPTY &&
        AOIFormatFromVariant(this, recipients, &value))
        QSFItemAppend(memo->note, ITEM_SUMMARY, "SendTo", 6, value.type, value.bytes.data(), (uint32_t)value.bytes.size());
    if (subject && *subject)
        AppendText(memo->note, "Subject", subject);
    if (name) {
        char starting[128], text[20];
        LoadText(TEXT_STARTING, "starting", text, sizeof text);
        snprintf(starting, sizeof starting, "%s %s", name, text);
        // Goes through LogAction, so the line "Payroll starting" also reaches an open database and
        // file log, counts as an action, and is left out when logActions is 0.
        LogAction(starting);
    }
}

bool ALog::MailBody()
{
    if (body)
        return true;
    CoreStatus status = CompoundTextCreate(memo->note, "Body", &body);
    if (!status) {
        COMPOUNDSTYLE style;
        CompoundTextInitStyle(&style);
        style.spacingAfter = 1;
        style.leftMargin = 1440;
        style.firstLineLeftMargin = 1440;
        style.tabs = 720;  // stops every 720: at 720, 1440 and 2160
        status = CompoundTextDefineStyle(body, "Normal", &style, &bodyStyle);
    }
    if (status) {
        if (body)
            CompoundTextDiscard(body);
        body = 0;
        // With memo null, later calls skip the mail output instead of trying again and raising the
        // error for each entry. The mail database stays until Close or the next OpenMailLog.
        delete memo;
        memo = nullptr;
        AORaiseCore(status, MSG_NO_TEXT_FIELD);
        return false;
    }
    return true;
}

void ALog::WriteMailLine(const char* head, const char* description)
{
    if (!MailBody())
        return;
    TIMEDATE now;
    // Two bytes more than LogTime may fill, which makes room for the " \t" appended next.
    char time[kTimeSize + 2];
    LogTime(&now, time);
    std::strcat(time, " \t");
    CompoundTextAddText(body, bodyStyle, kMailFont, kNewLine, 2, kNewLine, kNewParagraph, nullptr);
    CompoundTextAddText(body, bodyStyle, kMailFont, time, Length(time), kNewLine, 0, nullptr);
    // Built as a std::string so that a description of any length goes into the memo whole.
    std::string line = std::string(head) + description;
    CompoundTextAddText(body, bodyStyle, kMailFont, line.c_str(), (uint32_t)line.size(), kNewLine, kNewParagraph,
                        nullptr);
}

// Each handle and path is reset after its release, so a second call, such as the destructor's
// after an explicit Close, finds nothing to do. The counters are kept.
void ALog::Close()
{
    if (database)
        QSFDbClose(database);
    database = 0;
    RVBEFree(databasePath);
    databasePath = nullptr;
    if (file)
        OSFileClose(file);
    file = 0;
    RVBEFree(filePath);
    filePath = nullptr;
    // The body has to be closed before Send so that its text is in the note that goes out. If
    // closing fails it is discarded, and the memo is still sent.
    if (body && CompoundTextClose(body))
        CompoundTextDiscard(body);
    body = 0;
    if (memo) {
        RVsValue none = {};
        none.type = RVTYPE_OMITTED;
        memo->Send(false, &none);
    }
    memo = nullptr;
    // Deleted only after Send, because the memo belongs to this database and goes with it.
    delete mailDatabase;
    mailDatabase = nullptr;
}

}  // namespace objext
