// usage: objext_demo.exe
// Loads the back-end class library into the script-engine stand-in and works
// with it the way a script would, printing each step.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <cstring>
#include <string>

#include "corelib.h"
#include "rvengine.h"

namespace {

// Set at the start of main; the helpers below all work on it and cannot be called earlier.
RVEngine* engine;

std::string Text(const RVsValue& value)
{
    // A negative length means the value has no text form, which is printed as such instead of
    // stopping the demo.
    char text[256];
    return RVEValueText(engine, &value, text, sizeof text) < 0 ? std::string("(no text)") : std::string(text);
}

RVsValue Str(const char* text)
{
    RVsValue value;
    RVEStringValue(engine, text, &value);
    return value;
}

RVsValue Get(const RVsValue& object, const char* property)
{
    RVsValue value = RVEEmpty();
    RVEGetProperty(engine, &object, property, &value);
    return value;
}

void Set(const RVsValue& object, const char* property, const RVsValue& value)
{
    RVESetProperty(engine, &object, property, &value);
}

RVsValue Call(const RVsValue& object, const char* method, const RVsValue* args, uint32_t count)
{
    // The call's status is dropped, so a failed call shows up only through ReportError; the result
    // starts out as Empty.
    RVsValue result = RVEEmpty();
    RVECallMethod(engine, &object, method, args, count, &result);
    return result;
}

// What a designer and other users would have stored: a view sorted by
// Subject and two more orders, written with the core's own calls.
void AddViewAndOrders(const char* file)
{
    // Uses a handle of its own, beside the database objects the script has open on the same file.
    // If it cannot be opened, nothing is added.
    DatabaseHandle db;
    if (QSFDbOpen(file, &db))
        return;
    // Writes one note of the given class with two text items. The lengths passed leave out the
    // terminating null.
    auto add = [db](uint16_t noteClass, const char* firstName, const char* first, const char* secondName,
                    const char* second) {
        NoteHandle note;
        if (QSFNoteCreate(db, &note))
            return;
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        QSFItemAppend(note, ITEM_SUMMARY, firstName, (uint16_t)std::strlen(firstName), OMBRA_TYPE_TEXT, first,
                      (uint32_t)std::strlen(first));
        QSFItemAppend(note, ITEM_SUMMARY, secondName, (uint16_t)std::strlen(secondName), OMBRA_TYPE_TEXT, second,
                      (uint32_t)std::strlen(second));
        // The update stores the note in the file; closing alone would drop it.
        QSFNoteUpdate(note, 0);
        QSFNoteClose(note);
    };
    // $SortItem names the item the view is ordered by. The orders are stored as 4711 (by the
    // script earlier), 4712 and 4709, so a walk by Subject can be told from one by age.
    add(NOTE_CLASS_VIEW, "$TITLE", "By subject", "$SortItem", "Subject");
    add(NOTE_CLASS_DOCUMENT, "Form", "Order", "Subject", "Order 4712: a basket of pears");
    add(NOTE_CLASS_DOCUMENT, "Form", "Order", "Subject", "Order 4709: one box of figs");
    QSFDbClose(db);
}

// A file of the demo's data directory: written with `content` when given; its path.
std::string DemoFile(const char* name, const char* content)
{
    // Without OMBRA_DATA in the environment the directory stays an empty string.
    char directory[MAX_PATH] = "";
    GetEnvironmentVariableA("OMBRA_DATA", directory, sizeof directory);
    std::string path = std::string(directory) + "\\" + name;
    // Binary mode keeps the "\r\n" of the content as given; text mode would write "\r\r\n" and
    // change the size. The delivery note comes to 11 + 18 = 29 bytes.
    if (content)
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs(content, f);
            std::fclose(f);
        }
    return path;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // The buffer iterators do not touch the streams' state, so the test at the end still tells
    // whether both files opened. Two missing files therefore do not count as equal, although both
    // strings are empty.
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    std::string y((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    return first && second && x == y;
}

// The names database lists the demo's user with her mail database.
void AddMailBox()
{
    // Both files must exist before the person is entered: the entry goes into the first and points
    // to the second.
    QSFDbCreate("names.qsf", 0xFF01, FALSE);
    QSFDbCreate("anna.qsf", 0xFF01, FALSE);
    DatabaseHandle names = 0;
    if (QSFDbOpen("names.qsf", &names))
        return;
    NoteHandle person = 0;
    if (QSFNoteCreate(names, &person) == 0) {
        // The numbers are the text lengths without the null, 20 and 8, and have to change along
        // with the texts.
        QSFItemSetText(person, "FullName", "CN=Anna Berg/O=Sales", 20);
        QSFItemSetText(person, "MailFile", "anna.qsf", 8);
        QSFNoteUpdate(person, 0);
        QSFNoteClose(person);
    }
    QSFDbClose(names);
}

// Scan callback: stores the id in the caller's variable and returns a nonzero status, which ends
// the scan at the first note.
CoreStatus CORE_API KeepFirst(void* param, NoteId id, uint16_t)
{
    *static_cast<NoteId*>(param) = id;
    return 1;
}

// Answers 0 when the file does not open or holds no document.
NoteId FirstDocument(const char* file)
{
    NoteId id = 0;
    DatabaseHandle db = 0;
    if (QSFDbOpen(file, &db) == 0) {
        // The status is ignored on purpose, since KeepFirst ends a successful scan with a nonzero
        // one.
        QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, KeepFirst, &id);
        QSFDbClose(db);
    }
    return id;
}

void ReportError()
{
    uint16_t number = 0;
    char text[512];
    // Prints only when the engine holds an error, so it can follow a step that is expected to
    // succeed.
    if (RVELastError(engine, &number, text, sizeof text))
        std::printf("    the library raised script error %u: \"%s\"\n", number, text);
}

}  // namespace

// Runs the steps in a fixed order, as later ones use what earlier ones stored: the document is
// read back from demo.qsf, the view walks its orders, and the memo is sent from the same database.
int main()
{
    engine = RVECreateEngine();
    int32_t status = RVELoadLibrary(engine, "objext.dll");
    // Without the library no class is registered, so this is the one failure that ends the demo.
    if (status) {
        std::printf("objext.dll did not load (status %ld)\n", (long)status);
        return 1;
    }
    std::printf("The script engine loaded objext.dll: it registered %lu classes and %lu constants.\n",
                (unsigned long)RVEClassCount(engine), (unsigned long)RVEConstantCount(engine));

    RVsValue session = RVEEmpty();
    RVENew(engine, "OmbraSession", nullptr, 0, &session);
    std::printf("\nA script creates an OmbraSession and reads it:\n");
    std::printf("    UserName = \"%s\"\n", Text(Get(session, "UserName")).c_str());
    std::printf("    Platform = \"%s\"\n", Text(Get(session, "Platform")).c_str());

    RVsValue args[2] = {Str("DemoGreeting"), Str("hello from a script")};
    Call(session, "SetEnvironmentVar", args, 2);
    char dir[MAX_PATH];
    OSGetDataDirectory(dir, sizeof dir);
    std::printf("    SetEnvironmentVar(\"DemoGreeting\", ...) stored it in %s\\ombra.ini\n", dir);
    // Passes the same array with a count of 1, so only the variable's name reaches the method.
    std::printf("    GetEnvironmentString(\"DemoGreeting\") = \"%s\"\n", Text(Call(session, "GetEnvironmentString", args, 1)).c_str());
    RVsValue countArgs[2] = {Str("DemoCount"), Str("12")};
    Call(session, "SetEnvironmentVar", countArgs, 2);
    RVsValue count = Call(session, "GetEnvironmentValue", countArgs, 1);
    std::printf("    GetEnvironmentValue(\"DemoCount\") = %ld (a Long, read from the text \"12\")\n", (long)count.v.l);

    std::printf("\nA script creates an OmbraDateTime from \"2026-07-15 10:30:00\":\n");
    RVsValue text = Str("2026-07-15 10:30:00");
    RVsValue time = RVEEmpty();
    RVENew(engine, "OmbraDateTime", &text, 1, &time);
    std::printf("    LocalTime  = \"%s\"\n", Text(Get(time, "LocalTime")).c_str());
    std::printf("    GMTTime    = \"%s\"\n", Text(Get(time, "GMTTime")).c_str());
    // Both are Integers, so v.i is read directly instead of going through Text.
    std::printf("    TimeZone   = %d (hours west of GMT), IsDST = %d\n", Get(time, "TimeZone").v.i, Get(time, "IsDST").v.i);
    char date[64];
    RVEDateText(engine, Get(time, "RVLocalTime").v.d, date, sizeof date);
    std::printf("    RVLocalTime as a script Date = %s\n", date);
    RVsValue minus = RVEInteger(-1);
    Call(time, "AdjustMonth", &minus, 1);
    std::printf("    after AdjustMonth(-1): LocalTime = \"%s\"\n", Text(Get(time, "LocalTime")).c_str());

    std::printf("\nA script gives a text that is no date:\n");
    // The constructor raises 4045 for this text, and the object made stays unset. ReportError
    // shows the message.
    RVsValue bad = Str("next Tuesday");
    RVsValue none = RVEEmpty();
    RVENew(engine, "OmbraDateTime", &bad, 1, &none);
    ReportError();

    std::printf("\nA script creates a database, gives it a title and opens it again from another object:\n");
    // Two empty names give an object without a database, to which Create below attaches the new
    // file.
    RVsValue none2[2] = {Str(""), Str("")};
    RVsValue db = RVEEmpty();
    RVENew(engine, "OmbraDatabase", none2, 2, &db);
    // The third argument asks for the new database to be opened as well; the title can only be
    // written to an open one.
    RVsValue createArgs[3] = {Str(""), Str("demo.qsf"), RVEInteger(1)};
    Call(db, "Create", createArgs, 3);
    ReportError();
    std::printf("    Create(\"\", \"demo.qsf\", True): the file %s\\demo.qsf now exists, IsOpen = %d\n", dir,
                Get(db, "IsOpen").v.i != 0);
    RVsValue title = Str("Demo orders");
    RVESetProperty(engine, &db, "Title", &title);
    std::printf("    Title = \"Demo orders\" was written into the database file\n");
    // A separate object on the same file, so the title it reads does not come from the first
    // object's memory.
    RVsValue other = RVEEmpty();
    RVsValue openArgs[2] = {Str(""), Str("demo.qsf")};
    RVENew(engine, "OmbraDatabase", openArgs, 2, &other);
    std::printf("    a second OmbraDatabase(\"\", \"demo.qsf\") reads Title = \"%s\", ReplicaID = %s\n",
                Text(Get(other, "Title")).c_str(), Text(Get(other, "ReplicaID")).c_str());

    std::printf("\nA script writes a document into it and reads it back through the second object:\n");
    RVsValue doc = RVEEmpty();
    RVENew(engine, "OmbraDocument", &db, 1, &doc);
    RVsValue subject[2] = {Str("Subject"), Str("Order 4711: two crates of apples")};
    Call(doc, "ReplaceItemValue", subject, 2);
    RVsValue amount[2] = {Str("Amount"), RVEDouble(86.5)};
    Call(doc, "AppendItemValue", amount, 2);
    RVsValue saveArgs[2] = {RVEInteger(0), RVEInteger(0)};
    RVsValue saved = Call(doc, "Save", saveArgs, 2);
    // Read after Save, because the lookup below needs the id of a stored note.
    std::string noteId = Text(Get(doc, "NoteID"));
    std::printf("    New OmbraDocument(db), Subject and Amount set, Save = %s, NoteID = %s\n",
                saved.v.i ? "True" : "False", noteId.c_str());
    RVsValue idArg = Str(noteId.c_str());
    // Looked up through the second object, which has not seen `doc`; what it finds has been
    // through the file.
    RVsValue again = Call(other, "GetDocumentByID", &idArg, 1);
    RVsValue subjectName = Str("Subject");
    RVsValue item = Call(again, "GetFirstItem", &subjectName, 1);
    std::printf("    GetDocumentByID(\"%s\") on the second object: Subject = \"%s\"\n", noteId.c_str(),
                Text(Get(item, "Text")).c_str());
    RVsValue amountName = Str("Amount");
    RVsValue amountItem = Call(again, "GetFirstItem", &amountName, 1);
    std::printf("    Amount = %s (item type %ld, a number)\n", Text(Get(amountItem, "Text")).c_str(),
                (long)Get(amountItem, "Type").v.l);
    RVERelease(engine, &doc);

    std::printf("\nA designer adds a view \"By subject\" (sorted by Subject) and two more orders; a script walks it:\n");
    // The view has to be stored before GetView below asks for it by name.
    AddViewAndOrders("demo.qsf");
    RVsValue viewName = Str("By subject");
    RVsValue view = Call(other, "GetView", &viewName, 1);
    int position = 0;
    // A null object handle is the script's Nothing and ends the walk. Each step hands the current
    // document back to the view, which answers with the one after it.
    for (RVsValue entry = Call(view, "GetFirstDocument", nullptr, 0); entry.v.obj.handle;
         entry = Call(view, "GetNextDocument", &entry, 1)) {
        RVsValue name = Str("Subject");
        RVsValue found = Call(entry, "GetFirstItem", &name, 1);
        std::printf("    %d. %s\n", ++position, Text(Get(found, "Text")).c_str());
    }
    std::printf("    GetNextDocument after the last one gives Nothing, and the walk ends.\n");

    std::printf("\nA script composes a memo with rich text and mails it to Anna Berg/Sales:\n");
    // Comes before Send, because delivery looks up the recipient's mail file in the names
    // database.
    AddMailBox();
    RVsValue memo = RVEEmpty();
    RVENew(engine, "OmbraDocument", &db, 1, &memo);
    RVsValue memoSubject[2] = {Str("Subject"), Str("Apples arrive on Monday")};
    Call(memo, "ReplaceItemValue", memoSubject, 2);
    // The rich-text item is made inside the memo, under the item name Body by which it is fetched
    // again after delivery.
    RVsValue bodyArgs[2] = {memo, Str("Body")};
    RVsValue body = RVEEmpty();
    RVENew(engine, "OmbraRichTextItem", bodyArgs, 2, &body);
    RVsValue line = Str("Two crates, as ordered.");
    Call(body, "AppendText", &line, 1);
    // Two line breaks leave one blank line before the closing words.
    RVsValue two = RVEInteger(2);
    Call(body, "AddNewline", &two, 1);
    RVsValue closing = Str("Kind regards");
    Call(body, "AppendText", &closing, 1);
    // The delivery note goes along as an attached file.
    std::string notePath = DemoFile("delivery-note.txt", "Crates: 2\r\nVariety: Boskoop\r\n");
    RVsValue attachArgs[4] = {RVEInteger(1454), Str(""), Str(notePath.c_str()), Str("")};
    RVsValue attached = Call(body, "EmbedObject", attachArgs, 4);
    std::printf("    attached %s (%ld bytes)\n", Text(Get(attached, "Name")).c_str(),
                (long)Get(attached, "FileSize").v.l);
    // Signed and sealed: Anna's public key is entered in the address book first.
    SECKFMPublishPublicKey();
    // Both flags are set before Send, which acts on them. Encrypting also needs the recipient's
    // public key, published just above.
    Set(memo, "SignOnSend", RVEBoolean(1));
    Set(memo, "EncryptOnSend", RVEBoolean(1));
    RVsValue sendArgs[2] = {RVEInteger(0), Str("Anna Berg/Sales")};
    Call(memo, "Send", sendArgs, 2);
    ReportError();
    // With no content given, DemoFile only builds the path and leaves the mail file untouched.
    std::string stored = DemoFile("anna.qsf", nullptr);
    std::ifstream mailFile(stored, std::ios::binary);
    std::string mailBytes((std::istreambuf_iterator<char>(mailFile)), std::istreambuf_iterator<char>());
    // Looks through the raw bytes of the mail file for a phrase of the body and a word of the
    // attachment. Finding either one would mean that part was stored readable.
    bool sealed = mailBytes.find("Two crates") == std::string::npos && mailBytes.find("Boskoop") == std::string::npos;
    std::printf("    sent signed and encrypted: the body and the file are %s anna.qsf's bytes\n",
                sealed ? "nowhere in" : "IN THE CLEAR in");
    NoteId received = FirstDocument("anna.qsf");
    char receivedId[16];
    // GetDocumentByID takes the id as hexadecimal text: 2298 becomes "8FA". Eight digits and the
    // null fit well within the 16 bytes.
    std::snprintf(receivedId, sizeof receivedId, "%lX", (unsigned long)received);
    RVsValue mailArgs[2] = {Str(""), Str("anna.qsf")};
    RVsValue mailbox = RVEEmpty();
    RVENew(engine, "OmbraDatabase", mailArgs, 2, &mailbox);
    RVsValue receivedArg = Str(receivedId);
    RVsValue arrived = Call(mailbox, "GetDocumentByID", &receivedArg, 1);
    // Its item list opens the sealed message with Anna's keys.
    RVsValue arrivedItems = Get(arrived, "Items");
    // These bounds describe an empty array, so if the call sets none the count is -1 - 0 + 1 = 0.
    int32_t first = 0, last = -1;
    RVEArrayBounds(engine, &arrivedItems, &first, &last);
    ReportError();
    std::printf("    Anna opens it with her keys: %ld items\n", (long)(last - first + 1));
    RVsValue bodyName = Str("Body");
    RVsValue arrivedBody = Call(arrived, "GetFirstItem", &bodyName, 1);
    RVsValue formatArgs[2] = {RVEInteger(0), RVEInteger(0)};
    RVsValue fromName = Str("From");
    // memoSubject[0] still holds the name "Subject" and serves here as the item name.
    std::printf("    in anna.qsf: Subject = \"%s\", From = \"%s\", Body:\n%s\n",
                Text(Get(Call(arrived, "GetFirstItem", &memoSubject[0], 1), "Text")).c_str(),
                Text(Get(Call(arrived, "GetFirstItem", &fromName, 1), "Text")).c_str(),
                Text(Call(arrivedBody, "GetFormattedText", formatArgs, 2)).c_str());
    std::printf("    signed by \"%s\", verified by \"%s\"\n", Text(Get(arrived, "Signer")).c_str(),
                Text(Get(arrived, "Verifier")).c_str());
    RVsValue objects = Get(arrived, "EmbeddedObjects");
    // Again the bounds of an empty array: a memo without attachments skips the loop.
    int32_t lower = 0, upper = -1;
    RVEArrayBounds(engine, &objects, &lower, &upper);
    for (int32_t i = lower; i <= upper; i++) {
        RVsValue object = RVEEmpty();
        RVEArrayElement(engine, &objects, i, &object);
        // The target name is fixed, so a second attachment would be written to the same path. The
        // memo carries one.
        std::string extracted = DemoFile("extracted.txt", nullptr);
        RVsValue pathArg = Str(extracted.c_str());
        Call(object, "ExtractFile", &pathArg, 1);
        ReportError();
        // The size comes from the received object, while the comparison reads both files from
        // disk: the one extracted and the one attached before sending.
        std::printf("    attachment %s (%ld bytes) extracted to %s, %s\n", Text(Get(object, "Name")).c_str(),
                    (long)Get(object, "FileSize").v.l, extracted.c_str(),
                    SameFile(extracted, notePath) ? "byte for byte the file sent" : "DIFFERENT from the file sent");
    }
    RVERelease(engine, &mailbox);
    RVERelease(engine, &memo);

    Call(other, "Close", nullptr, 0);
    std::printf("    after Close, reading Title:\n");
    // The value is thrown away; the property is read only to provoke the error for a closed
    // database, which ReportError prints.
    Get(other, "Title");
    ReportError();

    // The objects go before the session they were made in, and the engine goes last because
    // RVERelease needs it. After that, `engine` is a stale pointer and the helpers must not be
    // called.
    RVERelease(engine, &other);
    RVERelease(engine, &db);
    RVERelease(engine, &time);
    RVERelease(engine, &session);
    RVEDestroyEngine(engine);
    std::printf("\nThe engine terminated the library; every object it made was reported deleted.\n");
    return 0;
}
