// The message object: opening a stored note and composing a new one, its
// properties read and written, bodies through properties and streams,
// saving, the read flag and the end of the object.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/compressedrtf.h"
#include "message_fixture.h"

namespace {

// Drives the message object through its MAPI methods over a small database that SetUp opens for
// each test. The description's entries are numbered in order, so the view is note 1, the unread
// memo note 2 and the read one note 3. A typical test opens or composes a message, changes it,
// then opens a second MESSAGE on the same note to see what reached the database, and looks in
// host_ for what the store was told. Messages must be released before the test ends, since they
// use the fixture's host and support object.
const char kMail[] =
    "database names.qsf\n"
    "database mail.box\n"
    "database mail.qsf\n"
    "view ($VIM256)\n"  // 1
    "document\n Form: Memo\n Subject: Plans for May\n From: Bo Ek\n SendTo[]: Ann Lee; Cy Dahl\n"
    " CopyTo[]: Di Fox\n DeliveryPriority: H\n MessageSensitivity: 2\n ReturnReceipt: 1\n"
    " PostedDate@: 2024-05-01 10:00\n DeliveredDate@: 2024-05-01 10:05\n"
    " Body~: First line\\nSecond line\nend\n"  // 2
    "document\n Form: Memo\n Subject: Seen\n From: Cy Dahl\n SendTo: Ann Lee\n Body~: x\n read\nend\n";  // 3

// Both successes of GetProps as S_OK.
class Messages : public MessageTest {
protected:
    void SetUp() override { Start(kMail); }
};

TEST_F(Messages, AStoredNoteShowsItsOwnFields)
{
    MESSAGE *message = Message(2);
    ASSERT_TRUE(message);
    EXPECT_EQ("Plans for May", Text(message, PR_SUBJECT_A));
    EXPECT_EQ("Bo Ek", Text(message, PR_SENDER_NAME_A));
    EXPECT_EQ("Ombra", Text(message, PR_SENDER_ADDRTYPE_A));
    EXPECT_EQ("IPM.Note", Text(message, PR_MESSAGE_CLASS_A));
    EXPECT_EQ("Ann Lee; Cy Dahl", Text(message, PR_DISPLAY_TO_A));
    EXPECT_EQ("Di Fox", Text(message, PR_DISPLAY_CC_A));
    // The note has no blind copy field, and the property still reads as a string, one with a null
    // pointer, not as an error.
    EXPECT_EQ("(null)", Text(message, PR_DISPLAY_BCC_A));
    EXPECT_EQ("Ann Lee; Cy DahlDi Fox", Text(message, PR_REPLY_RECIPIENT_NAMES_A));
    // One field, DeliveryPriority: H, shows in two properties with different scales: PRIO_URGENT
    // is 1, while high importance is 2.
    EXPECT_EQ(PRIO_URGENT, Number(message, PR_PRIORITY));
    EXPECT_EQ(2, Number(message, PR_IMPORTANCE));
    EXPECT_EQ(2, Number(message, PR_SENSITIVITY));
    EXPECT_EQ(1, Number(message, PR_READ_RECEIPT_REQUESTED));
    EXPECT_EQ(0, Number(message, PR_MESSAGE_FLAGS) & MSGFLAG_READ) << "unread for the user";
    EXPECT_EQ(MAPI_MESSAGE, Number(message, PR_OBJECT_TYPE));
    EXPECT_EQ(std::string(4, '\0') + std::string((const char *)host_.uid, 16), Binary(message, PR_STORE_ENTRYID));
    EXPECT_EQ(std::string((const char *)host_.uid, 16), Binary(message, PR_STORE_RECORD_KEY));
    MESSAGE *seen = Message(3);
    EXPECT_EQ(MSGFLAG_READ, Number(seen, PR_MESSAGE_FLAGS) & MSGFLAG_READ);

    ULONG count = 0;
    LPSPropValue values = nullptr;
    // A null tag array asks for the message's whole property list.
    ASSERT_EQ(S_OK, message->GetProps(nullptr, 0, &count, &values));
    // The checks below pick values by position, up to values[25], so a shorter list must stop the
    // test here.
    ASSERT_EQ(26u, count);
    EXPECT_EQ((ULONG)PR_OBJECT_TYPE, values[0].ulPropTag);
    EXPECT_EQ((ULONG)PR_CONVERSATION_KEY, values[25].ulPropTag);
    // The keys come from the note's universal id: the same on every opening.
    EXPECT_EQ(16u, values[6].Value.bin.cb);
    // A second object on the same note, while the first is still open.
    MESSAGE *again = Message(2);
    ULONG count2 = 0;
    LPSPropValue values2 = nullptr;
    ASSERT_EQ(S_OK, again->GetProps(nullptr, 0, &count2, &values2));
    EXPECT_EQ(0, memcmp(values[6].Value.bin.lpb, values2[6].Value.bin.lpb, 16));
    FILETIME posted = values[16].Value.ft, delivered = values[9].Value.ft;
    // Posted at 10:00, delivered at 10:05. Only their order is checked, so a time zone applied to
    // both makes no difference.
    EXPECT_LT(CompareFileTime(&posted, &delivered), 0);
    MAPIFreeBuffer(values);
    MAPIFreeBuffer(values2);
    again->Release();
    seen->Release();
    EXPECT_EQ(0u, message->Release());
    // All three messages took themselves off the host's list by their last Release.
    EXPECT_TRUE(host_.open.empty());
}

TEST_F(Messages, ANewMessageStartsWithTheDefaultsAndTheUserAsSender)
{
    struct Case {
        BOOL spooler;
        // A client's new message is marked unsent; the spooler's is not.
        LONG flags;
    } cases[] = {{FALSE, MSGFLAG_UNMODIFIED | MSGFLAG_UNSENT}, {TRUE, MSGFLAG_UNMODIFIED}};
    for (const Case &k : cases) {
        // Set before Composed(), because the message asks the host whether it serves the spooler.
        host_.spooler = k.spooler;
        MESSAGE *message = Composed();
        ASSERT_TRUE(message);
        EXPECT_EQ("IPM.Note", Text(message, PR_MESSAGE_CLASS_A));
        EXPECT_EQ(1, Number(message, PR_IMPORTANCE));
        EXPECT_EQ(k.flags, Number(message, PR_MESSAGE_FLAGS));
        EXPECT_EQ("Ann Lee", Text(message, PR_SENDER_NAME_A));
        EXPECT_EQ("(null)", Text(message, PR_BODY_A));
        EXPECT_EQ(1, Number(message, PR_DELETE_AFTER_SUBMIT));
        ULONG count = 0;
        LPSPropValue v = nullptr;
        SizedSPropTagArray(3, keys) = {3, {PR_RECORD_KEY, PR_INSTANCE_KEY, PR_SEARCH_KEY}};
        // A warning and not a failure: one of the three properties can't be had, and the other two
        // values are valid. The failed one keeps its place and property id but takes the type
        // PT_ERROR.
        ASSERT_EQ(MAPI_W_ERRORS_RETURNED, message->GetProps((LPSPropTagArray)&keys, 0, &count, &v));
        EXPECT_EQ((ULONG)PROP_TAG(PT_ERROR, PROP_ID(PR_INSTANCE_KEY)), v[1].ulPropTag) << "a table's, not a message's";
        ASSERT_EQ(16u, v[0].Value.bin.cb);
        ASSERT_EQ(16u, v[2].Value.bin.cb);
        EXPECT_NE(0, memcmp(v[0].Value.bin.lpb, v[2].Value.bin.lpb, 16)) << "the search key is a new uid";
        // Before the first save the record key is the store's own uid, while the search key
        // differs from it.
        EXPECT_EQ(0, memcmp(v[0].Value.bin.lpb, host_.uid, 16));
        MAPIFreeBuffer(v);
        message->Release();
    }
}

TEST_F(Messages, InterfacesAndFlagsRefused)
{
    EID eid = MessageId(2);
    MESSAGE *message = nullptr;
    // A message can't be asked for as a table; the refusal comes before there is an object to
    // release.
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, NewMSG(Context(), &eid, &IID_IMAPITable, 0, &message));
    for (const IID *iid : {&IID_IUnknown, &IID_IMAPIProp, &IID_IMessage}) {
        ASSERT_EQ(S_OK, NewMSG(Context(), &eid, iid, 0, &message));
        message->Release();
    }
    message = Message(2);
    // The two flags contradict each other, so the save is refused as a whole.
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, message->SaveChanges(KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE));
    LPUNKNOWN out = nullptr;
    // The subject is offered as a property only, and the body as a stream but not as a storage.
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, message->OpenProperty(PR_SUBJECT_A, &IID_IStream, 0, 0, &out));
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, message->OpenProperty(PR_BODY_A, &IID_IStorage, 0, 0, &out));
    ULONG names = 0;
    LPSPropTagArray tags = nullptr;
    EXPECT_EQ(MAPI_E_NO_SUPPORT, message->GetNamesFromIDs(&tags, nullptr, 0, &names, nullptr));
    EXPECT_EQ(MAPI_E_NO_SUPPORT, message->GetIDsFromNames(0, nullptr, 0, &tags));
    // The object works with 8-bit strings only. The cast merely supplies an output pointer: the
    // call is to fail, so nothing is read from it or freed.
    EXPECT_EQ(MAPI_E_BAD_CHARWIDTH, message->GetProps(nullptr, MAPI_UNICODE, &names, (LPSPropValue *)&tags));
    message->Release();
}

TEST_F(Messages, WritesReachTheFieldsAndTheNoteAsTheirTableSays)
{
    MESSAGE *message = Message(2);
    // The cases run in order on one message, so each starts from what the earlier ones left.
    // readTag may differ from the tag written, to show what a write leaves alone: setting the
    // importance to 2 keeps the priority at PRIO_NONURGENT. Priority 5 is outside -1 to 1 and
    // becomes PRIO_NORMAL, with success. The last case writes an unknown property, gets only the
    // warning, and the sensitivity is still the 3 set before it.
    struct Case {
        SPropValue value;
        ULONG readTag;
        LONG expected;
        SCODE result;
    } cases[] = {
        {Long(PR_PRIORITY, PRIO_NONURGENT), PR_PRIORITY, PRIO_NONURGENT, S_OK},
        {Long(PR_IMPORTANCE, 2), PR_PRIORITY, PRIO_NONURGENT, S_OK},  // the priority keeps its own field
        {Long(PR_PRIORITY, 5), PR_PRIORITY, PRIO_NORMAL, S_OK},
        {Long(PR_IMPORTANCE, 5), PR_IMPORTANCE, 5, MAPI_E_EXTENDED_ERROR},
        {Long(PR_MESSAGE_FLAGS, 0), PR_MESSAGE_FLAGS, 0, S_OK},
        {Long(PR_SENSITIVITY, 3), PR_SENSITIVITY, 3, S_OK},
        {Long(0x7FFF0003, 1), PR_SENSITIVITY, 3, MAPI_W_ERRORS_RETURNED},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(k.result, Set(message, k.value)) << std::hex << k.value.ulPropTag;
        EXPECT_EQ(k.expected, Number(message, k.readTag)) << std::hex << k.value.ulPropTag;
    }
    // With a single property, the refusal to write a computed one comes back as the call's own
    // result.
    EXPECT_EQ(MAPI_E_COMPUTED, Set(message, Long(PR_ENTRYID, 0)));
    // A stored note's subject stays as it is stored.
    EXPECT_EQ(S_OK, Set(message, String(PR_SUBJECT_A, "Changed")));
    EXPECT_EQ("Changed", Text(message, PR_SUBJECT_A));
    MACB *macb = nullptr;
    // The note is looked at directly, below the properties, to tell what the object holds from
    // what the note holds. The lock must be given back with qmcUnlockMACB when the fields have
    // been read.
    ASSERT_EQ(QMC_OK, qmcLockMACB(message->MessageHandle(), &macb));
    char stored[64] = "";
    QSFItemGetText(macb->note, "Subject", stored, sizeof stored);
    EXPECT_STREQ("Plans for May", stored);
    QSFItemGetText(macb->note, "DeliveryPriority", stored, sizeof stored);
    // The note began with H, and the last priority written was 5, taken as normal. The field has
    // changed already, though SaveChanges has not been called.
    EXPECT_STREQ("N", stored);
    qmcUnlockMACB(macb);
    // Texts longer than their field are cut to it.
    std::string longClass(300, 'c');
    EXPECT_EQ(S_OK, Set(message, String(PR_MESSAGE_CLASS_A, longClass.c_str())));
    // Of the 300 characters 161 are kept, and the write still succeeds.
    EXPECT_EQ(161u, Text(message, PR_MESSAGE_CLASS_A).size());
    message->Release();
}

TEST_F(Messages, ABodySetOnASavedNoteReplacesItsBodyAtTheSave)
{
    MESSAGE *message = Message(2);
    ASSERT_EQ(S_OK, Set(message, String(PR_BODY_A, "Plans changed")));
    std::string body = Text(message, PR_BODY_A);
    // Only the start is compared, since the body may come back with a line break at its end.
    EXPECT_EQ(0u, body.find("Plans changed")) << body;
    EXPECT_EQ(std::string::npos, body.find("First line")) << "in place of the old body";
    ASSERT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    // Released before the note is opened again, so the next read can't lean on this object.
    message->Release();
    MESSAGE *again = Message(2);
    body = Text(again, PR_BODY_A);
    EXPECT_EQ(0u, body.find("Plans changed")) << body;
    EXPECT_EQ(std::string::npos, body.find("First line"));
    again->Release();
}

TEST_F(Messages, BodiesOfAnyLengthReadBackWhole)
{
    struct Case {
        size_t length;
        // The lengths are a few characters, more than 64 KB, and 1 MB read in pieces of 4096
        // bytes, which takes at least 256 reads.
        ULONG piece;  // 0: through PR_BODY
    } cases[] = {{11, 0}, {70000, 0}, {1 << 20, 4096}};
    for (const Case &k : cases) {
        // Lines as a client writes them, cut to the length asked for.
        std::string body;
        for (size_t i = 0; body.size() < k.length; ++i)
            body += "Line " + std::to_string(i) + " of the body, with some words after it.\r\n";
        // The loop above stops at the first whole line that reaches the length, so the text is
        // usually too long and is cut here.
        body.resize(k.length);
        // Line breaks at the end are trimmed from the text read back, so a body that ended in one
        // would not compare equal. Its last character becomes a full stop instead.
        while (body.back() == '\r' || body.back() == '\n')
            body.back() = '.';
        MESSAGE *message = Composed();
        ASSERT_EQ(S_OK, Set(message, String(PR_BODY_A, body.c_str())));
        ASSERT_EQ(S_OK, message->SaveChanges(FORCE_SAVE));
        // Taken before the Release below, after which the message can't be asked.
        NoteId id = SavedId(message);
        ASSERT_NE(0u, id);
        message->Release();  // the draft is written with its body

        MESSAGE *stored = Message(id);
        std::string read;
        if (!k.piece) {
            read = Text(stored, PR_BODY_A);
        } else {
            LPUNKNOWN unknown = nullptr;
            ASSERT_EQ(S_OK, stored->OpenProperty(PR_BODY_A, &IID_IStream, 0, 0, &unknown));
            IStream *stream = (IStream *)unknown;
            std::vector<char> buffer(k.piece);
            // The loop ends at the first read that fails or brings no bytes. Only the bytes got
            // are appended, as the last piece may be short.
            for (ULONG got = 0; stream->Read(buffer.data(), k.piece, &got) == S_OK && got;)
                read.append(buffer.data(), got);
            stream->Release();
        }
        // The body comes back as the note's text: paragraphs end in a line break.
        while (!read.empty() && (read.back() == '\n' || read.back() == '\r'))
            read.pop_back();
        EXPECT_EQ(body.size(), read.size());
        // Compared inside EXPECT_TRUE so that a mismatch prints the length and not two bodies of
        // up to a megabyte.
        EXPECT_TRUE(read == body) << k.length;
        stored->Release();
    }
}

// A message's size is that of the body it holds, however the body came:
// what a message being composed reports is what its saved note reports, and
// a saved note whose body a stream replaced reports the new body.
TEST_F(Messages, TheSizeCountsTheBodyHoweverItWasWritten)
{
    // Writes one body through a stream of the given tag. PR_RTF_COMPRESSED carries compressed
    // bytes, so RTF text is compressed first; plain text goes as it is. The stream is committed
    // and released before returning, so the size can be read straight afterwards.
    auto write = [](MESSAGE *message, ULONG tag, const std::string &text) {
        std::vector<char> data(text.begin(), text.end());
        if (tag == PR_RTF_COMPRESSED)
            data = qmcCompressRTF(text.data(), text.size());
        LPUNKNOWN unknown = nullptr;
        EXPECT_EQ(S_OK, message->OpenProperty(tag, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &unknown));
        if (!unknown)
            return;
        IStream *stream = (IStream *)unknown;
        ULONG written = 0;
        EXPECT_EQ(S_OK, stream->Write(data.data(), (ULONG)data.size(), &written));
        EXPECT_EQ(S_OK, stream->Commit(0));
        stream->Release();
    };
    // Longer than the longest first body, 3000 characters, so the new size stands apart from the
    // old one.
    const std::string replacement(5000, 'r');
    struct Case {
        const char *what;
        const char *property;  // through PR_BODY first, or null
        ULONG streamTag;       // then through a stream of this tag
        std::string streamed;
    } cases[] = {
        {"a text stream", nullptr, PR_BODY_A, "Streamed text\r\nand a second line"},
        {"a long text stream", nullptr, PR_BODY_A, std::string(3000, 'w')},
        {"PR_BODY, then a stream", "Set first. ", PR_BODY_A, "Then streamed."},
        {"an RTF stream", nullptr, PR_RTF_COMPRESSED, "{\\rtf1\\ansi Streamed as RTF\\par}"},
    };
    for (const Case &c : cases) {
        MESSAGE *message = Composed();
        // A message without a body has size 0.
        EXPECT_EQ(0, Number(message, PR_MESSAGE_SIZE)) << c.what;
        if (c.property)
            ASSERT_EQ(S_OK, Set(message, String(PR_BODY_A, c.property)));
        write(message, c.streamTag, c.streamed);
        // The size before the save is the yardstick: the same number must come from this object
        // after its save and from a fresh object on the saved note.
        const LONG composed = Number(message, PR_MESSAGE_SIZE);
        EXPECT_LT(0, composed) << c.what;
        ASSERT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE)) << c.what;
        EXPECT_EQ(composed, Number(message, PR_MESSAGE_SIZE)) << c.what << ": a save changes nothing";
        MESSAGE *stored = Message(SavedId(message));
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(composed, Number(stored, PR_MESSAGE_SIZE)) << c.what;

        // Now the other direction: a stored note gets a new body by stream, whichever way its
        // first body was written.
        write(stored, PR_BODY_A, replacement);
        const LONG replaced = Number(stored, PR_MESSAGE_SIZE);
        // Strictly more than 5000, as the size counts more than the characters written.
        EXPECT_LT((LONG)replacement.size(), replaced) << c.what;
        ASSERT_EQ(S_OK, stored->SaveChanges(KEEP_OPEN_READWRITE));
        // The id still comes from the composed message, which is kept open until the end of the
        // round for this.
        MESSAGE *again = Message(SavedId(message));
        EXPECT_EQ(replaced, Number(again, PR_MESSAGE_SIZE)) << c.what;
        again->Release();
        stored->Release();
        message->Release();
    }
    // A size the client sets stands until the body changes.
    MESSAGE *message = Composed();
    ASSERT_EQ(S_OK, Set(message, Long(PR_MESSAGE_SIZE, 4242)));
    EXPECT_EQ(4242, Number(message, PR_MESSAGE_SIZE));
    ASSERT_EQ(S_OK, Set(message, String(PR_BODY_A, "Short")));
    // Five characters come nowhere near 4242, so a smaller number shows that the size was worked
    // out anew from the body.
    EXPECT_GT(4242, Number(message, PR_MESSAGE_SIZE));
    message->Release();
}

TEST_F(Messages, ANewMessageJoinsItsFolderAtItsFirstSave)
{
    MESSAGE *message = Composed();
    ASSERT_EQ(S_OK, Set(message, String(PR_SUBJECT_A, "Draft")));
    EXPECT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    // Both saves are reported to the store. The count is asserted first because the entries are
    // then read by index.
    ASSERT_EQ(2u, host_.saved.size());
    EXPECT_TRUE(host_.saved[0].first);
    EXPECT_FALSE(host_.saved[1].first);
    EXPECT_EQ(host_.saved[0].note, host_.saved[1].note) << "one note, written twice";
    // A composed message starts with id 0; its first save puts the new note's id into its entry
    // id.
    EXPECT_EQ(host_.saved[0].note, SavedId(message)) << "the identifier names the note";
    // Opened while the composing message is still open, so the subject comes from the saved note.
    MESSAGE *stored = Message(SavedId(message));
    EXPECT_EQ("Draft", Text(stored, PR_SUBJECT_A));
    stored->Release();
    message->Release();
}

TEST_F(Messages, ADraftWrittenAtItsCloseJoinsItsFolder)
{
    MESSAGE *message = Composed();
    ASSERT_EQ(S_OK, Set(message, String(PR_SUBJECT_A, "Kept")));
    SPropValue keep = {};
    // Built by hand because Long() fills Value.l, while a boolean is read from Value.b.
    keep.ulPropTag = PR_DELETE_AFTER_SUBMIT;
    keep.Value.b = TRUE;
    ASSERT_EQ(S_OK, Set(message, keep));
    message->Release();
    ASSERT_EQ(1u, host_.saved.size()) << "never saved: its close writes it";
    EXPECT_TRUE(host_.saved[0].first);
    // The message is gone, so its note id comes from what the host recorded.
    MESSAGE *stored = Message(host_.saved[0].note);
    EXPECT_EQ("Kept", Text(stored, PR_SUBJECT_A));
    stored->Release();
}

TEST_F(Messages, TheReadFlagGoesBothWaysThroughTheNote)
{
    MESSAGE *message = Message(3);
    EXPECT_EQ(S_OK, message->SetReadFlag(0));
    // Marking a read note as read again reports no change to the store, so its unread count can't
    // drift.
    EXPECT_EQ(0, host_.unreadDelta) << "already read";
    EXPECT_EQ(S_OK, message->SetReadFlag(CLEAR_READ_FLAG));
    EXPECT_EQ(0, Number(message, PR_MESSAGE_FLAGS) & MSGFLAG_READ);
    // One more unread message for the folder. The change goes to the note without a SaveChanges,
    // as the next opening shows.
    EXPECT_EQ(1, host_.unreadDelta);
    message->Release();
    MESSAGE *again = Message(3);
    EXPECT_EQ(0, Number(again, PR_MESSAGE_FLAGS) & MSGFLAG_READ) << "the unread mark is back";
    EXPECT_EQ(S_OK, again->SetReadFlag(0));
    // The sum is back at 0: +1 when the mark was cleared, -1 when it was set again.
    EXPECT_EQ(0, host_.unreadDelta);
    again->Release();
    MESSAGE *third = Message(3);
    EXPECT_EQ(MSGFLAG_READ, Number(third, PR_MESSAGE_FLAGS) & MSGFLAG_READ);
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, third->SetReadFlag(2));
    third->Release();
}

TEST_F(Messages, TheSubmitLockIsKeptInTheNote)
{
    MESSAGE *message = Message(2);
    ASSERT_EQ(S_OK, message->SetMessageFlags(2, PR_SUBMIT_FLAGS, SUBMITFLAG_LOCKED));
    ASSERT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    MESSAGE *other = Message(2);
    EXPECT_EQ(SUBMITFLAG_LOCKED, Number(other, PR_SUBMIT_FLAGS));
    // SUBMITFLAG_LOCKED and MSGFLAG_READ have the same value, 1, in two different properties. Note
    // 2 is unread, so a lock kept in the wrong place would show here.
    EXPECT_EQ(0, Number(other, PR_MESSAGE_FLAGS) & MSGFLAG_READ) << "the read bit is not the lock";
    other->Release();
    message->Release();
}

TEST_F(Messages, AHostTheMessageOwnsGoesWithItsLastReference)
{
    bool gone = false;
    // Both ways to the end are tried: released while valid, and invalidated first and released
    // afterwards.
    for (bool invalidated : {false, true}) {
        gone = false;
        // On the heap, since the message will delete it; host_ is part of the fixture and must not
        // be handed over this way.
        TestHost *host = new TestHost;
        host->gone = &gone;
        MessageContext c = Context();
        c.host = host;
        c.ownsHost = TRUE;
        EID eid = MessageId(2);
        MESSAGE *message = nullptr;
        ASSERT_EQ(S_OK, NewMSG(c, &eid, nullptr, 0, &message));
        // With two references, the first Release must leave the host alone, and the second must
        // delete it.
        message->AddRef();
        if (invalidated)
            message->InvalidateMSG();  // the store closes first
        EXPECT_EQ(1u, message->Release());
        EXPECT_FALSE(gone);
        EXPECT_EQ(0u, message->Release());
        // Set by the host's destructor. The flag lives in the test, so it can be read after the
        // host is gone.
        EXPECT_TRUE(gone);
    }
}

TEST_F(Messages, HoldersOfAnInvalidatedMessageGetInvalidObject)
{
    MESSAGE *message = Message(2);
    message->AddRef();  // a second client
    message->InvalidateMSG();
    ASSERT_EQ(1u, support_.invalidated.size());
    // Two references are reported, the test's first one and the AddRef. The ul suffixes give the
    // pair the type of the recorded ULONGs.
    EXPECT_EQ(std::make_pair(2ul, 23ul), support_.invalidated[0]);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // The support object declined to take over the invalid object, so the message itself must stay
    // in memory and refuse the calls.
    EXPECT_EQ(MAPI_E_INVALID_OBJECT, message->GetProps(nullptr, 0, &count, &values));
    EXPECT_EQ(MAPI_E_INVALID_OBJECT, message->SaveChanges(0));
    // It left the store's list when it was invalidated, not at its last Release.
    EXPECT_TRUE(host_.open.empty());
    // The count goes on as before, so each holder can still release its reference.
    EXPECT_EQ(1u, message->Release());
    EXPECT_EQ(0u, message->Release());
}

}  // namespace
