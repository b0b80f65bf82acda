// Entry identifiers, the open-object lists and single-property helpers.
#include <gtest/gtest.h>

#include <string.h>

#include <mapiutil.h>

#include "msp/eid.h"
#include "msp/helpers.h"
#include "tests/fakeprops.h"

namespace {

const uint8_t kUid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Builds an identifier by hand, with flags, uid and note ids left at zero. The type is stored as
// given, so the table below also uses it for a message.
EID Folder(uint32_t type, qmcRef own, qmcRef parent)
{
    EID eid;
    memset(&eid, 0, sizeof eid);
    eid.type = type;
    eid.version = EID_VERSION;
    eid.own = own;
    eid.parent = parent;
    return eid;
}

TEST(EntryIdTests, FolderTestsFollowTheFixedReferences)
{
    // The flags are the expected answers of the seven tests, in the order they are called below.
    // In each row at most one of the six special folders is true, which also shows that the tests
    // exclude each other. "Inbox-like elsewhere" has the Inbox's own reference {0, 2} but the
    // parent {3, 1} instead of {0, 1}, so both references have to match.
    struct Case {
        const char *name;
        EID eid;
        bool root, ipm, inbox, outbox, trash, draft, folder;
    } cases[] = {
        {"root by type", Folder(0, {5, 5}, {0, 0}), true, false, false, false, false, false, true},
        {"root by references", Folder(1, {0, 0}, {0, 0}), true, false, false, false, false, false, true},
        {"IPM subtree", Folder(1, {0, 1}, {0, 0}), false, true, false, false, false, false, true},
        {"Inbox", Folder(1, {0, 2}, {0, 1}), false, false, true, false, false, false, true},
        {"Outbox", Folder(1, {1, 2}, {0, 1}), false, false, false, true, false, false, true},
        {"Trash", Folder(2, {2, 2}, {0, 1}), false, false, false, false, true, false, true},
        {"Drafts", Folder(1, {4, 2}, {0, 1}), false, false, false, false, false, true, true},
        {"Inbox-like elsewhere", Folder(1, {0, 2}, {3, 1}), false, false, false, false, false, false, true},
        {"message", Folder(4, {7, 3}, {0, 2}), false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The double negation folds a nonzero BOOL to true, so that it compares equal to the bool
        // in the table.
        EXPECT_EQ(!!FIsRoot(&c.eid), c.root);
        EXPECT_EQ(!!FIsIPMSubTree(&c.eid), c.ipm);
        EXPECT_EQ(!!FIsInbox(&c.eid), c.inbox);
        EXPECT_EQ(!!FIsOutbox(&c.eid), c.outbox);
        EXPECT_EQ(!!FIsTrash(&c.eid), c.trash);
        EXPECT_EQ(!!FIsDraft(&c.eid), c.draft);
        EXPECT_EQ(!!FIsFolder(&c.eid), c.folder);
    }
    // A null identifier counts as the root folder, but not as the Inbox and not as a message.
    EXPECT_TRUE(FIsRoot(nullptr));
    EXPECT_FALSE(FIsInbox(nullptr));
    EXPECT_FALSE(FIsMessage(nullptr));
}

TEST(EntryIdTests, ConstructWritesTheRecordAndSplitsBack)
{
    EID *eid = nullptr;
    ASSERT_EQ(HrConstructID(kUid, EID_TYPE_MESSAGE, {3, 2}, &eid), S_OK);
    // The first 36 bytes are written out: four zero bytes, the 16 of the uid, then four 32-bit
    // little-endian numbers, the last two being the own reference {3, 2}. The initializer fills
    // the other 16 with zeros, so the comparison also requires the parent reference and note ids
    // to be cleared.
    const uint8_t expected[52] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                  1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(memcmp(eid, expected, sizeof expected), 0);

    uint8_t *uid = nullptr;
    // Starting at 9 makes the zero sum below prove that both were written.
    ULONG u1 = 9, u2 = 9;
    uint32_t type;
    qmcRef own, parent;
    NoteId ownNote, parentNote;
    uint8_t version;
    // Construction left the note ids at zero, so two different values are put in by hand to show
    // that the split does not swap them.
    eid->ownNoteId = 0x1234;
    eid->parentNoteId = 0x5678;
    ASSERT_EQ(DeconstructEID(eid, &uid, &u1, &u2, &type, &own, &parent, &ownNote, &parentNote, &version), S_OK);
    EXPECT_EQ(memcmp(uid, kUid, 16), 0);
    EXPECT_EQ(u1 + u2, 0u);
    // The identifier was asked for with EID_TYPE_MESSAGE, yet the record is expected to carry
    // EID_TYPE_FOLDER; the store type further down is kept as given.
    EXPECT_EQ(type, (uint32_t)EID_TYPE_FOLDER);
    EXPECT_EQ(own.a, 3u);
    EXPECT_EQ(own.b, 2u);
    EXPECT_EQ(ownNote, 0x1234u);
    EXPECT_EQ(parentNote, 0x5678u);
    EXPECT_EQ(version, EID_VERSION);
    // The uid comes back as an allocation of its own, to be freed apart from the identifier.
    MAPIFreeBuffer(uid);
    MAPIFreeBuffer(eid);

    // An own reference of {0, 0} is what marks an identifier as unsaved, here even for a store.
    ASSERT_EQ(HrConstructID(kUid, EID_TYPE_STORE, {0, 0}, &eid), S_OK);
    EXPECT_EQ(eid->type, (uint32_t)EID_TYPE_STORE);
    EXPECT_TRUE(FIsUnsavedEID(eid));
    MAPIFreeBuffer(eid);
}

TEST(OpenObjectListTests, NewestFirstAndRemovalOfTheFirstMatch)
{
    // Each add puts a node in front, so the list reads a, b, a: one object may be listed more than
    // once. Deleting a drops the front node and leaves b, a; deleting it again leaves b; a third
    // time finds nothing. Removing b sets the head back to null.
    CONS *head = nullptr;
    int a, b;
    ASSERT_EQ(AddCONSNode(&head, &a), S_OK);
    ASSERT_EQ(AddCONSNode(&head, &b), S_OK);
    ASSERT_EQ(AddCONSNode(&head, &a), S_OK);
    EXPECT_EQ(head->object, &a);
    EXPECT_EQ(DeleteCONSNode(&head, &a), S_OK);
    EXPECT_EQ(head->object, &b);
    EXPECT_EQ(head->next->object, &a);
    EXPECT_EQ(DeleteCONSNode(&head, &a), S_OK);
    EXPECT_EQ(DeleteCONSNode(&head, &a), MAPI_E_NOT_FOUND);
    EXPECT_EQ(DeleteCONSNode(&head, &b), S_OK);
    EXPECT_EQ(head, nullptr);
}

// Each test starts with an empty property object, reached through the interface pointer as the
// helpers would see it.
class PropertyTest : public ::testing::Test {
protected:
    FakeProps fake;
    LPMAPIPROP props = &fake;
};

TEST_F(PropertyTest, ScalarsRoundTripByTheirTypeWidth)
{
    const ULONG flagsTag = PROP_TAG(PT_LONG, 0x0E14);
    const ULONG boolTag = PROP_TAG(PT_BOOLEAN, 0x6707);
    const ULONG timeTag = PROP_TAG(PT_SYSTIME, 0x0E06);
    LONG flags = 0x11;
    unsigned short yes = 1;
    // The two halves differ, so swapping them would show.
    FILETIME when = {0x89ABCDEF, 0x01234567};
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, flagsTag, &flags), S_OK);
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, boolTag, &yes), S_OK);
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, timeTag, &when), S_OK);

    LONG readFlags = 0;
    // The second element is a guard behind the 16-bit value; a 32-bit write would overwrite it.
    unsigned short readBool[2] = {0, 0x7777};
    FILETIME readWhen = {0, 0};
    EXPECT_EQ(HrGetSingleProp(props, MAPIFreeBuffer, flagsTag, &readFlags), S_OK);
    EXPECT_EQ(readFlags, 0x11);
    EXPECT_EQ(HrGetSingleProp(props, MAPIFreeBuffer, boolTag, readBool), S_OK);
    EXPECT_EQ(readBool[0], 1);
    EXPECT_EQ(readBool[1], 0x7777) << "a 16-bit property writes 16 bits";
    EXPECT_EQ(HrGetSingleProp(props, MAPIFreeBuffer, timeTag, &readWhen), S_OK);
    EXPECT_EQ(readWhen.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(readWhen.dwLowDateTime, 0x89ABCDEFu);
}

TEST_F(PropertyTest, MissingPropertyAnswersItsErrorAndLeavesTheOutput)
{
    LONG value = 42;
    EXPECT_EQ(HrGetSingleProp(props, MAPIFreeBuffer, PROP_TAG(PT_LONG, 0x0E14), &value), MAPI_E_NOT_FOUND);
    EXPECT_EQ(value, 42);
    // A non-null junk pointer, so the null expected below shows that HrGetOnePval clears its
    // output on failure. HrGetSingleProp does the opposite and leaves the 42 alone.
    LPSPropValue pval = (LPSPropValue)1;
    EXPECT_EQ(HrGetOnePval(props, MAPIFreeBuffer, PROP_TAG(PT_STRING8, 0x0037), &pval), MAPI_E_NOT_FOUND);
    EXPECT_EQ(pval, nullptr);

    const char *subject = "Quarterly figures";
    // The helper takes the address of the value. For a text the value is itself a pointer, hence
    // the address of the pointer.
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, PROP_TAG(PT_STRING8, 0x0037), &subject), S_OK);
    ASSERT_EQ(HrGetOnePval(props, MAPIFreeBuffer, PROP_TAG(PT_STRING8, 0x0037), &pval), S_OK);
    EXPECT_STREQ(pval->Value.lpszA, "Quarterly figures");
    MAPIFreeBuffer(pval);
}

TEST_F(PropertyTest, AWriteWithAProblemAnswersTheProblem)
{
    // The fake's SetProps answers S_OK even when it refuses a property and reports the refusal in
    // the problem array. The helper has to look there to return MAPI_E_NO_ACCESS, while the other
    // tag still writes normally.
    fake.MakeReadOnly(PROP_TAG(PT_LONG, 0x0E14));
    LONG flags = 2;
    EXPECT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, PROP_TAG(PT_BOOLEAN, 0x6707), &flags), S_OK);
    EXPECT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, PROP_TAG(PT_LONG, 0x0E14), &flags), MAPI_E_NO_ACCESS);
}

}

namespace {

TEST_F(PropertyTest, SubmitLockIsBitOneOfTheSubmitFlags)
{
    // Only the IMAPIProp part of a message is read.
    LPMESSAGE message = reinterpret_cast<LPMESSAGE>(props);
    EXPECT_FALSE(FIsLockedMessage(message, 0, nullptr, nullptr)) << "absent";
    // Another submit flag alone must not count as a lock; the lock bit is added to it below.
    LONG flags = SUBMITFLAG_PREPROCESS;
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, PR_SUBMIT_FLAGS, &flags), S_OK);
    EXPECT_FALSE(FIsLockedMessage(message, 0, nullptr, nullptr));
    flags |= SUBMITFLAG_LOCKED;
    ASSERT_EQ(HrSetSingleProp(props, MAPIFreeBuffer, PR_SUBMIT_FLAGS, &flags), S_OK);
    EXPECT_TRUE(FIsLockedMessage(message, 0, nullptr, nullptr));
    // With no message to read the answer is "locked", unlike a message that merely lacks the
    // property.
    EXPECT_TRUE(FIsLockedMessage(nullptr, 0, nullptr, nullptr)) << "a message that cannot be opened";
    EXPECT_EQ(ScLockStore(nullptr, nullptr, nullptr), MAPI_E_INVALID_OBJECT);
}

TEST(WrapGetPropsTests, StoreIdentityAndUnsavedIdentifiers)
{
    const BYTE uid[16] = {7, 7, 7};
    // The byte at index 4 is the mark by which the store's identifier is recognised at the end of
    // the test.
    const BYTE storeId[60] = {0, 0, 0, 0, 0x42};
    StoreIdentity store = {uid, sizeof storeId, storeId};
    LPSPropValue values = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(3 * sizeof(SPropValue), (void **)&values), S_OK);
    memset(values, 0, 3 * sizeof(SPropValue));
    // An own reference of {0, 0} makes this an unsaved identifier, which the wrapper must turn
    // into a not-found error instead of handing out.
    EID unsaved = Folder(EID_TYPE_FOLDER, {0, 0}, {0, 1});
    values[0].ulPropTag = PR_ENTRYID;
    values[0].Value.bin.cb = sizeof unsaved;
    values[0].Value.bin.lpb = (LPBYTE)&unsaved;
    // These two arrive as errors, the way GetProps reports columns it does not have, and the
    // wrapper is expected to fill them from the store identity.
    values[1].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(PR_STORE_RECORD_KEY));
    values[2].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(PR_STORE_ENTRYID));
    ULONG count = 3;
    EXPECT_EQ(HrWrap_GetProps(MAPI_W_ERRORS_RETURNED, store, nullptr, nullptr, &count, &values, FALSE),
              MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(values[0].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_ENTRYID)));
    EXPECT_EQ(values[0].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(values[1].ulPropTag, (ULONG)PR_STORE_RECORD_KEY);
    EXPECT_EQ(values[1].Value.bin.lpb[0], 7);
    EXPECT_EQ(values[2].ulPropTag, (ULONG)PR_STORE_ENTRYID);
    EXPECT_EQ(values[2].Value.bin.cb, sizeof storeId);

    // With the store flag PR_ENTRYID is the store's own; then no value is an error.
    values[0].ulPropTag = PR_ENTRYID;
    EXPECT_EQ(HrWrap_GetProps(MAPI_W_ERRORS_RETURNED, store, nullptr, nullptr, &count, &values, TRUE), S_OK);
    EXPECT_EQ(values[0].Value.bin.lpb[4], 0x42);
    // A failure from the wrapped GetProps is passed through unchanged.
    EXPECT_EQ(HrWrap_GetProps(MAPI_E_CALL_FAILED, store, nullptr, nullptr, &count, &values, TRUE),
              MAPI_E_CALL_FAILED);
    MAPIFreeBuffer(values);
}

}
