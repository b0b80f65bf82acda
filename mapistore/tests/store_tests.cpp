// The store as a MAPI client meets it: the logon, the store's properties and
// identifiers, the folder hierarchy built from the mail database, contents
// tables read in pages, and folders and messages created, copied and deleted
// with the tables hearing of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakemapiutil.h"
#include "storesession.h"
#include "testkit.h"

namespace {

const int kInboxMessages = 60;

// Views of a mail database with their mail columns, two folders, views the
// hierarchy leaves out, and an Inbox of 60 memos (every third one read, the
// first two also in Projects).
std::string MailDescription()
{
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
        char day[3];
        wsprintfA(day, "%02d", 1 + i % 28);
        d += "document\nForm: Memo\nFrom: " + std::string(i % 2 ? "Smith, Joanne" : "John Smith") +
             "\nSubject: Message " + std::to_string(i) + "\nDeliveredDate@: 2026-03-" + day +
             " 10:00\nSendTo[]: Ann Lee; Bob Ray\n" + (i % 3 == 0 ? "read\n" : "") + (i < 2 ? "in Projects\n" : "") +
             "end\n";
    }
    return d;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testkit::MakeTempDir("mapistore-store");
        std::string error;
        ASSERT_TRUE(StoreSession::Prepare(dir, MailDescription(), &error)) << error;
        client.reset(new StoreSession);
        ASSERT_NE(client->provider, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        EXPECT_EQ(FakeTableDataCount(), 0) << "every hierarchy table is released";
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    void LogOn(ULONG flags = MDB_WRITE | MDB_NO_DIALOG)
    {
        ASSERT_EQ(client->Logon(flags), S_OK);
        ASSERT_NE(client->store, nullptr);
        ASSERT_NE(client->logon, nullptr);
    }
    LPMAPIFOLDER Folder(const std::string &path)
    {
        LPMAPIFOLDER folder = client->Folder(path);
        EXPECT_NE(folder, nullptr) << path;
        return folder;
    }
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
    std::string dir;
    std::unique_ptr<StoreSession> client;
};

TEST_F(StoreTest, LogonOpensTheStoreAndWritesItIntoTheProfile)
{
    LogOn();
    EXPECT_EQ(std::string((char *)client->spool, client->spoolSize),
              std::string("mail.qsf\0Ann Lee/Acme\0secret\0", 29));
    const FakeProps &section = client->support.section;
    std::string recordKey = StoreSession::Binary(client->store, PR_RECORD_KEY);
    ASSERT_EQ(recordKey.size(), 16u);
    const SPropValue *saved = section.Find(PR_RECORD_KEY);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string((char *)saved->Value.bin.lpb, saved->Value.bin.cb), recordKey);
    EXPECT_EQ(std::string((char *)client->support.providerUid.ab, 16), recordKey) << "MAPI learns the store's uid";
    const SPropValue *entryId = section.Find(PR_ENTRYID);
    ASSERT_NE(entryId, nullptr);
    EXPECT_EQ(std::string((char *)entryId->Value.bin.lpb, entryId->Value.bin.cb),
              StoreSession::Binary(client->store, PR_STORE_ENTRYID));
    EXPECT_NE(std::string((char *)entryId->Value.bin.lpb, entryId->Value.bin.cb).find("mapistore.dll"),
              std::string::npos)
        << "the store's identifier is wrapped with the provider's file";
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
    EXPECT_EQ(store, first);
    EXPECT_EQ(logon, firstLogon) << "MAPI's Logon needs a logon object with the store";
    store->Release();
    logon->Release();
}

TEST_F(StoreTest, StorePropertiesInTheirOrder)
{
    LogOn();
    ULONG count = 0;
    LPSPropValue values = nullptr;
    ASSERT_EQ(client->store->GetProps(nullptr, 0, &count, &values), S_OK);
    const ULONG expected[] = {PR_STORE_ENTRYID, PR_STORE_RECORD_KEY, PR_ENTRYID, PR_RECORD_KEY, PR_DISPLAY_NAME_A,
                              0x6701001E, PR_STORE_SUPPORT_MASK, PR_OBJECT_TYPE, PR_IPM_SUBTREE_ENTRYID,
                              PR_VALID_FOLDER_MASK, PR_IPM_OUTBOX_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID,
                              PR_IPM_SENTMAIL_ENTRYID, PR_MDB_PROVIDER, PR_FINDER_ENTRYID, PR_VIEWS_ENTRYID,
                              PR_COMMON_VIEWS_ENTRYID};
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

    SizedSPropTagArray(1, none) = {0, {0}};
    EXPECT_EQ(client->store->GetProps((LPSPropTagArray)&none, 0, &count, &values), S_OK);
    EXPECT_EQ(count, 0u);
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
    EXPECT_EQ(client->store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, &root), MAPI_E_NO_ACCESS);
    ASSERT_EQ(client->store->OpenEntry(0, nullptr, nullptr, 0, &type, &root), S_OK);
    EXPECT_EQ(type, (ULONG)MAPI_FOLDER);
    root->Release();
}

TEST_F(StoreTest, NamedPropertiesAreStableForTheLogonAndKeepTheirSet)
{
    LogOn();
    GUID setA = {0x1111, 0, 0, {1}}, setB = {0x2222, 0, 0, {2}};
    WCHAR alpha[] = L"Alpha", beta[] = L"beta", gamma[] = L"Gamma", betaUpper[] = L"BETA";
    MAPINAMEID names[4] = {{&setA, MNID_STRING, {0}}, {&setA, MNID_STRING, {0}}, {&setA, MNID_ID, {0}},
                           {&setB, MNID_STRING, {0}}};
    names[0].Kind.lpwstrName = alpha;
    names[1].Kind.lpwstrName = beta;
    names[2].Kind.lID = 7;
    names[3].Kind.lpwstrName = betaUpper;
    LPMAPINAMEID list[4] = {&names[0], &names[1], &names[2], &names[3]};
    LPSPropTagArray tags = nullptr;
    ASSERT_EQ(client->store->GetIDsFromNames(4, list, MAPI_CREATE, &tags), S_OK);
    EXPECT_EQ(tags->aulPropTag[0], 0x80000000u);
    EXPECT_EQ(tags->aulPropTag[1], 0x80010000u);
    EXPECT_EQ(tags->aulPropTag[2], 0x80020000u);
    EXPECT_EQ(tags->aulPropTag[3], 0x80030000u) << "the same text in another set is another name";
    MAPIFreeBuffer(tags);

    names[0].Kind.lpwstrName = betaUpper;  // case does not matter within a set
    names[1].Kind.lpwstrName = gamma;
    ASSERT_EQ(client->store->GetIDsFromNames(2, list, 0, &tags), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(tags->aulPropTag[0], 0x80010000u);
    EXPECT_EQ(tags->aulPropTag[1], (ULONG)PT_ERROR);
    MAPIFreeBuffer(tags);

    // The map holds 50 names.
    SCODE sc = S_OK;
    for (LONG i = 0; i < 47 && sc == S_OK; i++) {
        MAPINAMEID id = {&setB, MNID_ID, {0}};
        id.Kind.lID = 100 + i;
        LPMAPINAMEID one = &id;
        sc = client->store->GetIDsFromNames(1, &one, MAPI_CREATE, &tags);
        if (tags)
            MAPIFreeBuffer(tags);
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
    padded[25] = 7;  // padding after the version
    std::string otherStore = id;
    otherStore[4] ^= 1;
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
    EXPECT_EQ(ChildNames(subtree), (std::vector<std::string>{"Inbox", "Outbox", "Trash", "Sent", "Drafts",
                                                             "All Documents", "Projects", "Archive"}));
    LPMAPIFOLDER projects = Folder("IPM Subtree/Projects");
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(StoreSession::Long(projects, PR_SUBFOLDERS) & 0xFFFF, 1);
    EXPECT_EQ(ChildNames(projects), (std::vector<std::string>{"2024"}));
    EXPECT_EQ(StoreSession::Long(projects, PR_CONTENT_COUNT), 2);
    LPMAPIFOLDER inbox = Folder("IPM Subtree/Inbox");
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(StoreSession::Long(inbox, PR_DEPTH), 1);
    EXPECT_EQ(StoreSession::Long(subtree, PR_DEPTH), 0);
    EXPECT_EQ(StoreSession::Long(inbox, PR_CONTENT_COUNT), kInboxMessages) << "counted before any table";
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

TEST_F(StoreTest, AnOutboxMadeByOneLogonServesTheNext)
{
    LogOn();
    client->Close();
    // Another provider (as another process would have) logs on to the same database.
    StoreSession second;
    ASSERT_EQ(second.Logon(), S_OK);
    DatabaseHandle db = 0;
    ASSERT_EQ(0, QSFDbOpen("mail.qsf", &db));
    int outboxes = 0;
    for (NoteId id = 1; id < 200; id++) {
        NoteHandle note = 0;
        if (QSFNoteOpen(db, id, 0, &note))
            continue;
        char title[64] = "";
        QSFItemGetText(note, "$TITLE", title, sizeof title);
        outboxes += strcmp(title, "Outbox") == 0;
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    EXPECT_EQ(outboxes, 1);
}

}  // namespace
