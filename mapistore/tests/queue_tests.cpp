// The client's and the spooler's store objects of one mail database, as MAPI
// runs them: a message submitted by the client reaches the spooler's
// outgoing queue, is locked, sent and finished into Sent; receive folders;
// new mail announced by the spooler reaches a client's sink in another process.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "msp/eid.h"
#include "msp/notifblock.h"
#include "storesession.h"
#include "testkit.h"

namespace {

// StoreSession::Prepare builds the test databases from this text. The tests lean on its contents:
// the Waiting memo is the single row the new mail test expects in the Inbox, Projects is the
// folder opened by path, and the Outbox and Sent start without messages, so exact counts hold.
std::string MailDescription()
{
    return "database names.qsf\n"
           "document\nForm: Person\nType: Person\nFullName[]: CN=Bo Ek/O=Acme; Bo Ek\nMailFile: bo.qsf\nend\n"
           "database bo.qsf\n"
           "view ($VIM256) mail\n"
           "database mail.box\n"
           "database mail.qsf\n"
           "view ($VIM256) mail\n"
           "view ($Inbox) form Memo mail\n"
           "view ($Trash) form Gone mail\n"
           "folder ($Sent)\n"
           "view ($Drafts) form Draft mail\n"
           "folder Projects\n"
           "document\nForm: Memo\nFrom: Bo Ek\nSubject: Waiting\nSendTo: Ann Lee\nend\n";
}

// Counts what a store or table tells it, table changes apart from everything else. The tests keep
// it on the stack, so it must be unadvised, or its store logged off, before it leaves scope.
class Sink final : public IMAPIAdviseSink {
public:
    // Offers no other interface; the out pointer is cleared first, as COM asks of a failing
    // QueryInterface.
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs); }
    // Only counts: reaching zero deletes nothing, since the object belongs to the test's stack
    // frame.
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&refs); }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION n) override
    {
        Sleep(delayMs);  // a client slow to take what it is told
        // One call may carry several notifications and each counts by itself: three table changes
        // in one call add 3 to tableEvents. The increments are interlocked because a delivery may
        // run on another thread than the test that reads the counters.
        for (ULONG i = 0; i < count; ++i)
            InterlockedIncrement(n[i].ulEventType == fnevTableModified ? &tableEvents : &otherEvents);
        return 0;
    }
    // Waits for a total since the sink was made, not for new events since the last wait: a test
    // that has waited for 1 waits for 2 to see the next change. It gives up after 200 rounds of 25
    // ms, about five seconds.
    bool WaitForTable(LONG count)
    {
        for (int i = 0; i < 200 && tableEvents < count; ++i)
            Sleep(25);
        // Reads the counter once more, so that an event arriving during the last sleep still
        // counts.
        return tableEvents >= count;
    }
    volatile LONG refs = 1, tableEvents = 0, otherEvents = 0;
    DWORD delayMs = 0;
};

// Writes binary data as text that can go on a child's command line, two digits for each byte: the
// byte 0x2F becomes "2F", high half first.
std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned: with a signed char, 0x80 and above would be negative and
    // index before the start of the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The spooler process as the tests start it: its heap fills the blocks it
// frees, so a store object that uses itself after it was freed (at its
// logoff, say) reads the filler and ends the process with an access
// violation instead of going unnoticed.
testkit::ChildOptions SpoolerProcess()
{
    testkit::ChildOptions options;
    // Wine reads this variable: the first part silences its debug channels, the second turns the
    // heap's warnings back on, and with them the filling of freed blocks.
    options.environment.push_back("WINEDEBUG=-all,warn+heap");
    // Longer than the 20 seconds the spooler test waits for the child's ready event, so a child
    // slow to start is noticed by that wait before it is ended for its time.
    options.timeoutMs = 30000;
    return options;
}

// Gives each test a fresh database directory with the client logged on. The spooler's store is
// added by SpoolerLogOn when a test wants it, so a test can choose whether messages are submitted
// before or after the spooler looks.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testkit::MakeTempDir("mapistore-queue");
        std::string error;
        ASSERT_TRUE(StoreSession::Prepare(dir, MailDescription(), &error)) << error;
        // The process id keeps test processes running at the same time from hearing each other's
        // notifications. Child processes get the same name on their command line and so join this
        // test's hub.
        hubName = "mapistore-queue-" + std::to_string(GetCurrentProcessId());
        client.reset(new StoreSession);
        // Each session has a hub object of its own under the shared name; that is how a change
        // made through one store reaches the sinks of the other. It is in place before the logon,
        // in SpoolerLogOn too.
        client->support.hub.reset(new NotifyHub(hubName));
        ASSERT_EQ(S_OK, client->Logon());
    }
    void TearDown() override
    {
        // The sessions end in the reverse order of their logons. googletest calls TearDown even
        // when an ASSERT in SetUp failed, and resetting an empty pointer does nothing.
        spooler.reset();
        client.reset();
        // A null value removes the variable, so the next test of this process does not inherit
        // this one's setting.
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // The spooler's store, logged on with what the client's logon handed MAPI.
    void SpoolerLogOn(bool keepSinks = false)
    {
        spooler.reset(new StoreSession);
        // Set before the logon, because the store subscribes on its own account while it logs on
        // or opens its queue, and the support object must know by then to keep those sinks.
        spooler->support.keepSinks = keepSinks;
        spooler->support.hub.reset(new NotifyHub(hubName));
        BYTE entryId[52] = {};
        // A failed ASSERT leaves only this helper, not the test that called it. The client's spool
        // block is passed as it came from the client's logon, so that logon has to come first.
        ASSERT_EQ(S_OK, spooler->provider->SpoolerLogon(&spooler->support, 0, (LPTSTR) "Outlook", sizeof entryId,
                                                        (LPENTRYID)entryId, MDB_WRITE | MDB_NO_DIALOG, nullptr,
                                                        client->spoolSize, client->spool, nullptr, &spooler->logon,
                                                        &spooler->store));
        // The support object can learn of the store only now, as the store does not exist before
        // the logon returns.
        spooler->support.store = spooler->store;
    }
    // Opens one of the store's standard folders in two steps: the store property gives the
    // folder's entry identifier, and OpenEntry turns that into the folder. The caller releases the
    // result and must check it for null first, since a failed open is not reported here.
    static LPMAPIFOLDER Special(LPMDB store, ULONG tag)
    {
        std::string id = StoreSession::Binary(store, tag);
        LPMAPIFOLDER folder = nullptr;
        ULONG type = 0;
        store->OpenEntry((ULONG)id.size(), (LPENTRYID)id.data(), nullptr, MAPI_MODIFY, &type, (LPUNKNOWN *)&folder);
        return folder;
    }
    // Gives the subjects in the table's own order. An empty result stands both for a folder
    // without messages and for a contents table that could not be had.
    static std::vector<std::string> Subjects(LPMAPIFOLDER folder)
    {
        LPMAPITABLE table = nullptr;
        std::vector<std::string> out;
        if (FAILED(folder->GetContentsTable(0, &table)))
            return out;
        for (const auto &row : StoreSession::Rows(table, {PR_SUBJECT_A}))
            out.push_back(row[0]);
        table->Release();
        return out;
    }
    // A message composed in the client's Outbox for a recipient of another
    // mail system, with one attached file, submitted.
    std::string Submit(const char *subject)
    {
        // The checks in this helper are EXPECTs because googletest's ASSERT returns without a
        // value, which a function returning a string cannot do. Where going on is impossible it
        // returns an empty string, and callers that need the identifier test its length for 52.
        LPMAPIFOLDER outbox = Special(client->store, PR_IPM_OUTBOX_ENTRYID);
        EXPECT_TRUE(outbox);
        if (!outbox)
            return "";
        LPMESSAGE message = nullptr;
        EXPECT_EQ(S_OK, outbox->CreateMessage(nullptr, 0, &message));
        SPropValue values[2] = {};
        values[0].ulPropTag = PR_SUBJECT_A;
        values[0].Value.lpszA = (LPSTR)subject;
        values[1].ulPropTag = PR_BODY_A;
        values[1].Value.lpszA = (LPSTR) "See the figures attached.";
        EXPECT_EQ(S_OK, message->SetProps(2, values, nullptr));
        SPropValue recipient[4] = {};
        recipient[0].ulPropTag = PR_DISPLAY_NAME_A;
        recipient[0].Value.lpszA = (LPSTR) "Zed";
        recipient[1].ulPropTag = PR_ADDRTYPE_A;
        recipient[1].Value.lpszA = (LPSTR) "SMTP";
        recipient[2].ulPropTag = PR_EMAIL_ADDRESS_A;
        recipient[2].Value.lpszA = (LPSTR) "zed@example.org";
        recipient[3].ulPropTag = PR_RECIPIENT_TYPE;
        recipient[3].Value.l = MAPI_TO;
        // SizedADRLIST has the layout of ADRLIST with room for exactly one entry, hence the cast
        // below. The entry holds a reserved zero, the number of properties and the properties: the
        // 4 must match the recipient array.
        SizedADRLIST(1, list) = {1, {{0, 4, recipient}}};
        EXPECT_EQ(S_OK, message->ModifyRecipients(MODRECIP_ADD, (LPADRLIST)&list));
        LPATTACH attach = nullptr;
        ULONG number = 0;
        EXPECT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, &attach));
        SPropValue name = {};
        name.ulPropTag = PR_ATTACH_FILENAME_A;
        name.Value.lpszA = (LPSTR) "figures.txt";
        attach->SetProps(1, &name, nullptr);
        LPUNKNOWN unknown = nullptr;
        EXPECT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                                             &unknown));
        // The seven bytes written are the text "1, 2, 3" without its terminating zero; the first
        // test reads the same seven back through the spooler's store.
        ULONG written = 0;
        ((IStream *)unknown)->Write("1, 2, 3", 7, &written);
        ((IStream *)unknown)->Commit(0);
        unknown->Release();
        attach->Release();
        // KEEP_OPEN_READWRITE leaves the message usable after the save, which the submission and
        // the reading of its entry identifier below both need.
        EXPECT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
        EXPECT_EQ(S_OK, message->SubmitMessage(0));
        std::string id = StoreSession::Binary(message, PR_ENTRYID);
        message->Release();
        outbox->Release();
        return id;
    }
    // A draft saved in the client's Outbox; its entry identifier.
    std::string SaveDraft(const char *text)
    {
        LPMAPIFOLDER outbox = Special(client->store, PR_IPM_OUTBOX_ENTRYID);
        EXPECT_TRUE(outbox);
        LPMESSAGE draft = nullptr;
        // Two failures share this branch: no Outbox, in which case CreateMessage is not tried, and
        // an Outbox that makes no message, which still has to be released.
        if (!outbox || outbox->CreateMessage(nullptr, 0, &draft) != S_OK) {
            ADD_FAILURE() << "no draft";
            if (outbox)
                outbox->Release();
            return "";
        }
        SPropValue subject = {};
        subject.ulPropTag = PR_SUBJECT_A;
        subject.Value.lpszA = (LPSTR)text;
        EXPECT_EQ(S_OK, draft->SetProps(1, &subject, nullptr));
        // Saved but never submitted: that alone sets it apart from what Submit makes, and is what
        // must keep it out of the queue.
        EXPECT_EQ(S_OK, draft->SaveChanges(KEEP_OPEN_READWRITE));
        std::string id = StoreSession::Binary(draft, PR_ENTRYID);
        draft->Release();
        outbox->Release();
        return id;
    }
    std::string dir, hubName;
    // The spooler is null until SpoolerLogOn; a test that calls only the client's side never has
    // one.
    std::unique_ptr<StoreSession> client, spooler;
};

// Each step that changes the queue is followed by a wait on the sink before the rows are counted,
// because the news may arrive after the call that caused it has returned. The submission makes the
// total 1, finishing makes it 2.
TEST_F(QueueTest, ASubmittedMessageIsQueuedLockedSentAndFinishedIntoSent)
{
    SpoolerLogOn();
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(MAPI_E_NO_SUPPORT, client->store->GetOutgoingQueue(0, &table)) << "the client's store has no queue";
    LPMAPITABLE queue = nullptr, again = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &again));
    EXPECT_EQ(queue, again) << "one table, two references";
    // Gives back only the second reference; the first stays with the queue pointer until the end
    // of the test.
    again->Release();
    Sink sink;
    ULONG connection = 0;
    ASSERT_EQ(S_OK, queue->Advise(fnevTableModified, &sink, &connection));
    // Starts at a value the table cannot have, so the zero expected below must have been written
    // by GetRowCount.
    ULONG rows = 99;
    ASSERT_EQ(S_OK, queue->GetRowCount(0, &rows));
    EXPECT_EQ(0u, rows);

    // Submitted after the spooler took its queue: the queue hears of it.
    std::string id = Submit("Figures");
    ASSERT_EQ(52u, id.size());
    ASSERT_TRUE(sink.WaitForTable(1));
    ASSERT_EQ(S_OK, queue->GetRowCount(0, &rows));
    EXPECT_EQ(1u, rows);
    auto queued = StoreSession::Rows(queue, {PR_ENTRYID});
    ASSERT_EQ(1u, queued.size());

    LPMESSAGE message = nullptr;
    ULONG type = 0;
    // The message is opened by the identifier read from the queue, not by the one Submit returned,
    // since the queue is all a real spooler has to go by.
    ASSERT_EQ(S_OK, spooler->store->OpenEntry((ULONG)queued[0][0].size(), (LPENTRYID)queued[0][0].data(), nullptr,
                                              MAPI_MODIFY, &type, (LPUNKNOWN *)&message));
    EXPECT_EQ(MSGFLAG_SUBMIT, StoreSession::Long(message, PR_MESSAGE_FLAGS) & MSGFLAG_SUBMIT);
    EXPECT_EQ("Figures", StoreSession::Text(message, PR_SUBJECT_A));
    EXPECT_NE(std::string::npos, StoreSession::Text(message, PR_BODY_A).find("See the figures attached."))
        << "the spooler sends the text the client wrote";
    ASSERT_EQ(S_OK, spooler->store->SetLockState(message, MSG_LOCKED));
    LPMESSAGE busy = nullptr;
    EXPECT_EQ(MAPI_E_BUSY, client->store->OpenEntry(52, (LPENTRYID)id.data(), nullptr, 0, &type, (LPUNKNOWN *)&busy))
        << "the spooler's lock is seen by the client's store";
    // The spooler reads what it sends: the foreign recipient and the file.
    LPMAPITABLE recipients = nullptr;
    ASSERT_EQ(S_OK, message->GetRecipientTable(0, &recipients));
    auto rowsSeen = StoreSession::Rows(recipients, {PR_DISPLAY_NAME_A, PR_ADDRTYPE_A, PR_EMAIL_ADDRESS_A});
    recipients->Release();
    ASSERT_EQ(1u, rowsSeen.size());
    EXPECT_EQ((std::vector<std::string>{"Zed", "SMTP", "zed@example.org"}), rowsSeen[0]);
    LPATTACH attach = nullptr;
    ASSERT_EQ(S_OK, message->OpenAttach(0, nullptr, 0, &attach));
    LPUNKNOWN unknown = nullptr;
    ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown));
    // The buffer is larger than the attachment: 16 bytes are asked for and 7 should come. The
    // string is built from the count returned, as the stream holds no terminating zero.
    char data[16] = "";
    ULONG read = 0;
    ((IStream *)unknown)->Read(data, sizeof data, &read);
    EXPECT_EQ("1, 2, 3", std::string(data, read));
    unknown->Release();
    attach->Release();
    message->Release();

    // No call unlocks the message before this one; that the client can open it further down shows
    // that the lock is gone by then.
    ASSERT_EQ(S_OK, spooler->store->FinishedMsg(0, 52, (LPENTRYID)id.data()));
    EXPECT_EQ(1u, spooler->support.sentMail);
    ASSERT_TRUE(sink.WaitForTable(2));
    ASSERT_EQ(S_OK, queue->GetRowCount(0, &rows));
    EXPECT_EQ(0u, rows) << "finished: out of the queue";
    LPMAPIFOLDER sent = Special(client->store, PR_IPM_SENTMAIL_ENTRYID), outbox =
                                                                            Special(client->store, PR_IPM_OUTBOX_ENTRYID);
    ASSERT_TRUE(sent && outbox);
    EXPECT_EQ(std::vector<std::string>{"Figures"}, Subjects(sent));
    EXPECT_TRUE(Subjects(outbox).empty());
    // Sent: read, neither submitted nor unsent, and no longer locked.
    LPMESSAGE done = nullptr;
    // The identifier from before the sending still opens the message, though it now lies in
    // another folder.
    ASSERT_EQ(S_OK, client->store->OpenEntry(52, (LPENTRYID)id.data(), nullptr, 0, &type, (LPUNKNOWN *)&done));
    LONG flags = StoreSession::Long(done, PR_MESSAGE_FLAGS);
    // Three flags are masked out and only one is expected, so a message that is read but still
    // marked unsent or submitted fails here.
    EXPECT_EQ(MSGFLAG_READ, flags & (MSGFLAG_READ | MSGFLAG_SUBMIT | MSGFLAG_UNSENT));
    EXPECT_EQ(0, StoreSession::Long(done, PR_SUBMIT_FLAGS));
    done->Release();
    sent->Release();
    outbox->Release();
    // The sink is on the stack, so the connection ends before the test returns.
    queue->Unadvise(connection);
    queue->Release();
}

TEST_F(QueueTest, OnlySubmittedMessagesOfTheOutboxAreQueuedWithTheirColumns)
{
    // Here both messages exist before the spooler logs on, so the queue has to find them by
    // reading the Outbox. In the test before, it learned of the message by notification.
    ASSERT_EQ(52u, SaveDraft("Half written").size());
    std::string id = Submit("Figures");
    ASSERT_EQ(52u, id.size());

    SpoolerLogOn();
    LPMAPITABLE queue = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    ULONG rows = 99;
    ASSERT_EQ(S_OK, queue->GetRowCount(0, &rows));
    EXPECT_EQ(1u, rows) << "the draft is not queued";
    auto queued = StoreSession::Rows(queue, {PR_ENTRYID, PR_SUBJECT_A, PR_DISPLAY_TO_A, PR_SENDER_NAME_A});
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(id, queued[0][0]);
    EXPECT_EQ("Figures", queued[0][1]);
    EXPECT_EQ("Zed", queued[0][2]);
    EXPECT_EQ("Ann Lee/Acme", queued[0][3]) << "the sender, who logged on";
    // Reading rows moves the table's position past them; without going back, the second read would
    // find none.
    ASSERT_EQ(S_OK, queue->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
    auto flags = StoreSession::Rows(queue, {PR_MESSAGE_FLAGS});
    ASSERT_EQ(1u, flags.size());
    EXPECT_EQ(MSGFLAG_SUBMIT, std::stol(flags[0][0]) & MSGFLAG_SUBMIT);

    // Withdrawn, it stays in the Outbox but leaves the queue.
    Sink sink;
    ULONG connection = 0;
    // Subscribed only after the submission, so the single event waited for is the one from the
    // withdrawal.
    ASSERT_EQ(S_OK, queue->Advise(fnevTableModified, &sink, &connection));
    ASSERT_EQ(S_OK, client->store->AbortSubmit(52, (LPENTRYID)id.data(), 0));
    ASSERT_TRUE(sink.WaitForTable(1));
    ASSERT_EQ(S_OK, queue->GetRowCount(0, &rows));
    EXPECT_EQ(0u, rows);
    queue->Unadvise(connection);
    queue->Release();
}

// The queue keeps what it read of each message until the database says it
// changed: whatever changes the Outbox, told or not, shows at the next look.
TEST_F(QueueTest, TheQueueFollowsTheOutboxWhoeverChangesIt)
{
    std::string first = Submit("First"), second = Submit("Second");
    std::string draftId = SaveDraft("Draft");
    ASSERT_EQ(52u, draftId.size());
    // The tests below change notes through the database calls, which want note identifiers. These
    // are taken from the entry identifiers, copied into structures instead of being read in place
    // from the strings.
    EID ids[3];
    memcpy(&ids[0], first.data(), 52);
    memcpy(&ids[1], second.data(), 52);
    memcpy(&ids[2], draftId.data(), 52);

    SpoolerLogOn();
    LPMAPITABLE queue = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    // Reads the queue from the start and checks that the rows and the row count agree. The
    // subjects are sorted, so the test says nothing of the order in which the queue lists them.
    auto queued = [&] {
        std::vector<std::string> subjects;
        EXPECT_EQ(S_OK, queue->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        for (const auto &row : StoreSession::Rows(queue, {PR_SUBJECT_A}))
            subjects.push_back(row[0]);
        ULONG count = 0;
        EXPECT_EQ(S_OK, queue->GetRowCount(0, &count));
        EXPECT_EQ(subjects.size(), count);
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    };
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}), queued());
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}), queued()) << "nothing changed";

    // Another program of the database changes the notes; no store hears of it.
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    // Opens the note, replaces one text item, writes the note back and closes it, going past both
    // store objects. As the lambda returns nothing, ASSERT may be used, but a failure leaves only
    // the lambda.
    auto edit = [&](const EID &id, const char *item, const char *text) {
        NoteHandle note = 0;
        ASSERT_EQ(0, QSFNoteOpen(db, id.own.a, 0, &note));
        ASSERT_EQ(0, QSFItemSetText(note, item, text, (uint16_t)strlen(text)));
        ASSERT_EQ(0, QSFNoteUpdate(note, 0));
        QSFNoteClose(note);
    };
    // Removes the note from its folder without deleting it. The call takes a table of notes, so
    // one is made for the single identifier and destroyed afterwards.
    auto takeOut = [&](const EID &id) {
        MemHandle table = 0;
        ASSERT_EQ(0, IDCreateTable(4, &table));
        IDInsert(table, id.own.a, nullptr);
        ASSERT_EQ(0, FolderDocRemove(db, 0, id.ownNoteId, table, 0));
        IDDestroyTable(table);
    };
    // The cases build on each other and must keep their order. From First and Second, the first
    // renames First, the second adds Draft by setting its flags to 4, the value of MSGFLAG_SUBMIT,
    // the third deletes Second and the fourth takes out the renamed message, so Draft alone is
    // left.
    struct Case {
        const char *change;
        std::function<void()> make;
        std::vector<std::string> queued;
    } cases[] = {
        {"a queued message's subject", [&] { edit(ids[0], "Subject", "First, again"); },
         {"First, again", "Second"}},
        {"a draft marked as submitted", [&] { edit(ids[2], "$MapiMessageFlags", "4"); },
         {"Draft", "First, again", "Second"}},
        {"a queued message deleted", [&] { ASSERT_EQ(0, QSFNoteDelete(db, ids[1].own.a, 0)); },
         {"Draft", "First, again"}},
        {"a queued message taken out of the Outbox", [&] { takeOut(ids[0]); }, {"Draft"}},
    };
    for (const Case &c : cases) {
        // There is no wait between the change and the look: the read itself has to notice that the
        // database changed.
        c.make();
        EXPECT_EQ(c.queued, queued()) << c.change;
    }
    QSFDbClose(db);
    queue->Release();
}

// The spooler's round ends with its logoff, which closes its store with the
// outgoing table open: the table's Outbox folder may hold the store's last
// reference, and the store must not be freed inside its own close.
TEST_F(QueueTest, TheSpoolerInAnotherProcessSendsWhatTheClientSubmits)
{
    // Created before the child starts, so the event exists when the child looks for it. It is a
    // manual-reset event and stays signalled, even if the child signals it before the wait below
    // begins.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + hubName + "-ready").c_str());
    // The program's path is quoted because it may contain spaces. The logon data is binary and
    // goes across as hexadecimal text.
    std::string command = "\"" + testkit::ProgramDir() + "\\mapistore_child.exe\" spool " + hubName + " " +
                          Hex(std::string((const char *)client->spool, client->spoolSize));
    testkit::ChildResult child;
    // RunChild returns only when the child has ended, so it runs on a thread of its own while this
    // one submits the message the child waits for.
    std::thread spooler([&] { child = testkit::RunChild(command, SpoolerProcess()); });
    bool started = WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
    EXPECT_TRUE(started) << "the spooler logged on and took its queue";
    if (started)
        Submit("Quarterly figures");
    // Joined before child is read, since the thread writes it. Nothing before this line may leave
    // the test, which is why the check above is an EXPECT: destroying a thread that was not joined
    // ends the whole process.
    spooler.join();
    CloseHandle(ready);
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.timedOut);
    // The general check of the exit code below would fail too; this one names the cause.
    EXPECT_NE((DWORD)EXCEPTION_ACCESS_VIOLATION, child.exitCode) << "the spooler's logoff used freed memory";
    EXPECT_EQ(0u, child.exitCode) << "the spooler saw it queued, locked and finished it";
    LPMAPIFOLDER sent = Special(client->store, PR_IPM_SENTMAIL_ENTRYID);
    ASSERT_TRUE(sent);
    EXPECT_EQ(std::vector<std::string>{"Quarterly figures"}, Subjects(sent));
    sent->Release();
}

TEST_F(QueueTest, ALogoffEndsTheStoresSubscriptions)
{
    SpoolerLogOn();
    LPMAPITABLE queue = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    // Giving back the table does not end the store's subscription for it: the spooler's hub is
    // still expected to count two below.
    queue->Release();
    Sink sink;
    ULONG connection = 0;
    ASSERT_EQ(S_OK, client->store->Advise(0, nullptr, fnevNewMail, &sink, &connection));
    EXPECT_EQ(3u, client->support.hub->Subscriptions()) << "the queue's, the tables' and the client's";
    EXPECT_EQ(2u, spooler->support.hub->Subscriptions());
    // Takes away the one subscription the test made itself. What is left belongs to the store, and
    // only the logoff can end it.
    ASSERT_EQ(S_OK, client->store->Unadvise(connection));
    // The client closes first and must show zero while the spooler is still logged on with its
    // two, so each hub answers for its own session only.
    for (StoreSession *session : {client.get(), spooler.get()}) {
        session->Close();
        EXPECT_EQ(0u, session->support.hub->Subscriptions()) << "MAPI holds no sink of a store logged off";
    }
}

// A notification MAPI delivers on a thread of its own.
struct Delivery {
    LPMAPIADVISESINK sink;
    NOTIFICATION *notification;
    HANDLE started;
    ULONG result;
};
DWORD WINAPI Deliver(void *p)
{
    Delivery *d = (Delivery *)p;
    // Signalled before the call, because OnNotify may block until the logoff lets it go on;
    // signalled afterwards, it would hold up the test, which waits for it inside that very logoff.
    SetEvent(d->started);
    d->result = d->sink->OnNotify(1, d->notification);
    return 0;
}

// MAPI may deliver through a sink it was told to drop: a notification under
// way when the store drops its subscriptions at the logoff ends before the
// logoff does (the store's handles go with it), and later ones do nothing.
TEST_F(QueueTest, ANotificationUnderWayEndsBeforeTheLogoff)
{
    // With the sinks kept, the test can go on calling them after the store has dropped them, as
    // MAPI might.
    SpoolerLogOn(true);
    LPMAPITABLE queue = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    ASSERT_EQ(2u, spooler->support.keptSinks.size()) << "the queue's and the tables'";
    Sink slow;
    // Slower than the 100 ms the callback below sleeps, so a delivery that got as far as this sink
    // would still be in it when the logoff goes on.
    slow.delayMs = 300;
    ULONG connection = 0;
    ASSERT_EQ(S_OK, queue->Advise(fnevTableModified, &slow, &connection));

    EID row = {};
    // Describes one added row by its instance key; PR_NULL as the prior key means that no row
    // comes before it. The key points into row, which therefore must live until the block is
    // built.
    NOTIFICATION change = {};
    change.ulEventType = fnevTableModified;
    change.info.tab.ulTableEvent = TABLE_ROW_ADDED;
    change.info.tab.propIndex.ulPropTag = PR_INSTANCE_KEY;
    change.info.tab.propIndex.Value.bin = {sizeof row, (BYTE *)&row};
    change.info.tab.propPrior.ulPropTag = PR_NULL;
    std::vector<BYTE> block;
    // Packs the notification and the data it points to into one block, with room in front for the
    // head. It then travels as the parameter bytes of an extended event.
    ASSERT_EQ(S_OK, BuildNotifBlock(change, sizeof(OutgoingNotifHead), &block));
    NOTIFICATION extended = {};
    extended.ulEventType = fnevExtended;
    extended.info.ext = {0, (ULONG)block.size(), block.data()};
    // The result starts at 99, so the zero expected later shows that OnNotify really returned.
    Delivery delivery = {spooler->support.keptSinks[0], &extended, CreateEventA(nullptr, TRUE, FALSE, nullptr), 99};
    HANDLE thread = nullptr;
    // Runs inside Logoff, when the store drops a subscription. It starts the delivery and returns
    // only once that is under way, which makes the overlap certain enough to test instead of
    // leaving it to chance.
    spooler->support.onUnsubscribe = [&] {
        thread = CreateThread(nullptr, 0, Deliver, &delivery, 0, nullptr);
        WaitForSingleObject(delivery.started, 5000);
        Sleep(100);  // the delivery is under way, waiting for the store
    };
    ASSERT_EQ(S_OK, spooler->logon->Logoff(nullptr));
    // Taken as soon as Logoff returns. If the delivery were still running, the counter could rise
    // while the thread is waited for, and the comparison below would fail.
    LONG heard = slow.tableEvents;
    ASSERT_TRUE(thread) << "the logoff dropped the subscriptions";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    EXPECT_EQ(0u, delivery.result);
    EXPECT_EQ(heard, slow.tableEvents) << "the delivery under way had ended (or done nothing) when the logoff did";
    CloseHandle(thread);
    CloseHandle(delivery.started);
    for (LPMAPIADVISESINK sink : spooler->support.keptSinks)
        EXPECT_EQ(0u, sink->OnNotify(1, &extended));
    EXPECT_EQ(heard, slow.tableEvents) << "nothing more after the logoff";
    queue->Release();
    spooler->logon->Release();
    // The reference was given up in the line above, and the session is still to be destroyed in
    // TearDown, so it must not find the old pointer.
    spooler->logon = nullptr;
}

TEST_F(QueueTest, LocksAndFinishingBelongToTheSpooler)
{
    SpoolerLogOn();
    LPMAPIFOLDER projects = client->Folder("IPM Subtree/Projects");
    ASSERT_TRUE(projects);
    LPMESSAGE draft = nullptr;
    ASSERT_EQ(S_OK, projects->CreateMessage(nullptr, 0, &draft));
    ASSERT_EQ(S_OK, draft->SaveChanges(KEEP_OPEN_READWRITE));
    std::string id = StoreSession::Binary(draft, PR_ENTRYID);
    draft->Release();
    projects->Release();
    EXPECT_EQ(MAPI_E_NO_SUPPORT, client->store->FinishedMsg(0, 52, (LPENTRYID)id.data()));
    LPMESSAGE message = nullptr;
    ULONG type = 0;
    ASSERT_EQ(S_OK, spooler->store->OpenEntry(52, (LPENTRYID)id.data(), nullptr, MAPI_MODIFY, &type,
                                              (LPUNKNOWN *)&message));
    // The message comes from the spooler's store and is the same in all three calls, so the
    // different answers are due to the store asked, the state given and the message's own state.
    EXPECT_EQ(MAPI_E_NO_SUPPORT, client->store->SetLockState(message, MSG_LOCKED));
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, spooler->store->SetLockState(message, 2));
    EXPECT_EQ(MAPI_E_NOT_IN_QUEUE, spooler->store->SetLockState(message, MSG_LOCKED)) << "never submitted";
    message->Release();
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, spooler->store->FinishedMsg(1, 52, (LPENTRYID)id.data()));
    // Of the right length, but naming no message: the refusal is for the contents, not the size.
    BYTE other[52] = {};
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, spooler->store->FinishedMsg(0, sizeof other, (LPENTRYID)other));
}

TEST_F(QueueTest, AnAbortedSubmissionLeavesTheQueue)
{
    SpoolerLogOn();
    LPMAPITABLE queue = nullptr;
    ASSERT_EQ(S_OK, spooler->store->GetOutgoingQueue(0, &queue));
    Sink sink;
    ULONG connection = 0;
    ASSERT_EQ(S_OK, queue->Advise(fnevTableModified, &sink, &connection));
    std::string id = Submit("Withdrawn");
    ASSERT_TRUE(sink.WaitForTable(1));
    // The refused call must leave the submission alone; the next one, with no flags, can succeed
    // only if the message is still in the queue.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, client->store->AbortSubmit(52, (LPENTRYID)id.data(), 1));
    ASSERT_EQ(S_OK, client->store->AbortSubmit(52, (LPENTRYID)id.data(), 0));
    ASSERT_TRUE(sink.WaitForTable(2));
    LPMESSAGE message = nullptr;
    ULONG type = 0;
    ASSERT_EQ(S_OK, client->store->OpenEntry(52, (LPENTRYID)id.data(), nullptr, 0, &type, (LPUNKNOWN *)&message));
    EXPECT_EQ(0, StoreSession::Long(message, PR_MESSAGE_FLAGS) & MSGFLAG_SUBMIT);
    EXPECT_EQ(0, StoreSession::Long(message, PR_SUBMIT_FLAGS));
    message->Release();
    // A second withdrawal finds nothing to withdraw and reports that, instead of succeeding again.
    EXPECT_EQ(MAPI_E_NOT_IN_QUEUE, client->store->AbortSubmit(52, (LPENTRYID)id.data(), 0));
    queue->Unadvise(connection);
    queue->Release();
}

// Each store object of the database numbers its folders its own way: a
// folder made through one is the other's too, known by its note.
TEST_F(QueueTest, AFolderMadeThroughOneStoreServesTheOther)
{
    SpoolerLogOn();
    LPMAPIFOLDER theirs = spooler->Folder("IPM Subtree");
    ASSERT_TRUE(theirs);
    LPMAPITABLE hierarchy = nullptr;
    ASSERT_EQ(S_OK, theirs->GetHierarchyTable(0, &hierarchy));
    // Goes through the one hierarchy table opened above, never a new one, so what it finds shows
    // whether an open table follows the other store's changes.
    auto listed = [&](const char *name) {
        EXPECT_EQ(S_OK, hierarchy->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        for (const auto &row : StoreSession::Rows(hierarchy, {PR_DISPLAY_NAME_A}))
            if (row[0] == name)
                return true;
        return false;
    };
    // Waits either for a name to appear or for it to go, as wanted says, for up to 200 rounds, and
    // then looks once more for the answer.
    auto waitListed = [&](const char *name, bool wanted) {
        for (int i = 0; i < 200 && listed(name) != wanted; ++i)
            Sleep(25);
        return listed(name) == wanted;
    };
    EXPECT_FALSE(listed("Plans"));

    LPMAPIFOLDER subtree = client->Folder("IPM Subtree");
    ASSERT_TRUE(subtree);
    LPMAPIFOLDER plans = nullptr;
    ASSERT_EQ(S_OK, subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Plans", nullptr, nullptr, 0, &plans));
    std::string folderId = StoreSession::Binary(plans, PR_ENTRYID);
    LPMESSAGE message = nullptr;
    ASSERT_EQ(S_OK, plans->CreateMessage(nullptr, 0, &message));
    SPropValue subject = {};
    subject.ulPropTag = PR_SUBJECT_A;
    subject.Value.lpszA = (LPSTR) "In plans";
    ASSERT_EQ(S_OK, message->SetProps(1, &subject, nullptr));
    ASSERT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    std::string messageId = StoreSession::Binary(message, PR_ENTRYID);
    message->Release();
    plans->Release();
    ASSERT_EQ(52u, folderId.size());
    ASSERT_EQ(52u, messageId.size());

    EXPECT_TRUE(waitListed("Plans", true)) << "the other store's table hears of it";
    ULONG type = 0;
    LPMAPIFOLDER seen = nullptr;
    ASSERT_EQ(S_OK, spooler->store->OpenEntry(52, (LPENTRYID)folderId.data(), nullptr, 0, &type,
                                              (LPUNKNOWN *)&seen));
    EXPECT_EQ((ULONG)MAPI_FOLDER, type);
    EXPECT_EQ("Plans", StoreSession::Text(seen, PR_DISPLAY_NAME_A));
    EXPECT_EQ(std::vector<std::string>{"In plans"}, Subjects(seen));
    seen->Release();
    LPMESSAGE read = nullptr;
    ASSERT_EQ(S_OK, spooler->store->OpenEntry(52, (LPENTRYID)messageId.data(), nullptr, 0, &type,
                                              (LPUNKNOWN *)&read));
    EXPECT_EQ("In plans", StoreSession::Text(read, PR_SUBJECT_A));
    read->Release();

    // A subfolder made and deleted there: the other store's subtree keeps
    // the row of Plans, which tells whether it has subfolders.
    auto subfolders = [&]() {
        EXPECT_EQ(S_OK, hierarchy->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        for (const auto &row : StoreSession::Rows(hierarchy, {PR_DISPLAY_NAME_A, PR_SUBFOLDERS}))
            if (row[0] == "Plans")
                return row[1];
        // Written as a std::string because both returns of the lambda must have the same type. The
        // text matches neither "0" nor "1", so a lost row cannot pass for an answer.
        return std::string("(no row)");
    };
    // Returns the value last seen and not just success, so that a failed check shows what the row
    // held.
    auto waitSubfolders = [&](const std::string &wanted) {
        for (int i = 0; i < 200 && subfolders() != wanted; ++i)
            Sleep(25);
        return subfolders();
    };
    EXPECT_EQ("0", subfolders());
    plans = client->Folder("IPM Subtree/Plans");
    ASSERT_TRUE(plans);
    LPMAPIFOLDER sub = nullptr;
    ASSERT_EQ(S_OK, plans->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Sub", nullptr, nullptr, 0, &sub));
    std::string subId = StoreSession::Binary(sub, PR_ENTRYID);
    sub->Release();
    EXPECT_EQ("1", waitSubfolders("1"));
    ASSERT_EQ(S_OK, plans->DeleteFolder(52, (LPENTRYID)subId.data(), 0, nullptr, DEL_FOLDERS));
    EXPECT_EQ("0", waitSubfolders("0"));
    EXPECT_TRUE(listed("Plans"));
    plans->Release();

    // Plans still holds the message saved above, so the deletion asks for messages to go as well
    // as subfolders.
    ASSERT_EQ(S_OK, subtree->DeleteFolder(52, (LPENTRYID)folderId.data(), 0, nullptr, DEL_MESSAGES | DEL_FOLDERS));
    EXPECT_TRUE(waitListed("Plans", false)) << "and of its end";
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, spooler->store->OpenEntry(52, (LPENTRYID)folderId.data(), nullptr, 0, &type,
                                                                (LPUNKNOWN *)&seen));
    subtree->Release();
    hierarchy->Release();
    theirs->Release();
}

// A store object logged on later numbers a folder otherwise than the one
// that made it; both know it as the same folder.
TEST_F(QueueTest, StoreObjectsNumberingAFolderOtherwiseCompareItEqual)
{
    LPMAPIFOLDER subtree = client->Folder("IPM Subtree");
    ASSERT_TRUE(subtree);
    LPMAPIFOLDER made = nullptr;
    // Temp exists only to take a number before Plans does. Once it is deleted, a store logging on
    // later meets Plans without it and numbers it differently.
    ASSERT_EQ(S_OK, subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Temp", nullptr, nullptr, 0, &made));
    std::string temp = StoreSession::Binary(made, PR_ENTRYID);
    made->Release();
    ASSERT_EQ(S_OK, subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Plans", nullptr, nullptr, 0, &made));
    std::string ours = StoreSession::Binary(made, PR_ENTRYID);
    made->Release();
    ASSERT_EQ(S_OK, subtree->DeleteFolder(52, (LPENTRYID)temp.data(), 0, nullptr, DEL_FOLDERS));
    subtree->Release();

    SpoolerLogOn();
    LPMAPIFOLDER plans = spooler->Folder("IPM Subtree/Plans");
    ASSERT_TRUE(plans);
    std::string theirs = StoreSession::Binary(plans, PR_ENTRYID);
    plans->Release();
    // Guards the test itself: with equal identifiers the comparison below would prove nothing.
    ASSERT_NE(ours, theirs) << "each store numbered the folder its own way";
    // Both are asked, since each has to recognise one identifier that it did not give out.
    for (LPMDB store : {client->store, spooler->store}) {
        ULONG same = FALSE;
        ASSERT_EQ(S_OK, store->CompareEntryIDs(52, (LPENTRYID)ours.data(), 52, (LPENTRYID)theirs.data(), 0, &same));
        EXPECT_TRUE(same);
    }
}

TEST_F(QueueTest, ReceiveFoldersByClass)
{
    LPMDB store = client->store;
    // Returns the folder's identifier and, through the second argument, the class the setting was
    // found under, or "(none)" when the store named no class. Both buffers come from MAPI and are
    // freed here after being copied; MAPIFreeBuffer accepts null.
    auto receive = [&](const char *messageClass, std::string *explicitClass) {
        ULONG size = 0;
        LPENTRYID id = nullptr;
        LPTSTR found = nullptr;
        EXPECT_EQ(S_OK, store->GetReceiveFolder((LPTSTR)messageClass, 0, &size, &id, &found));
        std::string eid((const char *)id, size);
        *explicitClass = found ? (const char *)found : "(none)";
        MAPIFreeBuffer(id);
        MAPIFreeBuffer(found);
        return eid;
    };
    std::string none;
    // No class has been set yet, so this is the default folder, kept for comparison with later
    // answers.
    std::string inboxId = receive("IPM.Note", &none);
    EXPECT_EQ("(none)", none);
    LPMAPIFOLDER projects = client->Folder("IPM Subtree/Projects");
    ASSERT_TRUE(projects);
    std::string a = StoreSession::Binary(projects, PR_ENTRYID);
    LPMAPIFOLDER sent = Special(store, PR_IPM_SENTMAIL_ENTRYID);
    std::string b = StoreSession::Binary(sent, PR_ENTRYID);
    ASSERT_EQ(S_OK, store->SetReceiveFolder((LPTSTR) "IPM.Note", 0, 52, (LPENTRYID)a.data()));
    ASSERT_EQ(S_OK, store->SetReceiveFolder((LPTSTR) "IPM.Note", 0, 52, (LPENTRYID)b.data()));
    std::string stored;
    EXPECT_EQ(b, receive("ipm.note", &stored)) << "the class moved to the second folder";
    EXPECT_EQ("IPM.Note", stored);
    EXPECT_EQ(inboxId, receive("IPM.Note.Secure", &stored)) << "no prefix matching";
    // IPM.Note has moved on to Sent, so Projects has all its slots free. C1 to C5 fill five of
    // them, and C6 then takes the place of C5. That is why C5 falls back to the Inbox below while
    // C4 still answers with Projects.
    for (const char *c : {"C1", "C2", "C3", "C4", "C5", "C6"})
        ASSERT_EQ(S_OK, store->SetReceiveFolder((LPTSTR)c, 0, 52, (LPENTRYID)a.data()));
    EXPECT_EQ(a, receive("C6", &stored)) << "a sixth class takes the fifth slot";
    EXPECT_EQ(inboxId, receive("C5", &stored));
    EXPECT_EQ(a, receive("C4", &stored));
    EXPECT_EQ(S_OK, store->SetReceiveFolder((LPTSTR) "IPM", 0, 0, nullptr)) << "no folder: nothing changes";
    // With neither class nor folder the call fails, unlike the one above, which names a class.
    EXPECT_EQ(MAPI_E_CALL_FAILED, store->SetReceiveFolder(nullptr, 0, 0, nullptr));
    std::string longClass(100, 'x');
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, store->SetReceiveFolder((LPTSTR)longClass.c_str(), 0, 52, (LPENTRYID)a.data()));
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(MAPI_E_NO_SUPPORT, store->GetReceiveFolderTable(0, &table));
    sent->Release();
    projects->Release();
}

TEST_F(QueueTest, NewMailAnnouncedByTheSpoolerInAnotherProcessReachesTheClientsSink)
{
    Sink sink, folderSink;
    ULONG connection = 0, folderConnection = 0;
    BYTE other[52] = {};
    // Two refusals come first, one for the event mask and one for the entry; neither may leave a
    // subscription behind, or the counts of exactly 1 at the end could be off.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, client->store->Advise(0, nullptr, 0x100, &sink, &connection));
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, client->store->Advise(sizeof other, (LPENTRYID)other, fnevNewMail, &sink,
                                                            &connection));
    ASSERT_EQ(S_OK, client->store->Advise(0, nullptr, fnevNewMail, &sink, &connection));
    ULONG size = 0;
    LPENTRYID inbox = nullptr;
    ASSERT_EQ(S_OK, client->store->GetReceiveFolder(nullptr, 0, &size, &inbox, nullptr));
    // The second subscription is for the Inbox alone and the first for the whole store, so one
    // announcement has to reach both sinks.
    ASSERT_EQ(S_OK, client->store->Advise(size, inbox, fnevNewMail, &folderSink, &folderConnection));
    LPMAPIFOLDER folder = nullptr;
    ULONG type = 0;
    ASSERT_EQ(S_OK, client->store->OpenEntry(size, inbox, nullptr, 0, &type, (LPUNKNOWN *)&folder));
    LPMAPITABLE contents = nullptr;
    ASSERT_EQ(S_OK, folder->GetContentsTable(0, &contents));
    auto rows = StoreSession::Rows(contents, {PR_ENTRYID});
    ASSERT_EQ(1u, rows.size());
    contents->Release();
    folder->Release();
    // Copied before the buffer is freed, as the child's command line is put together only
    // afterwards.
    std::string parent((const char *)inbox, size);
    MAPIFreeBuffer(inbox);

    std::string command = "\"" + testkit::ProgramDir() + "\\mapistore_child.exe\" newmail " + hubName + " " +
                          Hex(std::string((const char *)client->spool, client->spoolSize)) + " " + Hex(rows[0][0]) +
                          " " + Hex(parent);
    // Run on this thread, unlike the spooler test: the child needs nothing more from the client,
    // so the test can wait for it to end.
    testkit::ChildResult result = testkit::RunChild(command, SpoolerProcess());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(0u, result.exitCode);
    // Waits until both sinks have heard something. The checks after it ask for exactly 1, so an
    // announcement delivered twice by then fails as well.
    for (int i = 0; i < 200 && (sink.otherEvents < 1 || folderSink.otherEvents < 1); ++i)
        Sleep(25);
    EXPECT_EQ(1, sink.otherEvents) << "the store's sink";
    EXPECT_EQ(1, folderSink.otherEvents) << "the Inbox's sink";
    EXPECT_EQ(S_OK, client->store->Unadvise(connection));
    EXPECT_EQ(S_OK, client->store->Unadvise(folderConnection));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, client->store->Unadvise(0));
}

}  // namespace
