// The store as a MAPI client meets it: the logon, the store's properties and
// identifiers, the folder hierarchy built from the mail database, contents
// tables read in pages, and folders and messages created, copied and deleted
// with the tables hearing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "fakemapiutil.h"
#include "spoolsecurity.h"
#include "storesession.h"
#include "testkit.h"

namespace {

// The tests lean on this number. It is even, so 60 / 2 = 30 memos come from Smith, Joanne; a
// multiple of three, so 60 / 3 = 20 are read; above 50, so reading the whole Inbox crosses a cache
// fill; and no more than 75, so three pages of 25 reach its end.
const int kInboxMessages = 60;

// A client's sink on a table: the events it heard, in order.
class EventSink final : public IMAPIAdviseSink {
public:
    // Refuses whatever interface is asked for and clears the out pointer, as COM requires of a
    // failed query.
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts and does not delete: the sinks are locals of their tests. A test therefore has
    // to Unadvise before its sink goes out of scope, or the table would be left with a dangling
    // pointer.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION notifications) override
    {
        // One call may carry several notifications, so each is recorded by itself. Copying two
        // messages then counts as two TABLE_ROW_ADDED events, however they were batched.
        for (ULONG i = 0; i < count; i++)
            if (notifications[i].ulEventType == fnevTableModified)
                events.push_back(notifications[i].info.tab.ulTableEvent);
        return 0;
    }
    int Count(ULONG event) const
    {
        // Adds up the matches since the sink was advised. Nothing clears the list, so a test
        // interested in one step compares with a count taken before it.
        int n = 0;
        for (ULONG e : events)
            n += e == event;
        return n;
    }
    ULONG refs = 1;
    std::vector<ULONG> events;
};

// Views of a mail database with their mail columns, two folders, views the
// hierarchy leaves out, and an Inbox of 60 memos (every third one read, the
// first two also in Projects).
std::string MailDescription()
{
    // ($VIM256), ($Hidden), V3 Old and Tasks are the views that must not show up as folders. The
    // backslash in Projects\2024 makes 2024 a subfolder of Projects. No Outbox is described, so
    // the store has to make one itself.
    std::string d = "database mail.qsf\n"
                    "view ($VIM256) mail\n"
                    "view ($Inbox) form Memo mail\n"
                    "view ($Trash) form Gone mail\n"
                    "view ($Sent) form Sent mail\n"
                    "view ($Drafts) form Draft mail\n"
                    "view ($All) mail\n"
                    "folder Projects\n"
                    "folder Projects\\2024\n"
                    "view (Archive) form Memo mail\n"
                    "view ($Hidden) mail\n"
                    "view V3 Old mail\n"
                    "view Tasks mail\n";
    for (int i = 0; i < kInboxMessages; i++) {
        // Two digits and the closing NUL. 1 + i % 28 stays between 01 and 28, a valid day whatever
        // i is; message 27 gets 28 and message 28 starts again at 01, so the dates do not rise
        // with the message numbers.
        char day[3];
        wsprintfA(day, "%02d", 1 + i % 28);
        // Sender, read mark and folder each follow from i alone, so a test can work out what a row
        // must hold. Message 3, for example, is from Smith, Joanne, dated 2026-03-04, read, and in
        // no folder; message 1 is from her too, but unread and also in Projects.
        d += "document\nForm: Memo\nFrom: " + std::string(i % 2 ? "Smith, Joanne" : "John Smith") +
             "\nSubject: Message " + std::to_string(i) + "\nDeliveredDate@: 2026-03-" + day +
             " 10:00\nSendTo[]: Ann Lee; Bob Ray\n" + (i % 3 == 0 ? "read\n" : "") + (i < 2 ? "in Projects\n" : "") +
             "end\n";
    }
    return d;
}

// Gives each test a fresh database and a client that is not logged on yet. Logging on is a step of
// its own, so a test can choose the flags or, as the configuration test does, call the provider
// without any logon.
class StoreTest : public ::testing::Test {
protected:
    // The database has to exist before the session that will open it, so Prepare comes first; its
    // error text is shown if it fails.
    void SetUp() override
    {
        dir = testkit::MakeTempDir("mapistore-store");
        std::string error;
        ASSERT_TRUE(StoreSession::Prepare(dir, MailDescription(), &error)) << error;
        client.reset(new StoreSession);
        ASSERT_NE(client->provider, nullptr);
    }
    // The client goes first, because its objects may still hold tables. A count above zero after
    // that means a test or the provider kept a table it should have released.
    void TearDown() override
    {
        client.reset();
        EXPECT_EQ(FakeTableDataCount(), 0) << "every hierarchy table is released";
        // The variable belongs to the whole process and would otherwise outlast this test.
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // Writable and without dialogs unless told otherwise; the read-only test passes MDB_NO_DIALOG
    // alone. Both the store and the logon object must come back, since a session needs the pair.
    void LogOn(ULONG flags = MDB_WRITE | MDB_NO_DIALOG)
    {
        ASSERT_EQ(client->Logon(flags), S_OK);
        ASSERT_NE(client->store, nullptr);
        ASSERT_NE(client->logon, nullptr);
    }
    // The path runs from the root folder with slashes between names, and an empty path is the root
    // itself. The caller owns the reference returned and releases it. A missing folder is recorded
    // as a failure but still returned as null, so check it before use.
    LPMAPIFOLDER Folder(const std::string &path)
    {
        LPMAPIFOLDER folder = client->Folder(path);
        EXPECT_NE(folder, nullptr) << path;
        return folder;
    }
    // Names come in the table's own order, so comparing the result with a list checks order as
    // well as content. If no table can be had, the failure is recorded and the list is empty.
    std::vector<std::string> ChildNames(LPMAPIFOLDER folder)
    {
        LPMAPITABLE table = nullptr;
        std::vector<std::string> names;
        EXPECT_EQ(folder->GetHierarchyTable(0, &table), S_OK);
        if (!table)
            return names;
        for (const auto &row : StoreSession::Rows(table, {PR_DISPLAY_NAME_A}))
            names.push_back(row[0]);
        table->Release();
        return names;
    }
    // The subjects of a table's next `count` rows.
    static std::vector<std::string> Subjects(LPMAPITABLE table, LONG count)
    {
        // Reads on from the table's current position and leaves it after the last row read, so
        // repeated calls page through the table. `count` is an upper limit: with 10 rows left,
        // asking for 25 gives 10.
        std::vector<std::string> out;
        for (const auto &row : StoreSession::Rows(table, {PR_SUBJECT_A}, count))
            out.push_back(row[0]);
        return out;
    }
    static std::string Subject(int i) { return "Message " + std::to_string(i); }
    // An entry list of the first `count` rows of a folder's contents.
    static std::vector<std::string> MessageIds(LPMAPIFOLDER folder, LONG count)
    {
        // Opens a table of its own, so the rows start at the first one whatever other tables of
        // the folder have read. The identifiers are binary bytes held in strings and have to be
        // passed on with their size.
        LPMAPITABLE table = nullptr;
        std::vector<std::string> ids;
        EXPECT_EQ(folder->GetContentsTable(0, &table), S_OK);
        for (const auto &row : StoreSession::Rows(table, {PR_ENTRYID}, count))
            ids.push_back(row[0]);
        table->Release();
        return ids;
    }
    // Owns everything an ENTRYLIST points to: `list` points into `bins`, and `bins` into `ids`.
    // The object must stay alive, and its vectors unchanged, for as long as a call uses the list.
    struct EntryList {
        explicit EntryList(const std::vector<std::string> &given) : ids(given), bins(given.size())
        {
            // The pointers go to the copy in `ids`, not to `given`, which is often a temporary
            // that ends with the constructor call.
            for (size_t i = 0; i < ids.size(); i++)
                bins[i] = {(ULONG)ids[i].size(), (LPBYTE)ids[i].data()};
            list.cValues = (ULONG)bins.size();
            list.lpbin = bins.data();
        }
        // A copied `list` would still point into the bins of the object it came from. Deleting the
        // copy also keeps the compiler from supplying a move.
        EntryList(const EntryList &) = delete;
        std::vector<std::string> ids;
        std::vector<SBinary> bins;
        ENTRYLIST list;
    };
    // Restricts a table to the rows whose name matches `text` word by word.
    static SCODE RestrictByName(LPMAPITABLE table, const char *text)
    {
        // Name matching is asked for as a property restriction on PR_ANR with RELOP_EQ, though it
        // is not a test for equality: "joanne" finds "Smith, Joanne". The restriction and its
        // value are locals, so the table has to take what it needs before Restrict returns.
        SPropValue value = {};
        value.ulPropTag = PR_ANR_A;
        value.Value.lpszA = (LPSTR)text;
        SRestriction r = {};
        r.rt = RES_PROPERTY;
        r.res.resProperty.relop = RELOP_EQ;
        r.res.resProperty.ulPropTag = PR_ANR_A;
        r.res.resProperty.lpProp = &value;
        return table->Restrict(&r, 0);
    }
    // A new message of `folder` with a subject, saved.
    static SCODE SaveNewMessage(LPMAPIFOLDER folder, const char *text)
    {
        // Gives back the code of the first step that did not return S_OK. Once the message exists
        // it is released on success and failure alike, so nothing of it outlives the call.
        LPMESSAGE message = nullptr;
        SCODE sc = folder->CreateMessage(nullptr, 0, &message);
        if (sc != S_OK)
            return sc;
        SPropValue subject = {};
        subject.ulPropTag = PR_SUBJECT_A;
        subject.Value.lpszA = (LPSTR)text;
        sc = message->SetProps(1, &subject, nullptr);
        if (sc == S_OK)
            sc = message->SaveChanges(0);
        message->Release();
        return sc;
    }
    static ULONG RowCount(LPMAPITABLE table)
    {
        // Starts at 99 so that a call which leaves the count untouched is not mistaken for an
        // empty table.
        ULONG count = 99;
        EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
        return count;
    }
    std::string dir;
    std::unique_ptr<StoreSession> client;
};

// The logon leaves its results in two places, the open store and the profile section, and this
// test checks that both tell the same story.
TEST_F(StoreTest, LogonOpensTheStoreAndWritesItIntoTheProfile)
{
    LogOn();
    // The length is given because the text holds NULs, at which a plain literal would be cut. It
    // is 9 for the path, 13 for the account and 7 for the password, each with its NUL: 29.
    EXPECT_EQ(OpenSpoolSecurity(client->spool, client->spoolSize),
              std::string("mail.qsf\0Ann Lee/Acme\0secret\0", 29));
    const FakeProps &section = client->support.section;
    std::string recordKey = StoreSession::Binary(client->store, PR_RECORD_KEY);
    // Sixteen bytes is the size of a MAPIUID. The same value has to appear as the store's record
    // key, in the profile section and as the uid handed to MAPI.
    ASSERT_EQ(recordKey.size(), 16u);
    const SPropValue *saved = section.Find(PR_RECORD_KEY);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string((char *)saved->Value.bin.lpb, saved->Value.bin.cb), recordKey);
    EXPECT_EQ(std::string((char *)client->support.providerUid.ab, 16), recordKey) << "MAPI learns the store's uid";
    const SPropValue *entryId = section.Find(PR_ENTRYID);
    ASSERT_NE(entryId, nullptr);
    EXPECT_EQ(std::string((char *)entryId->Value.bin.lpb, entryId->Value.bin.cb),
              StoreSession::Binary(client->store, PR_STORE_ENTRYID));
    // The wrapped identifier is binary with the file name inside it, so it is searched as a sized
    // string; a C string search would stop at the first NUL.
    EXPECT_NE(std::string((char *)entryId->Value.bin.lpb, entryId->Value.bin.cb).find("mapistore.dll"),
              std::string::npos)
        << "the store's identifier is wrapped with the provider's file";
    // The profile's name for the store is the long one; the store's own PR_DISPLAY_NAME is just
    // the database's name, as the property test shows.
    EXPECT_STREQ(section.Find(PR_DISPLAY_NAME_A)->Value.lpszA, "Varen Ombra Message Store at: mail.qsf");
    EXPECT_GE(section.saves, 1u);
    EXPECT_EQ(client->support.profileChanges, 1u);
}

TEST_F(StoreTest, SecondLogonOfTheProviderSharesTheStoreAndItsLogon)
{
    LogOn();
    LPMDB first = client->store;
    LPMSLOGON firstLogon = client->logon;
    LPMDB store = nullptr;
    LPMSLOGON logon = nullptr;
    ULONG spoolSize = 0;
    LPBYTE spool = nullptr;
    BYTE entryId[52] = {};
    ASSERT_EQ(client->provider->Logon(&client->support, 0, nullptr, sizeof entryId, (LPENTRYID)entryId,
                                      MDB_NO_DIALOG, nullptr, &spoolSize, &spool, nullptr, &logon, &store),
              S_OK);
    // Equal pointers show that the second logon joined the open store and did not build another
    // beside it.
    EXPECT_EQ(store, first);
    EXPECT_EQ(logon, firstLogon) << "MAPI's Logon needs a logon object with the store";
    // The second logon handed out references of its own, which are given back here; the client
    // still holds those of the first.
    store->Release();
    logon->Release();
}

TEST_F(StoreTest, StorePropertiesInTheirOrder)
{
    LogOn();
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // A null tag array asks for all the properties the store has.
    ASSERT_EQ(client->store->GetProps(nullptr, 0, &count, &values), S_OK);
    const ULONG expected[] = {PR_STORE_ENTRYID, PR_STORE_RECORD_KEY, PR_ENTRYID, PR_RECORD_KEY, PR_DISPLAY_NAME_A,
                              0x6701001E, PR_STORE_SUPPORT_MASK, PR_OBJECT_TYPE, PR_IPM_SUBTREE_ENTRYID,
                              PR_VALID_FOLDER_MASK, PR_IPM_OUTBOX_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID,
                              PR_IPM_SENTMAIL_ENTRYID, PR_MDB_PROVIDER, PR_FINDER_ENTRYID, PR_VIEWS_ENTRYID,
                              PR_COMMON_VIEWS_ENTRYID};
    // Asserted, not just expected, because the loop and the fixed positions used after it read
    // that many values.
    ASSERT_EQ(count, 17u);
    for (ULONG i = 0; i < count; i++)
        EXPECT_EQ(values[i].ulPropTag, expected[i]) << i;
    EXPECT_EQ(values[6].Value.l, 0x1A9);
    EXPECT_EQ(values[7].Value.l, MAPI_STORE);
    EXPECT_STREQ(values[4].Value.lpszA, "mail.qsf");
    EXPECT_STREQ(values[5].Value.lpszA, "Ann Lee/Acme");
    // Every special folder is found (the Outbox and the others made as folders).
    EXPECT_EQ(values[9].Value.l, 0xFF & ~0x00);
    MAPIFreeBuffer(values);

    // An array naming no tags is not the same as a null pointer: it asks for nothing and gets zero
    // values, while null asked for all 17 above.
    SizedSPropTagArray(1, none) = {0, {0}};
    EXPECT_EQ(client->store->GetProps((LPSPropTagArray)&none, 0, &count, &values), S_OK);
    EXPECT_EQ(count, 0u);
    // The store hands out 8-bit strings, and a request for Unicode is refused outright, not
    // answered in the other width.
    EXPECT_EQ(client->store->GetProps(nullptr, MAPI_UNICODE, &count, &values), MAPI_E_BAD_CHARWIDTH);
}

TEST_F(StoreTest, ReadOnlyStoreRefusesWrites)
{
    LogOn(MDB_NO_DIALOG);
    SPropValue value = {};
    value.ulPropTag = PR_DISPLAY_NAME_A;
    value.Value.lpszA = (LPSTR) "Mine";
    EXPECT_EQ(client->store->SetProps(1, &value, nullptr), MAPI_E_NO_ACCESS);
    ULONG type = 0;
    LPUNKNOWN root = nullptr;
    // A null identifier of zero length stands for the root folder. Asking to modify is refused
    // when the folder is opened, not later at the first write; the same call without MAPI_MODIFY
    // succeeds below, so it is the flag that is refused.
    EXPECT_EQ(client->store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, &root), MAPI_E_NO_ACCESS);
    ASSERT_EQ(client->store->OpenEntry(0, nullptr, nullptr, 0, &type, &root), S_OK);
    EXPECT_EQ(type, (ULONG)MAPI_FOLDER);
    root->Release();
}

// A named property gets its id when it is first asked for with MAPI_CREATE; later questions must
// find the same id by set and name.
TEST_F(StoreTest, NamedPropertiesAreStableForTheLogonAndKeepTheirSet)
{
    LogOn();
    GUID setA = {0x1111, 0, 0, {1}}, setB = {0x2222, 0, 0, {2}};
    WCHAR alpha[] = L"Alpha", beta[] = L"beta", gamma[] = L"Gamma", betaUpper[] = L"BETA";
    // The braces only start the Kind union at zero; the lines after this fill in the member that
    // each ulKind selects, a string or a number.
    MAPINAMEID names[4] = {{&setA, MNID_STRING, {0}}, {&setA, MNID_STRING, {0}}, {&setA, MNID_ID, {0}},
                           {&setB, MNID_STRING, {0}}};
    names[0].Kind.lpwstrName = alpha;
    names[1].Kind.lpwstrName = beta;
    names[2].Kind.lID = 7;
    names[3].Kind.lpwstrName = betaUpper;
    LPMAPINAMEID list[4] = {&names[0], &names[1], &names[2], &names[3]};
    LPSPropTagArray tags = nullptr;
    ASSERT_EQ(client->store->GetIDsFromNames(4, list, MAPI_CREATE, &tags), S_OK);
    // Ids are given out in the order of asking from 0x8000, the start of MAPI's named range, and
    // sit in the upper half of the tag. The lower half is zero because a name says nothing of the
    // property's type.
    EXPECT_EQ(tags->aulPropTag[0], 0x80000000u);
    EXPECT_EQ(tags->aulPropTag[1], 0x80010000u);
    EXPECT_EQ(tags->aulPropTag[2], 0x80020000u);
    EXPECT_EQ(tags->aulPropTag[3], 0x80030000u) << "the same text in another set is another name";
    MAPIFreeBuffer(tags);

    // `list` points at these structures, so changing them changes the question. The first now asks
    // for BETA in setA, which was stored as beta under 0x8001.
    names[0].Kind.lpwstrName = betaUpper;  // case does not matter within a set
    names[1].Kind.lpwstrName = gamma;
    // Without MAPI_CREATE an unknown name is not added: its place holds PT_ERROR and the call
    // returns a warning. The warning still counts as success, so the tag array exists and has to
    // be freed. Gamma therefore takes no place in the map.
    ASSERT_EQ(client->store->GetIDsFromNames(2, list, 0, &tags), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(tags->aulPropTag[0], 0x80010000u);
    EXPECT_EQ(tags->aulPropTag[1], (ULONG)PT_ERROR);
    MAPIFreeBuffer(tags);

    // The map holds 50 names.
    SCODE sc = S_OK;
    // Four names are in the map already, so the 46 rounds from 0 to 45 bring it to 50, and round
    // 46 asks for a 51st and must fail. An earlier failure ends the loop after the check below has
    // reported its round.
    for (LONG i = 0; i < 47 && sc == S_OK; i++) {
        MAPINAMEID id = {&setB, MNID_ID, {0}};
        id.Kind.lID = 100 + i;
        LPMAPINAMEID one = &id;
        sc = client->store->GetIDsFromNames(1, &one, MAPI_CREATE, &tags);
        if (tags)
            MAPIFreeBuffer(tags);
        // Cleared each round so that a call which fails without setting the pointer does not lead
        // to freeing the previous array again.
        tags = nullptr;
        EXPECT_EQ(sc, i < 46 ? S_OK : MAPI_E_TABLE_TOO_BIG) << i;
    }
}

TEST_F(StoreTest, EntryIdentifiersCompareByWhatTheyName)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    std::string id = StoreSession::Binary(inbox, PR_ENTRYID);
    ASSERT_EQ(id.size(), 52u);
    std::string padded = id;
    // Identifiers differing only in padding must compare as equal, so the comparison has to look
    // at the fields and not at all 52 bytes.
    padded[25] = 7;  // padding after the version
    std::string otherStore = id;
    // The four flag bytes come first, so byte 4 starts the provider's uid. Flipping a bit makes it
    // differ whatever its value was, and an identifier of another store is an error here, not
    // merely a different object.
    otherStore[4] ^= 1;
    // Neither TRUE nor FALSE, so the first comparison has to write its answer for the check to
    // hold.
    ULONG same = 9;
    EXPECT_EQ(client->store->CompareEntryIDs(52, (LPENTRYID)id.data(), 52, (LPENTRYID)padded.data(), 0, &same),
              S_OK);
    EXPECT_EQ(same, (ULONG)TRUE);
    EXPECT_EQ(client->store->CompareEntryIDs(52, (LPENTRYID)id.data(), 52, (LPENTRYID)otherStore.data(), 0, &same),
              MAPI_E_INVALID_ENTRYID);

    // One message listed at two rows is one message.
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    auto rows = StoreSession::Rows(table, {PR_ENTRYID}, 1);
    ASSERT_EQ(rows.size(), 1u);
    std::string message = rows[0][0], shifted = rows[0][0];
    // A message's row can shift as its view changes, so the number must not count when two
    // identifiers are compared. Only this field differs between the two copies.
    shifted[32] += 5;  // the row number
    EXPECT_EQ(client->store->CompareEntryIDs(52, (LPENTRYID)message.data(), 52, (LPENTRYID)shifted.data(), 0, &same),
              S_OK);
    EXPECT_EQ(same, (ULONG)TRUE);
    table->Release();
    inbox->Release();
}

TEST_F(StoreTest, HierarchyFromTheDatabaseDesign)
{
    LogOn();
    LPMAPIFOLDER root = Folder("");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"IPM Subtree", "Search Root", "IPMVIEWS", "IPMCOMMONVIEWS"}));
    LPMAPIFOLDER subtree = Folder("IPM Subtree");
    ASSERT_NE(subtree, nullptr);
    // The special views appear under plain names, ($All) as All Documents. The Outbox is there
    // without a view in the database, the views to be left out are gone, and 2024 is missing
    // because it belongs under Projects.
    EXPECT_EQ(ChildNames(subtree), (std::vector<std::string>{"Inbox", "Outbox", "Trash", "Sent", "Drafts",
                                                             "All Documents", "Projects", "Archive"}));
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    ASSERT_NE(projects, nullptr);
    // PR_SUBFOLDERS is a boolean, which fills just the low 16 bits of the value. Read as a long,
    // the upper half means nothing and is masked off.
    EXPECT_EQ(StoreSession::Long(projects, PR_SUBFOLDERS) & 0xFFFF, 1);
    EXPECT_EQ(ChildNames(projects), (std::vector<std::string>{"2024"}));
    EXPECT_EQ(StoreSession::Long(projects, PR_CONTENT_COUNT), 2);
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    // Depth is counted from the IPM subtree, which is 0 itself, so the folders directly in it are
    // at 1.
    EXPECT_EQ(StoreSession::Long(inbox, PR_DEPTH), 1);
    EXPECT_EQ(StoreSession::Long(subtree, PR_DEPTH), 0);
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_COUNT), kInboxMessages) << "counted before any table";
    // Every third memo is read, 20 of 60, which leaves 40 unread.
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_UNREAD), kInboxMessages - kInboxMessages / 3);
    // The store's special-folder identifiers open those folders.
    std::string outbox = StoreSession::Binary(client->store, PR_IPM_OUTBOX_ENTRYID);
    ULONG type = 0;
    LPMAPIFOLDER opened = nullptr;
    ASSERT_EQ(client->store->OpenEntry(52, (LPENTRYID)outbox.data(), nullptr, 0, &type, (LPUNKNOWN *)&opened), S_OK);
    EXPECT_EQ(StoreSession::Text(opened, PR_DISPLAY_NAME_A), "Outbox");
    opened->Release();
    for (LPMAPIFOLDER f : {root, subtree, projects, inbox})
        f->Release();
}

// The store makes an Outbox when the database has none. That folder has to be kept in the database
// itself, or each new logon would add another.
TEST_F(StoreTest, AnOutboxMadeByOneLogonServesTheNext)
{
    LogOn();
    // The first logon must be over, so that the second can learn of the Outbox from the database
    // and not from a store still open.
    client->Close();
    // Another provider (as another process would have) logs on to the same database.
    StoreSession second;
    ASSERT_EQ(second.Logon(), S_OK);
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    int outboxes = 0;
    // Reads the database beneath the provider by trying note ids one after another; ids that open
    // no note are skipped. The description names 60 documents, 10 views and 2 folders, so ids up
    // to 199 leave room for what the store adds.
    for (NoteId id = 1; id < 200; id++) {
        NoteHandle note = 0;
        if (QSFNoteOpen(db, id, 0, &note))
            continue;
        // Emptied for each note, so one without a title is not counted under the title read before
        // it.
        char title[64] = "";
        QSFItemGetText(note, "$TITLE", title, sizeof title);
        outboxes += strcmp(title, "Outbox") == 0;
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    // None would mean the Outbox was not stored; two would mean that the second logon did not
    // recognise the first one's.
    EXPECT_EQ(outboxes, 1);
}

// Goes through the table as a mail client's list does. The steps share one table and each leaves a
// position or a restriction behind, so their order matters.
TEST_F(StoreTest, InboxContentsInPagesWithColumnsRestrictionSeekAndBookmarks)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    EXPECT_EQ(RowCount(table), (ULONG)kInboxMessages);
    // Pages of 25 across the cache's fills of 50.
    std::vector<std::string> all;
    // The first two pages end exactly at the fill of 50; the third needs another fill and comes
    // back short, with the last 10 rows.
    for (LONG page : {25, 25, 25}) {
        auto subjects = Subjects(table, page);
        all.insert(all.end(), subjects.begin(), subjects.end());
    }
    ASSERT_EQ(all.size(), (size_t)kInboxMessages);
    for (int i = 0; i < kInboxMessages; i++)
        EXPECT_EQ(all[i], Subject(i));
    // The columns of one row.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 1, nullptr), S_OK);
    auto rows = StoreSession::Rows(table, {PR_SENDER_NAME_A, PR_MESSAGE_FLAGS, PR_MESSAGE_CLASS_A, PR_SUBJECT_A}, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Smith, Joanne");
    EXPECT_EQ(rows[1][0], "John Smith");
    EXPECT_EQ(std::stoul(rows[0][1]) & MSGFLAG_READ, 0u) << "message 1 is unread";
    EXPECT_NE(std::stoul(rows[2][1]) & MSGFLAG_READ, 0u) << "message 3 is read";
    EXPECT_EQ(rows[0][2], "IPM.Note");
    // Bookmarks and seeking.
    BOOKMARK mark = 0;
    // The bookmark is made at row 40 and the table then sent back to its start, so the bookmark
    // itself must remember the place. Two rows on from it is row 42.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 40, nullptr), S_OK);
    ASSERT_EQ(table->CreateBookmark(&mark), S_OK);
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    LONG sought = 0;
    ASSERT_EQ(table->SeekRow(mark, 2, &sought), S_OK);
    EXPECT_EQ(Subjects(table, 1), (std::vector<std::string>{Subject(42)}));
    EXPECT_EQ(table->FreeBookmark(mark), S_OK);
    // The ambiguous-name restriction on the sender.
    ASSERT_EQ(RestrictByName(table, "joanne"), S_OK);
    auto restricted = Subjects(table, 100);
    ASSERT_EQ(restricted.size(), (size_t)kInboxMessages / 2);
    EXPECT_EQ(restricted[0], Subject(1));
    EXPECT_EQ(restricted.back(), Subject(kInboxMessages - 1));
    // A null restriction lifts the one in force, so the search below runs over all 60 rows again.
    ASSERT_EQ(table->Restrict(nullptr, 0), S_OK);
    // The senders are in no name order: the search reads row by row.
    SPropValue name = {};
    name.ulPropTag = PR_SENDER_NAME_A;
    name.Value.lpszA = (LPSTR) "K";
    SRestriction find = {};
    find.rt = RES_PROPERTY;
    find.res.resProperty.relop = RELOP_GE;
    find.res.resProperty.ulPropTag = PR_SENDER_NAME_A;
    find.res.resProperty.lpProp = &name;
    // "John Smith" sorts before "K" and "Smith, Joanne" after it, so message 0 is passed over and
    // message 1 is the first match. The names alternate, so a search that relied on sorted rows
    // could land elsewhere.
    ASSERT_EQ(table->FindRow(&find, BOOKMARK_BEGINNING, 0), S_OK);
    EXPECT_EQ(Subjects(table, 1), (std::vector<std::string>{Subject(1)}));
    table->Release();
    inbox->Release();
}

// Rows that come while a restriction holds are tried against it like the others.
TEST_F(StoreTest, ARestrictedTableTriesTheRowsThatCome)
{
    LogOn();
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    ASSERT_NE(projects, nullptr);
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(projects->GetContentsTable(0, &table), S_OK);
    ASSERT_EQ(RestrictByName(table, ""), S_OK);  // no word: every row matches
    EXPECT_EQ(Subjects(table, 10).size(), 2u);
    EventSink sink;
    ULONG connection = 0;
    ASSERT_EQ(table->Advise(fnevTableModified, &sink, &connection), S_OK);
    ASSERT_EQ(SaveNewMessage(projects, "New plan"), S_OK);
    // Read straight after the save with no wait, so the table has to notify its sinks before
    // SaveChanges returns.
    EXPECT_EQ(sink.Count(TABLE_ROW_ADDED), 1);
    // The earlier read left the table at its end; without this only rows after that point would be
    // seen.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    auto subjects = Subjects(table, 10);
    EXPECT_EQ(subjects.size(), 3u);
    // Looks for the subject anywhere in the list, since the place of the new row is not what this
    // test is about.
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "New plan"), subjects.end());
    table->Unadvise(connection);
    table->Release();
    projects->Release();
}

// MAPI may shut the provider down while a logon lives: the logon keeps the
// core library started until it ends.
TEST_F(StoreTest, ALogonOutlivesItsProvidersShutdown)
{
    LogOn();
    // Shutdown answers with a warning, not a failure. The folder and table opened after it still
    // need the core library, so reading them shows that it was kept running.
    EXPECT_EQ(client->Shutdown(), MAPI_W_ERRORS_RETURNED) << "a logon remains";
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    EXPECT_EQ(RowCount(table), (ULONG)kInboxMessages);
    EXPECT_EQ(Subjects(table, 1), (std::vector<std::string>{Subject(0)}));
    table->Release();
    inbox->Release();
}

TEST_F(StoreTest, ContentsTableOutlivesItsFolderAndEachCallerHasItsOwn)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    LPMAPITABLE first = nullptr, second = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &first), S_OK);
    ASSERT_EQ(inbox->GetContentsTable(0, &second), S_OK);
    EXPECT_NE(first, second);
    // Moving one table to row 10 must not move the other, which still reads row 0 in the next
    // step.
    ASSERT_EQ(first->SeekRow(BOOKMARK_BEGINNING, 10, nullptr), S_OK);
    EXPECT_EQ(Subjects(second, 1), (std::vector<std::string>{Subject(0)})) << "positions are the reader's";
    // Release returns the references that remain: the caller's is gone and one is left for each of
    // the two tables. The read below goes through a folder that only its tables keep alive.
    EXPECT_EQ(inbox->Release(), 2u) << "each table holds its folder";
    EXPECT_EQ(Subjects(first, 1), (std::vector<std::string>{Subject(10)}));
    first->Release();
    second->Release();
}

// Follows one hierarchy table through creating, copying and deleting. The steps build on each
// other: Plans is made first, receives a copy of Projects, and loses it again.
TEST_F(StoreTest, FoldersCreatedCopiedAndDeletedAsTheirTablesHear)
{
    LogOn();
    LPMAPIFOLDER subtree = Folder("IPM Subtree");
    ASSERT_NE(subtree, nullptr);
    LPMAPITABLE hierarchy = nullptr;
    ASSERT_EQ(subtree->GetHierarchyTable(0, &hierarchy), S_OK);
    EventSink sink;
    ULONG connection = 0;
    ASSERT_EQ(hierarchy->Advise(fnevTableModified, &sink, &connection), S_OK);
    const ULONG before = RowCount(hierarchy);
    // What the subtree's row of a folder says of its subfolders.
    auto subfolders = [&](const char *name) {
        // Starts from the first row at each call, because the call before may have left the table
        // anywhere. The text "(no row)" keeps a missing folder apart from one whose value is 0.
        EXPECT_EQ(S_OK, hierarchy->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        for (const auto &row : StoreSession::Rows(hierarchy, {PR_DISPLAY_NAME_A, PR_SUBFOLDERS}))
            if (row[0] == name)
                return row[1];
        return std::string("(no row)");
    };

    LPMAPIFOLDER plans = nullptr;
    // Without MAPI_UNICODE the names are 8-bit strings, whatever LPTSTR stands for in the build;
    // hence the casts.
    ASSERT_EQ(subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Plans", (LPTSTR) "Next year", nullptr, 0, &plans), S_OK);
    EXPECT_EQ(sink.Count(TABLE_ROW_ADDED), 1);
    EXPECT_EQ(RowCount(hierarchy), before + 1);
    EXPECT_EQ(StoreSession::Text(plans, PR_COMMENT_A), "Next year");
    LPMAPIFOLDER again = nullptr;
    EXPECT_EQ(subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Plans", nullptr, nullptr, 0, &again), MAPI_E_COLLISION);
    // With OPEN_IF_EXISTS the taken name opens the folder that has it. Equal identifiers show it
    // is Plans itself, and `again` is a second reference to release.
    ASSERT_EQ(subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Plans", nullptr, nullptr, OPEN_IF_EXISTS, &again), S_OK);
    EXPECT_EQ(StoreSession::Binary(again, PR_ENTRYID), StoreSession::Binary(plans, PR_ENTRYID));
    EXPECT_EQ(sink.Count(TABLE_ROW_ADDED), 1) << "an opened folder adds no row";
    again->Release();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox"), made = nullptr;
    EXPECT_EQ(inbox->CreateFolder(FOLDER_GENERIC, (LPTSTR) "Under", nullptr, nullptr, 0, &made), MAPI_E_EXTENDED_ERROR)
        << "a view holds no folders";
    EXPECT_EQ(subtree->CreateFolder(FOLDER_SEARCH, (LPTSTR) "Found", nullptr, nullptr, 0, &made), MAPI_E_NO_SUPPORT);

    // A copy with its subfolder under Plans; the subtree's table hears of Plans' change.
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    std::string projectsId = StoreSession::Binary(projects, PR_ENTRYID);
    // Projects contains 2024, so a copy without COPY_SUBFOLDERS is refused as a whole instead of
    // silently dropping the subfolder.
    EXPECT_EQ(subtree->CopyFolder(52, (LPENTRYID)projectsId.data(), nullptr, plans, nullptr, 0, nullptr, 0),
              MAPI_E_HAS_FOLDERS);
    ASSERT_EQ(subtree->CopyFolder(52, (LPENTRYID)projectsId.data(), nullptr, plans, (LPTSTR) "Copied", 0, nullptr,
                                  COPY_SUBFOLDERS),
              S_OK);
    EXPECT_EQ(ChildNames(plans), (std::vector<std::string>{"Copied"}));
    // Plans had no subfolder until now, so its row in the subtree's table must change although the
    // copy was made one level below that table.
    EXPECT_EQ("1", subfolders("Plans"));
    LPMAPIFOLDER copied = Folder("IPM Subtree/Plans/Copied");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(StoreSession::Long(copied, PR_CONTENT_COUNT), 2) << "the copy holds the same documents";
    EXPECT_EQ(ChildNames(copied), (std::vector<std::string>{"2024"}));
    std::string copiedId = StoreSession::Binary(copied, PR_ENTRYID);
    // Released before the deletions below, since a folder still open is refused, as the Inbox
    // shows. Just its identifier is kept.
    copied->Release();
    // At least one, because how many times a row is reported as changed during a copy is not
    // fixed.
    EXPECT_GE(sink.Count(TABLE_ROW_MODIFIED), 1);

    // Deleting: subfolders and documents need their flags; special folders stay.
    std::string inboxId = StoreSession::Binary(inbox, PR_ENTRYID);
    EXPECT_EQ(subtree->DeleteFolder(52, (LPENTRYID)inboxId.data(), 0, nullptr, 0), MAPI_E_NO_ACCESS)
        << "a folder that is open is not deleted";
    // The identifier comes from the store, without opening the Trash here. The refusal must then
    // be for its being special, and both delete flags are given so that its contents cannot be the
    // reason.
    std::string trashId = StoreSession::Binary(client->store, PR_IPM_WASTEBASKET_ENTRYID);
    EXPECT_EQ(subtree->DeleteFolder(52, (LPENTRYID)trashId.data(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES),
              MAPI_E_EXTENDED_ERROR)
        << "special folders stay";
    // The flags are missing one at a time: with neither, the subfolder 2024 stands in the way;
    // with DEL_FOLDERS alone, the two documents do. The refused calls must leave the folder whole,
    // as it is then deleted with both.
    EXPECT_EQ(plans->DeleteFolder(52, (LPENTRYID)copiedId.data(), 0, nullptr, 0), MAPI_E_HAS_FOLDERS);
    EXPECT_EQ(plans->DeleteFolder(52, (LPENTRYID)copiedId.data(), 0, nullptr, DEL_FOLDERS), MAPI_E_HAS_MESSAGES);
    // Taken just before the deletion, so the comparison below concerns this step alone.
    const int deletedBefore = sink.Count(TABLE_ROW_DELETED);
    ASSERT_EQ(plans->DeleteFolder(52, (LPENTRYID)copiedId.data(), 0, nullptr, DEL_FOLDERS | DEL_MESSAGES), S_OK);
    EXPECT_TRUE(ChildNames(plans).empty());
    EXPECT_EQ(sink.Count(TABLE_ROW_DELETED), deletedBefore) << "Plans stays in the subtree: its row only changes";
    EXPECT_EQ(RowCount(hierarchy), before + 1);
    EXPECT_EQ("0", subfolders("Plans")) << "and says it has no subfolders now";
    EXPECT_EQ(StoreSession::Long(projects, PR_CONTENT_COUNT), 2) << "the documents stay in the database";
    // The sink is a local of this test, so the table has to forget it first.
    hierarchy->Unadvise(connection);
    hierarchy->Release();
    for (LPMAPIFOLDER f : {plans, projects, inbox, subtree})
        f->Release();
}

// One database state runs through the whole test: which folder holds which message after each step
// decides what the last deletions may do.
TEST_F(StoreTest, MessagesCopiedMovedAndDeletedAsTheirTablesHear)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox"), projects = Folder("IPM Subtree/Projects"),
                 year = Folder("IPM Subtree/Projects/2024"), sent = Folder("IPM Subtree/Sent");
    ASSERT_TRUE(inbox && projects && year && sent);
    LPMAPITABLE yearTable = nullptr, projectsTable = nullptr;
    ASSERT_EQ(year->GetContentsTable(0, &yearTable), S_OK);
    ASSERT_EQ(projects->GetContentsTable(0, &projectsTable), S_OK);
    EventSink yearSink, projectsSink;
    ULONG c1 = 0, c2 = 0;
    ASSERT_EQ(yearTable->Advise(fnevTableModified, &yearSink, &c1), S_OK);
    ASSERT_EQ(projectsTable->Advise(fnevTableModified, &projectsSink, &c2), S_OK);

    auto ids = MessageIds(inbox, 4);
    ASSERT_EQ(ids.size(), 4u);
    // Messages 2 and 3 are in no folder yet; 0 and 1 already belong to Projects.
    EntryList two({ids[2], ids[3]});
    ASSERT_EQ(inbox->CopyMessages(&two.list, nullptr, year, 0, nullptr, 0), S_OK);
    EXPECT_EQ(yearSink.Count(TABLE_ROW_ADDED), 2);
    EXPECT_EQ(RowCount(yearTable), 2u);
    EXPECT_EQ(Subjects(yearTable, 10), (std::vector<std::string>{Subject(2), Subject(3)}));
    // The duplicate refuses the whole list before anything is added, so 2024 keeps its two rows
    // and message 0 does not appear there.
    EntryList twice({ids[0], ids[0]});
    EXPECT_EQ(inbox->CopyMessages(&twice.list, nullptr, year, 0, nullptr, 0), MAPI_E_EXTENDED_ERROR);
    EXPECT_EQ(RowCount(yearTable), 2u) << "a list naming a message twice copies nothing";
    EXPECT_EQ(inbox->CopyMessages(&two.list, nullptr, sent, 0, nullptr, 0), MAPI_E_EXTENDED_ERROR)
        << "the Sent view takes no documents, and says so";
    EXPECT_EQ(inbox->CopyMessages(&two.list, nullptr, year, 0, nullptr, MESSAGE_MOVE), MAPI_E_EXTENDED_ERROR)
        << "nothing moves out of a view";

    // A move between folders takes the documents out of the source.
    auto yearIds = MessageIds(year, 2);
    ASSERT_EQ(yearIds.size(), 2u);
    ASSERT_EQ(yearIds[0].size(), 52u) << yearIds[0];
    EntryList moved({yearIds[0]});
    // Moves message 2, the first row of 2024. A move is heard as a deletion in the source and an
    // addition in the target. Now 2024 holds message 3 alone, and Projects holds 0, 1 and 2.
    ASSERT_EQ(year->CopyMessages(&moved.list, nullptr, projects, 0, nullptr, MESSAGE_MOVE), S_OK);
    EXPECT_EQ(yearSink.Count(TABLE_ROW_DELETED), 1);
    EXPECT_EQ(projectsSink.Count(TABLE_ROW_ADDED), 1);
    EXPECT_EQ(RowCount(yearTable), 1u);
    EXPECT_EQ(RowCount(projectsTable), 3u);

    // Deleting from a folder leaves the documents in the database.
    auto projectIds = MessageIds(projects, 3);
    EntryList all(projectIds);
    // Empties Projects, so messages 0, 1 and 2 are in no folder any more, yet the Inbox still
    // shows all 60.
    ASSERT_EQ(projects->DeleteMessages(&all.list, 0, nullptr, 0), S_OK);
    EXPECT_EQ(RowCount(projectsTable), 0u);
    EXPECT_EQ(projectsSink.Count(TABLE_ROW_DELETED), 3);
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_COUNT), kInboxMessages);
    // Through a view only documents no folder holds are deleted.
    auto inboxIds = MessageIds(inbox, 4);
    // Message 1 was just taken out of Projects and can go, while message 3 is kept by 2024. One of
    // two succeeds, so the result is partial completion, the Inbox drops to 59, and 2024 keeps its
    // row.
    EntryList viewed({inboxIds[3], inboxIds[1]});  // message 3 is still in 2024
    EXPECT_EQ(inbox->DeleteMessages(&viewed.list, 0, nullptr, 0), MAPI_W_PARTIAL_COMPLETION);
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_COUNT), kInboxMessages - 1);
    EXPECT_EQ(RowCount(yearTable), 1u);
    std::string folderId = StoreSession::Binary(projects, PR_ENTRYID);
    // A folder's identifier is well formed but names no message, so the list is rejected as a bad
    // parameter.
    EntryList notMessages({folderId});
    EXPECT_EQ(inbox->DeleteMessages(&notMessages.list, 0, nullptr, 0), MAPI_E_INVALID_PARAMETER);

    yearTable->Unadvise(c1);
    projectsTable->Unadvise(c2);
    yearTable->Release();
    projectsTable->Release();
    for (LPMAPIFOLDER f : {inbox, projects, year, sent})
        f->Release();
}

// Emptying a folder takes out its documents' membership and its subfolders, here 2 documents and
// 2024, while the documents themselves stay in the database, as the Inbox's count shows.
TEST_F(StoreTest, EmptyingAFolderKeepsItAndItsDocuments)
{
    LogOn();
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    ASSERT_NE(projects, nullptr);
    ASSERT_EQ(projects->EmptyFolder(0, nullptr, 0), S_OK);
    EXPECT_EQ(StoreSession::Long(projects, PR_CONTENT_COUNT), 0);
    EXPECT_TRUE(ChildNames(projects).empty());
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_COUNT), kInboxMessages);
    EXPECT_EQ(inbox->EmptyFolder(0, nullptr, 0), MAPI_E_EXTENDED_ERROR) << "a view is emptied of nothing";
    inbox->Release();
    projects->Release();
}

TEST_F(StoreTest, MessagesOpenFromTheirOwnIdentifierAndNewOnesJoinTheirFolder)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox"), projects = Folder("IPM Subtree/Projects");
    ASSERT_TRUE(inbox && projects);
    // Message 2 is in the Inbox but not in Projects. If the store looked identifiers up in
    // whichever table was opened last, the open below could not find it.
    auto ids = MessageIds(inbox, 3);
    // Another folder's table was opened last: the identifier still names the Inbox.
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(projects->GetContentsTable(0, &table), S_OK);
    EventSink sink;
    ULONG connection = 0;
    ASSERT_EQ(table->Advise(fnevTableModified, &sink, &connection), S_OK);
    ULONG type = 0;
    LPMESSAGE message = nullptr;
    ASSERT_EQ(client->store->OpenEntry(52, (LPENTRYID)ids[2].data(), nullptr, 0, &type, (LPUNKNOWN *)&message), S_OK);
    EXPECT_EQ(type, (ULONG)MAPI_MESSAGE);
    EXPECT_EQ(StoreSession::Text(message, PR_SUBJECT_A), Subject(2));
    message->Release();

    ASSERT_EQ(SaveNewMessage(projects, "Draft plan"), S_OK);
    EXPECT_EQ(sink.Count(TABLE_ROW_ADDED), 1);
    // Two described documents and the new one. The table was opened before the save, so it has to
    // take in the row while it is open.
    EXPECT_EQ(RowCount(table), 3u) << "the saved message is one of the folder's";
    table->Unadvise(connection);
    table->Release();
    inbox->Release();
    projects->Release();
}

TEST_F(StoreTest, FiftyThreadsReadTheirTablesAtOnce)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    // The container keeps 50 threads' handles: this one and 49 more.
    const int kThreads = 50;
    // Ints and not bools: vector<bool> packs its elements into shared words, and threads setting
    // neighbouring ones would race. Here each thread writes an element of its own.
    std::vector<int> complete(kThreads, 0);
    // All threads share the folder, but each opens and releases its own table. A thread that gets
    // no table returns early and leaves its 0, which the final loop reports by number.
    auto read = [&](int t) {
        LPMAPITABLE table = nullptr;
        if (FAILED(inbox->GetContentsTable(0, &table)))
            return;
        // The limit of 1000 is far above 60, so rows that came twice would show in the size.
        auto subjects = Subjects(table, 1000);
        bool all = subjects.size() == (size_t)kInboxMessages;
        for (int i = 0; all && i < kInboxMessages; i++)
            all = subjects[i] == Subject(i);
        complete[t] = all;
        table->Release();
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the test's own thread takes number 0 below, making 50 readers together.
    for (int t = 1; t < kThreads; t++)
        threads.emplace_back(read, t);
    read(0);
    // The results may be read only after every thread has ended.
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_TRUE(complete[t]) << "thread " << t;
    inbox->Release();
}

// Ending the logon closes the store even while others hold pointers to its objects. Those objects
// stay allocated and answer MAPI_E_INVALID_OBJECT until their holders release them.
TEST_F(StoreTest, ClosingTheStoreInvalidatesWhatCallersStillHold)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    // The client lets go of its logon while it still holds the store.
    LPMDB store = client->store;
    // The reference passes from the client to this test, which releases it at the end. Cleared
    // here so that the client's teardown does not release it as well.
    client->store = nullptr;
    client->logon->Release();
    client->logon = nullptr;
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(inbox->GetContentsTable(0, &table), MAPI_E_INVALID_OBJECT);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    EXPECT_EQ(inbox->GetProps(nullptr, 0, &count, &values), MAPI_E_INVALID_OBJECT);
    // Other objects may be invalidated along with the store, so the list is searched for the
    // store's own entry.
    bool storeInvalidated = false;
    for (const auto &i : client->support.invalidated)
        storeInvalidated = storeInvalidated || (i.object == store && i.methods == 27);
    EXPECT_TRUE(storeInvalidated) << "every one of IMsgStore's 27 methods answers for a held store";
    // Releasing has to work on invalidated objects too, since holders have no other way to let go.
    inbox->Release();
    store->Release();
}

TEST_F(StoreTest, TablesKeepAnIdleRoutineWhileTheyLive)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    // Compared with a starting count because the logon may have idle routines of its own.
    const LONG before = FakeIdleRoutineCount();
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    EXPECT_EQ(FakeIdleRoutineCount(), before + 1);
    // Runs the routines while the table is alive; after the release below its routine must be
    // gone, or it would be called for a table that no longer exists.
    EXPECT_TRUE(FakeRunIdleRoutines());
    table->Release();
    EXPECT_EQ(FakeIdleRoutineCount(), before);
    inbox->Release();
}

// A row the hierarchy table cannot take is a failure of the caller's, told
// without a message box (none can be answered in the spooler or headless).
TEST_F(StoreTest, HierarchyRowsThatCannotBeWrittenFailWithoutABox)
{
    LogOn();
    LPMAPIFOLDER subtree = Folder("IPM Subtree");
    ASSERT_NE(subtree, nullptr);
    // Answers a box with OK if one does appear, so that the test fails with a report instead of
    // hanging. Stop returns the boxes seen, and there must be none.
    testkit::BoxWatcher watcher([](const testkit::Box &) { return IDOK; });
    FakeFailTableWrites(TRUE);
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(subtree->GetHierarchyTable(0, &table), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(table, nullptr);
    // The switch stays on until turned off, so it goes back before the second attempt and before
    // later tests.
    FakeFailTableWrites(FALSE);
    EXPECT_TRUE(watcher.Stop().empty());
    // The same folder succeeds once writes work again, so the failed attempt must not have left a
    // half-built table behind.
    ASSERT_EQ(subtree->GetHierarchyTable(0, &table), S_OK);
    table->Release();
    subtree->Release();
}

TEST_F(StoreTest, RowKeysStayTheSameAcrossReads)
{
    LogOn();
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    LPMAPITABLE table = nullptr;
    ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
    auto first = StoreSession::Rows(table, {PR_INSTANCE_KEY, PR_RECORD_KEY, PR_SEARCH_KEY}, 2);
    // Sends the table back so that the same two rows are read again; the comparison below covers
    // all three keys of both.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    auto again = StoreSession::Rows(table, {PR_INSTANCE_KEY, PR_RECORD_KEY, PR_SEARCH_KEY}, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first[0][0], first[1][0]) << "each row its own key";
    table->Release();
    inbox->Release();
}

TEST_F(StoreTest, FolderPropertiesTheStoreComputesAreRefused)
{
    LogOn();
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    ASSERT_NE(projects, nullptr);
    // One value the store computes and one it can store, in a single call, to show that they are
    // judged separately.
    SPropValue values[2] = {};
    values[0].ulPropTag = PR_CONTENT_COUNT;
    values[0].Value.l = 1000;
    values[1].ulPropTag = PR_DISPLAY_NAME_A;
    values[1].Value.lpszA = (LPSTR) "Work";
    LPSPropProblemArray problems = nullptr;
    // The call succeeds although a property was refused; the refusal appears only in the problem
    // array, which the caller must free. The rename still takes effect while the count stays at 2.
    ASSERT_EQ(projects->SetProps(2, values, &problems), S_OK);
    ASSERT_NE(problems, nullptr);
    ASSERT_EQ(problems->cProblem, 1u);
    EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_COMPUTED);
    MAPIFreeBuffer(problems);
    EXPECT_EQ(StoreSession::Long(projects, PR_CONTENT_COUNT), 2);
    EXPECT_EQ(StoreSession::Text(projects, PR_DISPLAY_NAME_A), "Work");
    projects->Release();
}

// More folders than the table's 64 free slots: the store opens and lists those that fit.
TEST(StoreLimits, FoldersBeyondTheTableDoNotStopTheLogon)
{
    // A plain test without the fixture, because it needs a different database; it prepares the
    // directory and clears the variable itself.
    std::string dir = testkit::MakeTempDir("mapistore-folders");
    std::string d = "database mail.qsf\nview ($VIM256) mail\nview ($Inbox) form Memo mail\n";
    // F100 to F169, 70 folders or 6 more than fit. Counting from 100 gives all names the same
    // length, so they sort in the order they were made.
    for (int i = 0; i < 70; i++)
        d += "folder F" + std::to_string(100 + i) + "\n";
    std::string error;
    ASSERT_TRUE(StoreSession::Prepare(dir, d, &error)) << error;
    {
        // The inner block ends the session before the environment variable is cleared.
        StoreSession client;
        ASSERT_EQ(client.Logon(), S_OK);
        LPMAPIFOLDER subtree = client.Folder("IPM Subtree");
        ASSERT_NE(subtree, nullptr);
        LPMAPITABLE table = nullptr;
        ASSERT_EQ(subtree->GetHierarchyTable(0, &table), S_OK);
        ULONG rows = 0;
        EXPECT_EQ(table->GetRowCount(0, &rows), S_OK);
        EXPECT_EQ(rows, 2u + 64u) << "the Inbox, the Outbox and the 64 database folders that fit";
        table->Release();
        LPMAPIFOLDER made = nullptr;
        // The table is already full, so creating a folder must fail cleanly where the logon merely
        // left the surplus out.
        EXPECT_EQ(subtree->CreateFolder(FOLDER_GENERIC, (LPTSTR) "More", nullptr, nullptr, 0, &made),
                  MAPI_E_EXTENDED_ERROR);
        subtree->Release();
    }
    SetEnvironmentVariableA("OMBRA_DATA", nullptr);
}

// MAPI's provider administration as ServiceEntry meets it: one provider,
// whose section is the support object's.
class FakeAdmin final : public IProviderAdmin {
public:
    // Borrows the support object without taking a reference, so that object has to outlive this
    // one.
    explicit FakeAdmin(FakeSupport *support) : m_support(support) {}
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers, as the object is a local of its test and its lifetime does not depend on
    // references.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetLastError(HRESULT, ULONG, LPMAPIERROR *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetProviderTable(ULONG, LPMAPITABLE *table) override
    {
        // The provider's uid is the single column and also the index by which the table tells rows
        // apart.
        SizedSPropTagArray(1, columns) = {1, {PR_PROVIDER_UID}};
        LPTABLEDATA data = nullptr;
        // Looked up in the running test program itself. The @36 is the stdcall decoration for nine
        // arguments of four bytes, so the name and CreateTableProc must change together.
        CreateTableProc create = (CreateTableProc)(void *)GetProcAddress(GetModuleHandleA(nullptr), "CreateTable@36");
        create(&IID_IMAPITableData, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, nullptr, TBLTYPE_SNAPSHOT,
               PR_PROVIDER_UID, (LPSPropTagArray)&columns, &data);
        SPropValue uid = {};
        uid.ulPropTag = PR_PROVIDER_UID;
        uid.Value.bin = {sizeof m_uid, m_uid};
        // The initialiser gives the padding, the number of values and the values, so this row has
        // one property.
        SRow row = {0, 1, &uid};
        data->HrModifyRow(&row);
        // The view is made before the data object is released and keeps what it needs; the caller
        // owns the view.
        SCODE sc = data->HrGetView(nullptr, nullptr, 0, table);
        data->Release();
        return sc;
    }
    STDMETHODIMP CreateProvider(LPTSTR, ULONG, LPSPropValue, ULONG, ULONG, MAPIUID *) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP DeleteProvider(LPMAPIUID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT *section) override
    {
        // Ignores which uid is asked for and opens the one section for writing. What ServiceEntry
        // stores therefore lands in the section the test inspects.
        return m_support->OpenProfileSection(nullptr, MAPI_MODIFY, section);
    }

private:
    typedef SCODE(STDAPICALLTYPE *CreateTableProc)(LPCIID, ALLOCATEBUFFER *, ALLOCATEMORE *, FREEBUFFER *, LPVOID,
                                                  ULONG, ULONG, LPSPropTagArray, LPTABLEDATA *);
    FakeSupport *m_support;
    BYTE m_uid[16] = {0x51, 0x52};
};

typedef HRESULT(STDAPICALLTYPE *ServiceProc)(HINSTANCE, LPMALLOC, LPMAPISUP, ULONG, ULONG, ULONG, ULONG,
                                             LPSPropValue, LPPROVIDERADMIN, LPMAPIERROR *);

// The three steps share one profile section and run from untouched to configured to refused, so
// their order matters. No logon is made, as a logon would write the same properties itself.
TEST_F(StoreTest, ConfiguringWritesTheProfileOnlyAfterTheLastOpen)
{
    ServiceProc entry = (ServiceProc)(void *)GetProcAddress(client->dll, "ServiceEntry");
    ASSERT_NE(entry, nullptr);
    FakeAdmin admin(&client->support);
    const FakeProps &section = client->support.section;
    // Only the dialog flags differ between the calls: SERVICE_UI_ALWAYS demands the dialog, and 0
    // allows none.
    auto configure = [&](ULONG flags) {
        return entry(client->dll, MAPIGetDefaultMalloc(), &client->support, 0, flags, MSG_SERVICE_CONFIGURE, 0,
                     nullptr, &admin, nullptr);
    };
    // Asked always and cancelled: nothing is written.
    {
        testkit::BoxWatcher cancel([](const testkit::Box &) { return IDCANCEL; });
        EXPECT_EQ(configure(SERVICE_UI_ALWAYS), MAPI_E_USER_CANCEL);
        // Exactly one box: the dialog was shown, and cancelling it led to no further question.
        EXPECT_EQ(cancel.Stop().size(), 1u);
    }
    EXPECT_EQ(section.Find(PR_ENTRYID), nullptr) << "a cancelled configuration leaves the profile";
    // A reconfiguration without a dialog keeps the account and records the store.
    {
        // Expected to see nothing; it is there so that an unwanted box is closed and counted
        // instead of blocking the test.
        testkit::BoxWatcher none([](const testkit::Box &) { return IDCANCEL; });
        EXPECT_EQ(configure(0), S_OK);
        EXPECT_TRUE(none.Stop().empty());
    }
    // Asserted first, since the later lines read values from the section through pointers that are
    // null when a property is missing.
    ASSERT_NE(section.Find(PR_ENTRYID), nullptr);
    ASSERT_NE(section.Find(PR_RECORD_KEY), nullptr);
    EXPECT_STREQ(section.Find(PR_OMBRA_ACCOUNT)->Value.lpszA, "Ann Lee/Acme");
    EXPECT_STREQ(section.Find(PR_DISPLAY_NAME_A)->Value.lpszA, "Varen Ombra Message Store at: mail.qsf");
    // A saved password the ID refuses, without a dialog: unconfigured.
    client->Put(PR_OMBRA_PASSWORD, "guess");
    EXPECT_EQ(configure(0), MAPI_E_UNCONFIGURED);
}

}  // namespace
