// The parts of a message: recipients added, changed and removed, with the
// spooler's foreign rows kept apart; attachments created, read, numbered and
// deleted; submission through the router or to the spooler; copies.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fakemapiutil.h"
#include "message_fixture.h"
#include "common/headers.h"
#include "msp/attach.h"

namespace {

std::string Files(int n)
{
    std::string lines;
    for (int i = 0; i < n; ++i)
        lines += " $FILE: f" + std::to_string(i) + ".txt = data " + std::to_string(i) + "\n";
    return lines;
}

// The trailing numbers 1 to 3 are the note ids that Message(2) and Message(3) open, so inserting a
// view or document ahead of them shifts what the tests read. The backslash in docs\plan.txt is
// what later splits into a path "docs" and a name "plan.txt". The 21 files of note 3 are one more
// than a message can hold.
const std::string kMail = "database names.qsf\n"
                          "document\n Form: Person\n Type: Person\n FullName[]: CN=Bo Ek/O=Acme; Bo Ek\n"
                          " MailFile: bo.qsf\nend\n"
                          "database mail.box\n"
                          "database mail.qsf\n"
                          "view ($VIM256)\n"                                                           // 1
                          "document\n Form: Memo\n Subject: Two files\n SendTo: Bo Ek\n Body~: text\n"  // 2
                          " $FILE: notes.txt = hello notes\n $FILE: docs\\plan.txt = the plan\nend\n"
                          "document\n Form: Memo\n Subject: Many\n" + Files(21) + "end\n";  // 3

// SetUp runs before each test, so a test starts from kMail. The static helpers turn tables and
// streams into plain strings, which lets an expectation compare a whole table at once.
class Parts : public MessageTest {
protected:
    void SetUp() override { Start(kMail); }
    // One recipient entry from (tag, value) pairs; texts point into `texts`.
    struct Entry {
        // An SPropValue holds a string as a pointer, not as its characters, so the text given to
        // Recipient must outlive the entry. The callers here pass literals.
        std::vector<SPropValue> values;
    };
    // The order of the values is fixed: type at 0, name at 1, address type at 2, address at 3,
    // responsibility at 4. Tests reach into values[4] directly, so a new property has to go after
    // it. Responsibility starts as TRUE, and tests that want it off clear it afterwards.
    static Entry Recipient(const char *name, const char *type, const char *address, LONG rowId = -1,
                           LONG kind = MAPI_TO)
    {
        Entry e;
        e.values.push_back(Long(PR_RECIPIENT_TYPE, kind));
        e.values.push_back(String(PR_DISPLAY_NAME_A, name));
        e.values.push_back(String(PR_ADDRTYPE_A, type));
        e.values.push_back(String(PR_EMAIL_ADDRESS_A, address));
        SPropValue responsible = {};
        responsible.ulPropTag = PR_RESPONSIBILITY;
        responsible.Value.b = TRUE;
        e.values.push_back(responsible);
        // Row ids count from 0, so 0 is a real id and -1 means no id. An added recipient has none
        // yet; a change or removal finds its row by it.
        if (rowId >= 0)
            e.values.push_back(Long(PR_ROWID, rowId));
        return e;
    }
    // The list borrows the entries' own value arrays instead of copying them, so whatever
    // ModifyRecipients writes into a value is visible to the caller afterwards. One test relies on
    // this to see a responsibility flag turned off.
    static SCODE Modify(IMessage *message, ULONG flags, std::vector<Entry> &entries)
    {
        // An ADRLIST ends in a variable number of entries, hence the computed byte size. The
        // vector zeroes the block, reserved fields included, and owns it, so the list is gone once
        // this helper returns and must not be freed by the callee.
        std::vector<BYTE> block(CbNewADRLIST(entries.size()));
        LPADRLIST list = (LPADRLIST)block.data();
        list->cEntries = (ULONG)entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            list->aEntries[i].cValues = (ULONG)entries[i].values.size();
            list->aEntries[i].rgPropVals = entries[i].values.data();
        }
        return message->ModifyRecipients(flags, list);
    }
    // "name/addrtype/responsibility" of every row of the recipient table.
    static std::vector<std::string> RecipientRows(IMessage *message)
    {
        std::vector<std::string> out;
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(S_OK, message->GetRecipientTable(0, &table));
        if (!table)
            return out;
        // Narrowing the table to three columns fixes their positions, so row[0], row[1] and row[2]
        // below are name, address type and responsibility whatever the table's default order is.
        SizedSPropTagArray(3, columns) = {3, {PR_DISPLAY_NAME_A, PR_ADDRTYPE_A, PR_RESPONSIBILITY}};
        EXPECT_EQ(S_OK, table->SetColumns((LPSPropTagArray)&columns, 0));
        LPSRowSet rows = nullptr;
        // The row pointers lead into the row set, so the texts are copied into strings before
        // FreeRowSet gives the memory back.
        for (LPSPropValue row : Rows(table, &rows))
            out.push_back(std::string(row[0].Value.lpszA) + "/" + row[1].Value.lpszA + "/" +
                          (row[2].Value.b ? "1" : "0"));
        FreeRowSet(rows);
        table->Release();
        return out;
    }
    // Gives "number:path:name" for each row, as in "1:docs:plan.txt", or "0::notes.txt" where the
    // path is empty. No columns are set, so positions 0, 5 and 6 depend on the table's default
    // column order, and a change to that order breaks this helper.
    static std::vector<std::string> AttachmentRows(IMessage *message)
    {
        std::vector<std::string> out;
        LPMAPITABLE table = nullptr;
        EXPECT_EQ(S_OK, message->GetAttachmentTable(0, &table));
        if (!table)
            return out;
        LPSRowSet rows = nullptr;
        for (LPSPropValue row : Rows(table, &rows))
            out.push_back(std::to_string(row[0].Value.l) + ":" + row[5].Value.lpszA + ":" + row[6].Value.lpszA);
        FreeRowSet(rows);
        table->Release();
        return out;
    }
    // Returns a marker text when the stream cannot be opened, so a comparison in the calling test
    // fails with a readable value instead of stopping here.
    static std::string ReadData(IAttach *attach)
    {
        LPUNKNOWN unknown = nullptr;
        if (attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown) != S_OK)
            return "(no stream)";
        IStream *stream = (IStream *)unknown;
        std::string data;
        // A buffer of seven bytes makes even short files take several reads: "hello notes" arrives
        // as 7 and then 4 bytes, "the plan" as 7 and then 1. That exercises the stream's position
        // as well as its content.
        char buffer[7];
        // A stream at its end may still answer S_OK with zero bytes, so both the status and the
        // count have to be tested to end the loop.
        for (ULONG got = 0; stream->Read(buffer, sizeof buffer, &got) == S_OK && got;)
            data.append(buffer, got);
        stream->Release();
        return data;
    }
    // MAPI_CREATE starts the data afresh, so whatever the attachment held before is replaced, not
    // overwritten in part. A failed ASSERT leaves just this helper; the calling test carries on
    // and meets the failure in its next check.
    static void WriteData(IAttach *attach, const std::string &data)
    {
        LPUNKNOWN unknown = nullptr;
        ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                                             &unknown));
        IStream *stream = (IStream *)unknown;
        ULONG written = 0;
        ASSERT_EQ(S_OK, stream->Write(data.data(), (ULONG)data.size(), &written));
        ASSERT_EQ(S_OK, stream->Commit(0));
        stream->Release();
    }
    // Counts the $FILE items in the underlying note itself, so it can differ from the number of
    // rows in the attachment table: an attachment without data has a row but no item.
    int FileItems(MESSAGE *message)
    {
        MACB *macb = nullptr;
        MCB *mcb = nullptr;
        NoteHandle note;
        // A message being composed is reached through an MCB and a stored one through an MACB, and
        // both lead to a note handle. The lock stays on while the note is walked and is undone by
        // the matching unlock call below.
        if (message->GetfCreate()) {
            EXPECT_EQ(QMC_OK, qmcLockMCB(message->MessageHandle(), &mcb));
            note = mcb->note;
        } else {
            EXPECT_EQ(QMC_OK, qmcLockMACB(message->MessageHandle(), &macb));
            note = macb->note;
        }
        int n = 0;
        BLOCKID item;
        // A nonzero status ends the walk, so a note without files counts as 0. The next search
        // starts from the item just found, which the call then replaces with its successor; 5 is
        // the length of "$FILE".
        for (CoreStatus more = QSFItemInfo(note, "$FILE", 5, &item, nullptr, nullptr, nullptr); !more;
             more = QSFItemInfoNext(note, item, "$FILE", 5, &item, nullptr, nullptr, nullptr))
            ++n;
        // Exactly one of the two pointers was filled above, so a non-null mcb is enough to tell
        // which lock is held.
        if (mcb)
            qmcUnlockMCB(mcb);
        else
            qmcUnlockMACB(macb);
        return n;
    }
};

TEST_F(Parts, RecipientsAreAddedChangedAndRemovedByRowId)
{
    MESSAGE *message = Composed();
    // Three cases in one list: a native To recipient, a foreign one, and a native copy recipient
    // with a lower-case address type and no address. The rows read back show the type as "Ombra",
    // so it is matched without regard to case and stored in one spelling.
    std::vector<Entry> add = {Recipient("Bo Ek", "Ombra", "Bo Ek"), Recipient("Zed", "SMTP", "zed@example.org"),
                              Recipient("Cy Dahl", "ombra", "", -1, MAPI_CC)};
    ASSERT_EQ(S_OK, Modify(message, MODRECIP_ADD, add));
    EXPECT_FALSE(add[1].values[4].Value.b) << "a foreign row is the spooler's, whatever the caller said";
    EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1", "Zed/SMTP/0", "Cy Dahl/Ombra/1"}), RecipientRows(message));
    // Only the first five characters are compared, which leaves open how the other To recipient
    // follows in the same line.
    EXPECT_EQ("Bo Ek", Text(message, PR_DISPLAY_TO_A).substr(0, 5));
    EXPECT_EQ("Cy Dahl", Text(message, PR_DISPLAY_CC_A));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message->MessageHandle(), &mcb));
    // Index 0 of these counters is the To list and index 1 the copy list. A name may land among
    // the direct or the looked-up ones, so for Bo Ek the two are added together.
    EXPECT_EQ(1, mcb->lookupCounts[1]) << "Cy Dahl is looked up as a copy";
    EXPECT_EQ(1, mcb->directCounts[0] + mcb->lookupCounts[0]) << "only Bo Ek of the To rows reaches the note";
    qmcUnlockMCB(mcb);

    // Row ids follow the order of adding, so 2 is Cy Dahl. The name and address sent are empty,
    // yet the row keeps its name: an empty text does not wipe what is there, while the
    // responsibility flag is taken over.
    std::vector<Entry> modify = {Recipient("", "Ombra", "", 2)};
    modify[0].values[4].Value.b = FALSE;
    ASSERT_EQ(S_OK, Modify(message, MODRECIP_MODIFY, modify));
    EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1", "Zed/SMTP/0", "Cy Dahl/Ombra/0"}), RecipientRows(message));

    // A removal goes by row id alone; the empty name, type and address play no part. The rows that
    // stay keep their order.
    std::vector<Entry> remove = {Recipient("", "", "", 0)};
    ASSERT_EQ(S_OK, Modify(message, MODRECIP_REMOVE, remove));
    EXPECT_EQ((std::vector<std::string>{"Zed/SMTP/0", "Cy Dahl/Ombra/0"}), RecipientRows(message));
    ASSERT_EQ(QMC_OK, qmcLockMCB(message->MessageHandle(), &mcb));
    EXPECT_EQ(0, mcb->directCounts[0] + mcb->lookupCounts[0]) << "the removed row left the note's lists";
    EXPECT_EQ(1, mcb->lookupCounts[1]);
    qmcUnlockMCB(mcb);
    // 1 is none of MODRECIP_ADD, MODRECIP_MODIFY and MODRECIP_REMOVE, and an unknown flag is an
    // error, not a no-op.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, Modify(message, 1, add));
    message->Release();

    MESSAGE *stored = Message(2);
    // Adding to a stored note reports success but leaves its table as it was: the single row comes
    // from the SendTo of note 2, not from the three entries passed.
    ASSERT_EQ(S_OK, Modify(stored, MODRECIP_ADD, add));
    EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1"}), RecipientRows(stored)) << "a stored note keeps its own";
    stored->Release();
}

TEST_F(Parts, ARecipientTableKeepsItsMessage)
{
    MESSAGE *message = Composed();
    std::vector<Entry> add = {Recipient("Bo Ek", "Ombra", "Bo Ek")};
    ASSERT_EQ(S_OK, Modify(message, MODRECIP_ADD, add));
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(S_OK, message->GetRecipientTable(0, &table));
    // Release returns the count that remains, here the table's own reference. Without it the rows
    // below would be read from a destroyed message.
    EXPECT_EQ(1u, message->Release()) << "the table holds it";
    LPSRowSet rows = nullptr;
    EXPECT_EQ(1u, Rows(table, &rows).size());
    FreeRowSet(rows);
    // Letting the table go drops the last hold on the message too, which is why the host then
    // lists nothing as open.
    EXPECT_EQ(0u, table->Release());
    EXPECT_TRUE(host_.open.empty());
}

TEST_F(Parts, AStoredNotesAttachmentsReadByteForByte)
{
    MESSAGE *message = Message(2);
    // Numbers follow the order of the files in the note, starting at 0, and the stored name is
    // split at the backslash into path and file name.
    EXPECT_EQ((std::vector<std::string>{"0::notes.txt", "1:docs:plan.txt"}), AttachmentRows(message));
    IAttach *attach = nullptr;
    ASSERT_EQ(S_OK, message->OpenAttach(1, &IID_IAttachment, 0, &attach));
    EXPECT_EQ("the plan", ReadData(attach));
    EXPECT_EQ("plan.txt", Text(attach, PR_DISPLAY_NAME_A));
    EXPECT_EQ(MAPI_ATTACH, Number(attach, PR_OBJECT_TYPE));
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // A null tag list asks for all properties. The file data is too large to come back as a value,
    // so its slot holds an error and the call as a whole returns a warning; the array is filled
    // all the same and still has to be freed.
    ASSERT_EQ(MAPI_W_ERRORS_RETURNED, attach->GetProps(nullptr, 0, &count, &values));
    ASSERT_EQ(7u, count);
    // The error slot keeps the property id of the data and changes just the type to PT_ERROR, so a
    // caller can still tell which property it stands for.
    EXPECT_EQ((ULONG)PROP_TAG(PT_ERROR, PROP_ID(PR_ATTACH_DATA_BIN)), values[4].ulPropTag);
    EXPECT_EQ(MAPI_E_NOT_ENOUGH_MEMORY, values[4].Value.err) << "read it through a stream";
    MAPIFreeBuffer(values);
    // The attachment keeps its message: the client may let the message go first.
    EXPECT_EQ(1u, message->Release());
    EXPECT_EQ("the plan", ReadData(attach));
    EXPECT_EQ(0u, attach->Release());
    EXPECT_TRUE(host_.open.empty());

    message = Message(2);
    // One row for each reason to refuse. Number 0 exists, so only the interface can be at fault;
    // 20 lies past the highest possible number, 19; 5 is in range but unused.
    struct Refusal {
        ULONG number;
        const IID *iid;
        SCODE expected;
    } refusals[] = {{0, &IID_IMAPIProp, MAPI_E_INTERFACE_NOT_SUPPORTED},
                    {20, nullptr, MAPI_E_TABLE_TOO_BIG},
                    {5, nullptr, MAPI_E_NOT_FOUND}};
    for (const Refusal &r : refusals)
        EXPECT_EQ(r.expected, message->OpenAttach(r.number, r.iid, 0, &attach)) << r.number;
    EXPECT_EQ(MAPI_E_NOT_FOUND, message->DeleteAttach(5, 0, nullptr, 0)) << "no last item deleted instead";
    EXPECT_EQ(2, FileItems(message));
    message->Release();

    // The table holds at most 20 files, so asking for it on this note fails as a whole instead of
    // showing the first 20. The exact cause is left in LastStatus.
    MESSAGE *many = Message(3);
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(MAPI_E_EXTENDED_ERROR, many->GetAttachmentTable(0, &table)) << "21 files do not fit";
    EXPECT_EQ(62u, many->LastStatus());
    many->Release();
}

TEST_F(Parts, AttachmentsKeepTheirNumbersWhenOthersGo)
{
    MESSAGE *message = Message(2);
    EXPECT_EQ(S_OK, message->DeleteAttach(0, 0, nullptr, 0)) << "works before any table was asked for";
    EXPECT_EQ(1, FileItems(message));
    // plan.txt keeps number 1 although it is now the sole row, so numbers a client noted before
    // the deletion still open the same file.
    EXPECT_EQ((std::vector<std::string>{"1:docs:plan.txt"}), AttachmentRows(message));
    IAttach *attach = nullptr;
    EXPECT_EQ(S_OK, message->OpenAttach(1, nullptr, 0, &attach));
    EXPECT_EQ("the plan", ReadData(attach));
    attach->Release();
    message->Release();

    MESSAGE *composed = Composed();
    std::vector<ULONG> numbers;
    for (int i = 0; i < MESSAGE_MAX_ATTACHMENTS; ++i) {
        // 99 is no valid number, so a call that left the output untouched would show up in the
        // numbers collected.
        ULONG number = 99;
        ASSERT_EQ(S_OK, composed->CreateAttach(nullptr, 0, &number, &attach)) << i;
        std::string name = "n" + std::to_string(i) + ".txt";
        EXPECT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, name.c_str())));
        // Three of the twenty attachments get data. The later counts of $FILE items therefore
        // start at 3, not 20, and deleting number 1 takes one of those three away.
        if (i < 3)
            WriteData(attach, "bytes of " + name);
        numbers.push_back(number);
        attach->Release();
    }
    EXPECT_EQ(19u, numbers.back());
    ULONG number = 99;
    EXPECT_EQ(MAPI_E_TABLE_TOO_BIG, composed->CreateAttach(nullptr, 0, &number, &attach)) << "the 21st";
    EXPECT_EQ(3, FileItems(composed));
    EXPECT_EQ(S_OK, composed->DeleteAttach(1, 0, nullptr, 0));
    EXPECT_EQ(2, FileItems(composed));
    // Number 1 is the lowest unused one after the deletion. The new attachment gets neither a name
    // nor data, which does not stop it from taking up a row.
    ASSERT_EQ(S_OK, composed->CreateAttach(nullptr, 0, &number, &attach));
    EXPECT_EQ(1u, number) << "the freed number, never one still in use";
    attach->Release();
    // Rows come in the order of their numbers. Had the new attachment 1 been put at the end, the
    // third row would be number 3; as it is back in second place, rows[2] is n2.txt.
    std::vector<std::string> rows = AttachmentRows(composed);
    EXPECT_EQ(20u, rows.size());
    EXPECT_EQ("2::n2.txt", rows[2]);
    composed->Release();
}

// Attachment data is written on saved notes as on messages being composed:
// in place (MAPI_MODIFY) or afresh (MAPI_CREATE), each write taking the
// place of the file the attachment had; the note keeps it from its save.
TEST_F(Parts, AttachmentDataIsWrittenOnSavedAndComposedMessagesAlike)
{
    MESSAGE *message = Message(2);
    // The rows build on each other. "HELLO" written in place over "hello notes" changes five bytes
    // and leaves " notes". Creating afresh drops "the plan" entirely, and the last write changes
    // the first byte of what the second one left, giving "A new plan".
    struct Write {
        ULONG number, flags;
        const char *data, *expect;
    } writes[] = {{0, MAPI_MODIFY, "HELLO", "HELLO notes"},
                  {1, MAPI_CREATE | MAPI_MODIFY, "a new plan", "a new plan"},
                  {1, MAPI_MODIFY, "A", "A new plan"}};
    for (const Write &w : writes) {
        IAttach *attach = nullptr;
        ASSERT_EQ(S_OK, message->OpenAttach(w.number, nullptr, 0, &attach));
        LPUNKNOWN unknown = nullptr;
        ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, w.flags, &unknown));
        ULONG written = 0;
        ASSERT_EQ(S_OK, ((IStream *)unknown)->Write(w.data, (ULONG)strlen(w.data), &written));
        unknown->Release();  // commits
        EXPECT_EQ(w.expect, ReadData(attach)) << w.data;
        attach->Release();
    }
    EXPECT_EQ(2, FileItems(message)) << "each file in place of the one before";
    IAttach *attach = nullptr;
    ASSERT_EQ(S_OK, message->OpenAttach(0, nullptr, 0, &attach));
    LPUNKNOWN unknown = nullptr;
    ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown));
    ULONG written = 0;
    EXPECT_EQ(MAPI_E_NO_ACCESS, ((IStream *)unknown)->Write("x", 1, &written)) << "opened for reading";
    unknown->Release();
    attach->Release();
    ULONG number = 0;
    ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, &attach));
    EXPECT_EQ(2u, number);
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "added.txt")));
    WriteData(attach, "added bytes");
    // Saving one attachment saves the whole message, so the two rewritten files reach the note
    // along with the added one. The message is then released without a save of its own.
    ASSERT_EQ(S_OK, attach->SaveChanges(KEEP_OPEN_READWRITE)) << "saves the message";
    attach->Release();
    message->Release();

    MESSAGE *again = Message(2);
    std::vector<std::string> files;
    for (const std::string &row : AttachmentRows(again)) {
        // std::stoul stops at the first colon, so a row such as "1:docs:plan.txt" can be passed
        // whole and yields the number 1.
        ASSERT_EQ(S_OK, again->OpenAttach(std::stoul(row), nullptr, 0, &attach));
        files.push_back(Text(attach, PR_ATTACH_FILENAME_A) + "=" + ReadData(attach));
        attach->Release();
    }
    // Rewriting a file can change its place in the note and with it its number on the next
    // opening, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"added.txt=added bytes", "notes.txt=HELLO notes", "plan.txt=A new plan"}),
              files);
    EXPECT_EQ(3, FileItems(again));
    again->Release();

    MESSAGE *composed = Composed();
    ASSERT_EQ(S_OK, composed->CreateAttach(nullptr, 0, &number, &attach));
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "draft.txt")));
    WriteData(attach, "first");
    EXPECT_EQ("first", ReadData(attach)) << "what was written reads back";
    // The second write goes to an attachment that already has data. It must replace "first"
    // entirely, and the item count below stays at 1.
    WriteData(attach, "second");
    EXPECT_EQ("second", ReadData(attach));
    EXPECT_EQ(1, FileItems(composed));
    attach->Release();
    composed->Release();
}

// A name or path given to an attachment reaches its file in the note at the
// message's save, on a saved note and on a draft alike.
TEST_F(Parts, RenamedAttachmentsReachTheNoteAtTheSave)
{
    MESSAGE *message = Message(2);
    IAttach *attach = nullptr;
    ASSERT_EQ(S_OK, message->OpenAttach(0, nullptr, 0, &attach));
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "renamed.txt")));
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_PATHNAME_A, "kept")));
    ASSERT_EQ(S_OK, attach->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_EQ("hello notes", ReadData(attach)) << "the data goes with the new name";
    attach->Release();
    message->Release();
    MESSAGE *again = Message(2);
    std::vector<std::string> rows = AttachmentRows(again);
    std::sort(rows.begin(), rows.end());
    // plan.txt was number 1 before the save and is 0 now, with the renamed file behind it. A
    // number holds while one message object is open, not across saves and reopenings.
    EXPECT_EQ((std::vector<std::string>{"0:docs:plan.txt", "1:kept:renamed.txt"}), rows);
    EXPECT_EQ(2, FileItems(again));
    again->Release();

    MESSAGE *composed = Composed();
    ULONG number = 0;
    ASSERT_EQ(S_OK, composed->CreateAttach(nullptr, 0, &number, &attach));
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "first.txt")));
    WriteData(attach, "draft data");
    // The file was written while the attachment was still called first.txt. The saved note must
    // show the later name with the same data, and no second file under the old name.
    ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "second.txt")));
    attach->Release();
    ASSERT_EQ(S_OK, composed->SaveChanges(KEEP_OPEN_READWRITE));
    MESSAGE *reader = Message(SavedId(composed));
    EXPECT_EQ(std::vector<std::string>{"0::second.txt"}, AttachmentRows(reader));
    ASSERT_EQ(S_OK, reader->OpenAttach(0, nullptr, 0, &attach));
    EXPECT_EQ("draft data", ReadData(attach));
    attach->Release();
    reader->Release();
    composed->Release();
}

TEST_F(Parts, AnAttachmentCopiedToAnotherTakesItsFileToo)
{
    MESSAGE *stored = Message(2);
    MESSAGE *composed = Composed();
    IAttach *from = nullptr, *to = nullptr;
    ULONG number = 0;
    ASSERT_EQ(S_OK, stored->OpenAttach(1, nullptr, 0, &from));
    ASSERT_EQ(S_OK, composed->CreateAttach(nullptr, 0, &number, &to));
    // No interfaces or properties are excluded, so name, path and data all go across. The two
    // attachments belong to different messages, one stored and one being composed.
    ASSERT_EQ(S_OK, from->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, to, 0, nullptr));
    EXPECT_EQ("plan.txt", Text(to, PR_ATTACH_FILENAME_A));
    EXPECT_EQ("docs", Text(to, PR_ATTACH_PATHNAME_A));
    EXPECT_EQ("the plan", ReadData(to));
    // The file is in the composed note as soon as the copy returns, without a save in between.
    EXPECT_EQ(1, FileItems(composed));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, from->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr));
    to->Release();
    from->Release();
    composed->Release();
    stored->Release();
}

// What a view's sink hears: each table event and the attachment number it names.
class TableSink final : public IMAPIAdviseSink {
public:
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are kept but Release never deletes, because the sink lives on the test's stack.
    // The count starts at 1 for the test itself, so a return to 1 after Unadvise proves that the
    // table gave up its reference.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION n) override
    {
        for (ULONG i = 0; i < count; ++i) {
            const TABLE_NOTIFICATION &t = n[i].info.tab;
            std::string event = t.ulTableEvent == TABLE_ROW_ADDED      ? "added"
                                : t.ulTableEvent == TABLE_ROW_DELETED  ? "deleted"
                                : t.ulTableEvent == TABLE_ROW_MODIFIED ? "modified"
                                                                       : "other";
            // A row number is read from propIndex just for the three row events; another kind of
            // table event need not carry one.
            if (event != "other")
                event += " " + std::to_string(t.propIndex.Value.l);
            heard.push_back(event);
        }
        return 0;
    }
    ULONG refs = 1;
    std::vector<std::string> heard;
};

TEST_F(Parts, TheAttachmentTableTellsItsSinksAndRestrictsSortsAndFinds)
{
    MESSAGE *message = Composed();
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(S_OK, message->GetAttachmentTable(0, &table));
    TableSink sink;
    ULONG connection = 0;
    ASSERT_EQ(S_OK, table->Advise(fnevTableModified, &sink, &connection));
    // Two events are expected for each file: creating the attachment adds its row and setting the
    // name modifies it. The names are out of alphabetical order so that the sort below has
    // something to change.
    for (const char *name : {"c.txt", "a.txt", "b.txt"}) {
        IAttach *attach = nullptr;
        ULONG number = 0;
        ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, &attach));
        ASSERT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, name)));
        attach->Release();
    }
    EXPECT_EQ((std::vector<std::string>{"added 0", "modified 0", "added 1", "modified 1", "added 2", "modified 2"}),
              sink.heard);
    // Reading rows, sorting and finding leave the cursor at different places, so the lambda seeks
    // to the beginning first. Column 6 is the file name in the default order.
    auto names = [&]() {
        std::vector<std::string> out;
        EXPECT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        LPSRowSet rows = nullptr;
        for (LPSPropValue row : Rows(table, &rows))
            out.push_back(row[6].Value.lpszA);
        FreeRowSet(rows);
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"c.txt", "a.txt", "b.txt"}), names());

    SizedSSortOrderSet(1, byName) = {1, 0, 0, {{PR_ATTACH_FILENAME_A, TABLE_SORT_ASCEND}}};
    ASSERT_EQ(S_OK, table->SortTable((LPSSortOrderSet)&byName, 0));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "c.txt"}), names());
    LPSSortOrderSet order = nullptr;
    // The sort order is allocated for the caller, who has to free it.
    ASSERT_EQ(S_OK, table->QuerySortOrder(&order));
    EXPECT_EQ(1u, order->cSorts);
    MAPIFreeBuffer(order);
    // The second number asks for one category. Grouped rows are not offered, and the refusal
    // leaves the earlier sort by name in force, as the searches below depend on it.
    SizedSSortOrderSet(1, categorized) = {1, 1, 0, {{PR_ATTACH_FILENAME_A, TABLE_SORT_ASCEND}}};
    EXPECT_EQ(MAPI_E_TOO_COMPLEX, table->SortTable((LPSSortOrderSet)&categorized, 0));

    // Finding, positions and bookmarks in the sorted view.
    SPropValue two = Long(PR_ATTACH_NUM, 2);
    SRestriction isTwo = {};
    isTwo.rt = RES_PROPERTY;
    // The restriction refers to the value by pointer, so `two` must stay alive for both searches.
    isTwo.res.resProperty = {RELOP_EQ, PR_ATTACH_NUM, &two};
    ASSERT_EQ(S_OK, table->FindRow(&isTwo, BOOKMARK_BEGINNING, 0));
    ULONG row = 9, numerator = 9, denominator = 0;
    // Attachment 2 is b.txt, at position 1 among a, b and c. The starting values of 9 and 0 differ
    // from the expected results, so an output left alone would be noticed.
    ASSERT_EQ(S_OK, table->QueryPosition(&row, &numerator, &denominator));
    EXPECT_EQ(1u, row) << "b.txt is second by name";
    EXPECT_EQ(3u, denominator);
    BOOKMARK mark = 0;
    // The bookmark stays on b.txt at row 1 while the cursor moves to the end. From there a forward
    // search finds nothing, and a seek of one row from the bookmark lands on row 2.
    ASSERT_EQ(S_OK, table->CreateBookmark(&mark));
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_END, 0, nullptr));
    EXPECT_EQ(MAPI_E_NOT_FOUND, table->FindRow(&isTwo, BOOKMARK_CURRENT, 0));
    LONG sought = 0;
    ASSERT_EQ(S_OK, table->SeekRow(mark, 1, &sought));
    EXPECT_EQ(1, sought);
    ASSERT_EQ(S_OK, table->QueryPosition(&row, &numerator, &denominator));
    EXPECT_EQ(2u, row);
    EXPECT_EQ(S_OK, table->FreeBookmark(mark));
    LPSPropTagArray columns = nullptr;
    ASSERT_EQ(S_OK, table->QueryColumns(TBL_ALL_COLUMNS, &columns));
    EXPECT_EQ(7u, columns->cValues);
    MAPIFreeBuffer(columns);

    // A restriction holds for rows that change later too.
    SPropValue part = String(PR_ATTACH_FILENAME_A, "B");
    SRestriction hasB = {};
    hasB.rt = RES_CONTENT;
    // The capital B matches b.txt because case is ignored; the other two names contain no b at
    // all.
    hasB.res.resContent = {FL_SUBSTRING | FL_IGNORECASE, PR_ATTACH_FILENAME_A, &part};
    ASSERT_EQ(S_OK, table->Restrict(&hasB, 0));
    EXPECT_EQ(std::vector<std::string>{"b.txt"}, names());
    sink.heard.clear();
    // Attachment 2 is b.txt, the one row in view, so its deletion is reported. Attachment 0 is
    // c.txt, which the restriction hides, so the sink hears nothing of it.
    ASSERT_EQ(S_OK, message->DeleteAttach(2, 0, nullptr, 0));
    ASSERT_EQ(S_OK, message->DeleteAttach(0, 0, nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{"deleted 2"}, sink.heard) << "c.txt was not in the view";
    ULONG count = 9;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(0u, count);
    // A null restriction brings back all rows. a.txt, number 1, is the one file neither deletion
    // touched.
    ASSERT_EQ(S_OK, table->Restrict(nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, names());

    // The view keeps its message: the client may let the message go first.
    EXPECT_EQ(S_OK, table->Unadvise(connection));
    EXPECT_EQ(1u, sink.refs);
    EXPECT_EQ(1u, message->Release());
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, names());
    EXPECT_EQ(0u, table->Release());
    EXPECT_TRUE(host_.open.empty());
    // Besides the message, the row data behind the view has to be gone once the last reference is
    // dropped.
    EXPECT_EQ(0, FakeTableDataCount());
}

TEST_F(Parts, AttachmentNamesAndFlags)
{
    MESSAGE *message = Composed();
    IAttach *attach = nullptr;
    ULONG number = 0;
    ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, &attach));
    EXPECT_EQ(S_OK, Set(attach, String(PR_ATTACH_FILENAME_A, "report.txt")));
    // Setting the file name alone is enough: the display name and the long file name are answered
    // from it.
    EXPECT_EQ("report.txt", Text(attach, PR_DISPLAY_NAME_A));
    EXPECT_EQ("report.txt", Text(attach, PR_ATTACH_LONG_FILENAME_A));
    // A path of 300 characters is refused as a single property, so the call returns a warning, not
    // a failure, and the path stays empty instead of being cut short.
    std::string tooLong(300, 'x');
    EXPECT_EQ(MAPI_W_ERRORS_RETURNED, Set(attach, String(PR_ATTACH_PATHNAME_A, tooLong.c_str())));
    EXPECT_EQ("", Text(attach, PR_ATTACH_PATHNAME_A));
    // The two flags contradict each other, one asking for read-only and one for write access, so
    // the pair is refused.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, attach->SaveChanges(KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE));
    LPUNKNOWN out = nullptr;
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStorage, 0, 0, &out));
    // The zero bytes stand in for a tag array with a count of 0. Deleting nothing succeeds.
    EXPECT_EQ(S_OK, attach->DeleteProps((LPSPropTagArray) "\0\0\0\0", nullptr));
    attach->Release();
    message->Release();
}

TEST_F(Parts, SubmissionSendsTheStoresRecipientsAndQueuesTheSpoolers)
{
    MESSAGE *empty = Composed();
    EXPECT_EQ(MAPI_E_NO_RECIPIENTS, empty->SubmitMessage(0));
    EXPECT_EQ(84u, empty->LastStatus());
    // The message still has no recipients, so getting the flag error here shows that flags are
    // checked first.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, empty->SubmitMessage(2));
    empty->Release();

    // Only the store's own recipients: the router takes it.
    MESSAGE *native = Composed();
    ASSERT_EQ(S_OK, Set(native, String(PR_SUBJECT_A, "To Bo")));
    std::vector<Entry> bo = {Recipient("Bo Ek", "Ombra", "Bo Ek")};
    ASSERT_EQ(S_OK, Modify(native, MODRECIP_ADD, bo));
    ASSERT_EQ(S_OK, native->SubmitMessage(0));
    // The handle is gone after a send through the router, so the object can only be released from
    // here on. The spooler's counter stays at 0 and the saved message does not carry the submit
    // flag.
    EXPECT_EQ(0u, native->MessageHandle()) << "the send took the message";
    EXPECT_EQ(0, support_.prepared);
    ASSERT_FALSE(host_.saved.empty());
    EXPECT_EQ(0u, host_.saved.back().flags & MSGFLAG_SUBMIT);
    native->Release();

    // A foreign recipient as well: the spooler gets the saved message.
    MESSAGE *mixed = Composed();
    ASSERT_EQ(S_OK, Set(mixed, String(PR_SUBJECT_A, "To all")));
    std::vector<Entry> both = {Recipient("Bo Ek", "Ombra", "Bo Ek"), Recipient("Zed", "SMTP", "zed@example.org")};
    ASSERT_EQ(S_OK, Modify(mixed, MODRECIP_ADD, both));
    // Row 0 is Bo Ek. His responsibility is switched off before the submission, and the check
    // after it expects 1 again: submitting sets the flag anew by address type, whatever the client
    // left there.
    std::vector<Entry> notMine = {Recipient("", "Ombra", "", 0)};
    notMine[0].values[4].Value.b = FALSE;
    ASSERT_EQ(S_OK, Modify(mixed, MODRECIP_MODIFY, notMine));
    ASSERT_EQ(S_OK, mixed->SubmitMessage(0));
    EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1", "Zed/SMTP/0"}), RecipientRows(mixed))
        << "the store serves its own recipients, the spooler the others";
    EXPECT_EQ(1, support_.prepared);
    EXPECT_EQ((ULONG)MSGFLAG_SUBMIT, host_.saved.back().flags & MSGFLAG_SUBMIT) << "it joins the outgoing queue";
    mixed->Release();

    // Set after the two earlier submissions, so that it affects just the one below. The sole
    // recipient is foreign, which sends the message down the spooler's path, where the refusal
    // arises.
    support_.prepareFlags = 0x10000;
    MESSAGE *refused = Composed();
    std::vector<Entry> zed = {Recipient("Zed", "SMTP", "zed@example.org")};
    ASSERT_EQ(S_OK, Modify(refused, MODRECIP_ADD, zed));
    EXPECT_EQ(MAPI_E_NON_STANDARD, refused->SubmitMessage(0));
    refused->Release();

    int boxed = 0;
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.box", &db));
    // Looks through ids 1 to 9 of the router's mailbox and skips those that do not open. Subjects
    // are compared, so other notes there do not disturb the count.
    for (NoteId id = 1; id < 10; ++id) {
        NoteHandle note = 0;
        if (QSFNoteOpen(db, id, 0, &note))
            continue;
        // Cleared on each round, so a note without a subject cannot be counted under the previous
        // note's one.
        char subject[64] = "";
        QSFItemGetText(note, "Subject", subject, sizeof subject);
        boxed += strcmp(subject, "To Bo") == 0 || strcmp(subject, "To all") == 0;
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    // The mixed message is boxed for its native recipient as well as queued for the spooler, which
    // makes two together with the purely native one.
    EXPECT_EQ(2, boxed) << "both went to the router for Bo Ek";
}

// A save while composing writes the whole message: a second object over
// the note (the spooler's, say) reads the body and recipients as saved, and
// later saves replace what earlier ones wrote.
TEST_F(Parts, ASaveWhileComposingWritesTheBodyAndRecipientsForOtherReaders)
{
    MESSAGE *composed = Composed();
    ASSERT_EQ(S_OK, Set(composed, String(PR_BODY_A, "First part")));
    std::vector<Entry> bo = {Recipient("Bo Ek", "Ombra", "Bo Ek")};
    ASSERT_EQ(S_OK, Modify(composed, MODRECIP_ADD, bo));
    // Counts how often a part occurs, so a body written twice gives 2 where a plain search would
    // be satisfied.
    auto count = [](const std::string &text, const std::string &part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    // Setting the body on a draft adds to the text, as the expected column shows: "First part"
    // followed by " and more". The FORCE_SAVE row must stay last, because the loop releases the
    // draft there and no later row could use it.
    struct Save {
        ULONG flags;
        const char *more;    // body text added before the save
        const char *expect;  // what a second reader finds once
    } saves[] = {{KEEP_OPEN_READWRITE, "", "First part"},
                 {KEEP_OPEN_READONLY, " and more", "First part and more"},
                 {FORCE_SAVE, ", the end", "First part and more, the end"}};
    for (const Save &save : saves) {
        if (*save.more) {
            ASSERT_EQ(S_OK, Set(composed, String(PR_BODY_A, save.more)));
        }
        ASSERT_EQ(S_OK, composed->SaveChanges(save.flags)) << save.flags;
        if (save.flags == FORCE_SAVE)
            composed->Release();  // the draft is written at its close
        // The note id comes from the host's record of the latest save and not from the draft,
        // which may already be released at this point.
        MESSAGE *reader = Message(host_.saved.back().note);
        ASSERT_TRUE(reader);
        std::string body = Text(reader, PR_BODY_A);
        EXPECT_EQ(1, count(body, save.expect)) << save.flags << ": " << body;
        // Had a save added to the note's body instead of replacing it, the second reader would
        // find "First part" once for each save so far.
        EXPECT_EQ(1, count(body, "First part")) << save.flags << ": the body once, not once per save";
        EXPECT_LT(0, Number(reader, PR_MESSAGE_SIZE));
        EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1"}), RecipientRows(reader));
        reader->Release();
    }
}

// The submission reads its recipient columns first, in its order, with a
// placeholder for one the table lacks; the table's other columns follow.
TEST_F(Parts, AddColumnsPutsTheRequiredColumnsFirst)
{
    MESSAGE *message = Composed();
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(S_OK, message->GetRecipientTable(0, &table));
    // A tag the recipient table does not have. PR_NULL must take its place at index 2, so that
    // PR_ADDRTYPE_A stays at index 3, where code reading the columns by position expects it.
    const ULONG kAbsent = PROP_TAG(PT_LONG, 0x6FF0);
    SizedSPropTagArray(4, required) = {4, {PR_ROWID, PR_RESPONSIBILITY, kAbsent, PR_ADDRTYPE_A}};
    ASSERT_EQ(S_OK, message->AddColumns(table, (LPSPropTagArray)&required));
    LPSPropTagArray columns = nullptr;
    ASSERT_EQ(S_OK, table->QueryColumns(0, &columns));
    std::vector<ULONG> got(columns->aulPropTag, columns->aulPropTag + columns->cValues);
    MAPIFreeBuffer(columns);
    // The four required columns come first and the nine others follow. PR_ROWID, PR_RESPONSIBILITY
    // and PR_ADDRTYPE_A are not repeated in the second group.
    EXPECT_EQ((std::vector<ULONG>{PR_ROWID, PR_RESPONSIBILITY, PR_NULL, PR_ADDRTYPE_A, PR_DISPLAY_NAME_A, PR_ENTRYID,
                                  PR_RECIPIENT_TYPE, PR_SENDER_NAME_A, PR_SENDER_ENTRYID, PR_CLIENT_SUBMIT_TIME,
                                  PR_EMAIL_ADDRESS_A, PR_SPOOLER_STATUS, PR_TRANSPORT_STATUS}),
              got);
    table->Release();
    // Freeing no rows at all has to be harmless; the test merely has to survive the call.
    MESSAGE::FreeRows(nullptr, MAPIFreeBuffer);
    message->Release();
}

TEST_F(Parts, ACopyTakesPropertiesRecipientsAndFiles)
{
    MESSAGE *source = Message(2);
    MESSAGE *copy = Composed();
    // The destination parameter of CopyTo is a void pointer, so the cast to IMessage has to come
    // first; otherwise the receiver could be handed an address that is not that of the interface.
    ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, (IMessage *)copy, 0, nullptr));
    EXPECT_EQ("Two files", Text(copy, PR_SUBJECT_A));
    EXPECT_EQ((std::vector<std::string>{"Bo Ek/Ombra/1"}), RecipientRows(copy));
    EXPECT_EQ((std::vector<std::string>{"0::notes.txt", "1:docs:plan.txt"}), AttachmentRows(copy));
    // The files are in the copy's note before it has ever been saved.
    EXPECT_EQ(2, FileItems(copy));
    MESSAGE *other = Message(2);
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER,
              source->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, (IMessage *)other, 0, nullptr))
        << "only into a message being composed";
    // Copying selected properties is not offered, unlike a full CopyTo.
    EXPECT_EQ(MAPI_E_NO_SUPPORT, copy->CopyProps(nullptr, 0, nullptr, nullptr, (IMessage *)other, 0, nullptr));
    other->Release();
    copy->Release();
    source->Release();
}

TEST_F(Parts, ACopyOfAMessageBeingComposedTakesItsBody)
{
    MESSAGE *source = Composed();
    ASSERT_EQ(S_OK, Set(source, String(PR_SUBJECT_A, "Draft")));
    ASSERT_EQ(S_OK, Set(source, String(PR_BODY_A, "First line\r\nSecond line")));
    MESSAGE *copy = Composed();
    ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, (IMessage *)copy, 0, nullptr));
    NoteId ids[2] = {};
    MESSAGE *composed[2] = {source, copy};
    for (int i = 0; i < 2; ++i) {
        // The id is fetched while the object is alive, and the release comes next because the
        // draft's body is written at its close. Reading the notes any earlier would find them
        // without it.
        ASSERT_EQ(S_OK, composed[i]->SaveChanges(FORCE_SAVE));
        ids[i] = SavedId(composed[i]);
        composed[i]->Release();  // the draft is written with its body
    }
    ASSERT_NE(ids[0], ids[1]);
    std::string bodies[2], rtf[2];
    for (int i = 0; i < 2; ++i) {
        MESSAGE *stored = Message(ids[i]);
        ASSERT_TRUE(stored);
        bodies[i] = Text(stored, PR_BODY_A);
        LPUNKNOWN unknown = nullptr;
        ASSERT_EQ(S_OK, stored->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &unknown));
        char buffer[512];
        for (ULONG got = 0; ((IStream *)unknown)->Read(buffer, sizeof buffer, &got) == S_OK && got;)
            rtf[i].append(buffer, got);
        unknown->Release();
        stored->Release();
    }
    EXPECT_NE(std::string::npos, bodies[0].find("Second line")) << bodies[0];
    // Compared with the source's saved body instead of a fixed text, so the test does not depend
    // on how line breaks are stored.
    EXPECT_EQ(bodies[0], bodies[1]);
    EXPECT_FALSE(rtf[0].empty());
    // Comparing inside EXPECT_TRUE keeps the binary content out of the output when the two differ.
    EXPECT_TRUE(rtf[0] == rtf[1]) << "the same rich text";
}

TEST_F(Parts, ACopyOfAMessageBeingComposedTakesItsRecipientListsInPlaceOfItsOwn)
{
    MESSAGE *source = Composed();
    ASSERT_EQ(S_OK, Set(source, String(PR_SUBJECT_A, "Plan")));
    // One recipient of each kind that matters to the copy: a native To, a native copy recipient
    // and a foreign To.
    std::vector<Entry> recipients = {Recipient("Bo Ek", "Ombra", "Bo Ek"),
                                     Recipient("Cy Lo", "Ombra", "Cy Lo", -1, MAPI_CC),
                                     Recipient("Zed", "SMTP", "zed@example.org")};
    ASSERT_EQ(S_OK, Modify(source, MODRECIP_ADD, recipients));
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(source->MessageHandle(), &mcb));
    // The category is put straight into the MCB, so it tests that the copy takes over lists which
    // do not come from the recipient table. The lock is released before the copy begins.
    ASSERT_EQ(QMC_OK, SetMessageCat(mcb, "Budget"));
    qmcUnlockMCB(mcb);
    MESSAGE *copy = Composed();
    // The target starts with a recipient of its own. If the copy merely added, Old One would
    // remain in the table and in the SendTo item.
    std::vector<Entry> old = {Recipient("Old One", "Ombra", "Old One")};
    ASSERT_EQ(S_OK, Modify(copy, MODRECIP_ADD, old));

    ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, 0, nullptr, nullptr, (IMessage *)copy, 0, nullptr));
    EXPECT_EQ(RecipientRows(source), RecipientRows(copy)) << "the copy's own recipient went";
    EXPECT_EQ(Text(source, PR_DISPLAY_TO_A), Text(copy, PR_DISPLAY_TO_A));

    NoteId ids[2] = {};
    MESSAGE *composed[2] = {source, copy};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, composed[i]->SaveChanges(FORCE_SAVE));
        ids[i] = SavedId(composed[i]);
        composed[i]->Release();
    }
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    // The first index is the message, source or copy, and the second the item: SendTo, CopyTo,
    // Categories. They are read from the database directly, so the check covers what was written
    // and not what a message object reports.
    std::vector<std::string> items[2][3];
    for (int i = 0; i < 2; ++i) {
        NoteHandle note = 0;
        ASSERT_EQ(0, QSFNoteOpen(db, ids[i], 0, &note));
        items[i][0] = Entries(note, "SendTo");
        items[i][1] = Entries(note, "CopyTo");
        items[i][2] = Entries(note, "Categories");
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    // Zed is a To recipient as well but foreign, so the note's SendTo holds Bo Ek alone.
    EXPECT_EQ(std::vector<std::string>{"Bo Ek"}, items[0][0]);
    EXPECT_EQ(std::vector<std::string>{"Budget"}, items[0][2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(items[0][k], items[1][k]) << "item " << k;
}

}  // namespace
