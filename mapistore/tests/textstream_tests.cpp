// The text stream: a body read whole or in pieces as text or as RTF in its
// container, written at positions into a new message, attachment data
// written in pieces and attached once.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common_mailfile_fixture.h"
#include "common/compressedrtf.h"
#include "common/messages.h"
#include "msp/textstream.h"

namespace {

// The trailing numbers are the note ids the tests pass to Opened: the view takes 1, so the memo
// with a body is 2 and the one without a Body item is 3. The doubled backslashes put a literal \n
// into the mail script, and the text stream gives each such break back as CR LF.
const char kMail[] =
    "database mail.qsf\n"
    "view ($VIM256)\n"                                                                     // 1
    "document\n Form: Memo\n Subject: Plans\n Body~: First line\\nSecond line\\nThird\nend\n"  // 2
    "document\n Form: Memo\n Subject: Nothing\nend\n";                                     // 3

// Fixture that puts a TEXTSTREAM over either an opened note or a newly created message. Stream
// makes the object under test, Opened supplies saved messages, and ReadAll and Size drive it
// through plain IStream calls. Streams are released by the tests themselves; message handles kept
// in messages_ are closed in TearDown.
class Streams : public MailFileTest {
protected:
    void SetUp() override
    {
        dll_ = LoadLibraryA("mapistore.dll");
        module_ = (HINSTANCE)dll_;
        Open(kMail);
    }
    // The order matters: messages hang on the base fixture's session and container, so they are
    // closed before the base tears down, and the library is let go last. dll_ is still null if the
    // load failed, hence the check.
    void TearDown() override
    {
        for (MemHandle message : messages_)
            CloseMessage(message);
        MailFileTest::TearDown();
        if (dll_)
            FreeLibrary(dll_);
    }
    HMODULE dll_ = nullptr;
    // Creates a stream and checks the result code against `expected`. The check does not end the
    // test, so a refused creation comes back as the null that `stream` started with; otherwise the
    // caller owns one reference and has to Release it. With the default flags of 0 the stream is
    // for reading.
    TEXTSTREAM *Stream(MemHandle message, ULONG mode, ULONG flags = 0, BOOL isNew = FALSE,
                       uint32_t kind = QMC_ITEM_BODY, const qmcItemDesc *attachment = nullptr, SCODE expected = S_OK)
    {
        TEXTSTREAM::Source source;
        source.session = session_;
        source.container = container_;
        source.message = message;
        source.newMessage = isNew;
        source.itemKind = kind;
        if (attachment)
            source.attachment = *attachment;
        TEXTSTREAM *stream = nullptr;
        MapiMemRoutines mem = {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
        EXPECT_EQ(expected, TEXTSTREAM::Create(this, nullptr, mode, flags, source, mem, GetModuleHandleA(nullptr), &stream));
        return stream;
    }
    // The handle is recorded for TearDown, so a test that closes it itself must also take it out
    // of messages_, or it would be closed twice.
    MemHandle Opened(NoteId id)
    {
        MemHandle message = 0;
        EXPECT_EQ(QMC_OK, OpenMessage(container_, id, 0, 0, &message));
        messages_.push_back(message);
        return message;
    }
    // Reads until a call fails or delivers zero bytes, so the closing read past the end is part of
    // every run. With pieces of 4, the 30 bytes of note 2 arrive as seven full reads and one of 2,
    // then the empty read ends the loop.
    static std::string ReadAll(IStream *stream, ULONG piece)
    {
        std::string out;
        std::vector<char> buffer(piece);
        for (ULONG read = 0; stream->Read(buffer.data(), piece, &read) == S_OK && read;)
            out.append(buffer.data(), read);
        return out;
    }
    // Measures by seeking to the end, since Stat is not supported by this stream. It leaves the
    // position at 0, so whatever was read or written before, the next call starts from the
    // beginning.
    static ULONG Size(IStream *stream)
    {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER end = {};
        EXPECT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_END, &end));
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        return (ULONG)end.QuadPart;
    }
    std::vector<MemHandle> messages_;
};

TEST_F(Streams, ABodyReadsTheSameInPiecesAndAgainAfterItsEnd)
{
    TEXTSTREAM *stream = Stream(Opened(2), TEXTSTREAM_TEXT);
    ASSERT_NE(nullptr, stream);
    std::string whole = ReadAll(stream, 1 << 16);
    EXPECT_EQ("First line\r\nSecond line\r\nThird", whole);
    // No Seek stands between the two runs: the second can match only because the empty read that
    // ended the first one put the position back to the start.
    EXPECT_EQ(whole, ReadAll(stream, 4)) << "the read past the end started the stream again";
    EXPECT_EQ(whole.size(), Size(stream)) << "the size is that of the text read";
    stream->Release();
    // A note without a Body item still opens as a valid stream of size 0, instead of failing at
    // creation.
    TEXTSTREAM *empty = Stream(Opened(3), TEXTSTREAM_TEXT);
    EXPECT_EQ(0u, Size(empty));
    EXPECT_EQ("", ReadAll(empty, 16));
    empty->Release();
}

TEST_F(Streams, RtfComesInMapisCompressedContainer)
{
    TEXTSTREAM *stream = Stream(Opened(2), TEXTSTREAM_RTF);
    std::string data = ReadAll(stream, 4096);
    // Four header words take 16 bytes, so this guards the copy below and also demands some content
    // after them.
    ASSERT_GT(data.size(), 16u);
    uint32_t header[4];
    memcpy(header, data.data(), sizeof header);
    // The first word counts what follows itself, which is why it is 4 less than the whole; the
    // second, checked further down, is the size of the RTF once unpacked.
    EXPECT_EQ(data.size() - 4, header[0]);
    EXPECT_EQ((uint32_t)QMC_RTF_COMPRESSED, header[2]);
    std::vector<char> rtf;
    ASSERT_TRUE(qmcDecompressRTF(data.data(), data.size(), &rtf));
    EXPECT_EQ(header[1], rtf.size());
    std::string text(rtf.begin(), rtf.end());
    EXPECT_EQ(0u, text.compare(0, 6, "{\\rtf1"));
    EXPECT_NE(std::string::npos, text.find("Second line"));
    stream->Release();
}

TEST_F(Streams, ANewMessagesBodyIsOnlyForWriting)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    messages_.push_back(message);
    // No MAPI_MODIFY or MAPI_CREATE is given, so creation itself is refused and no stream is
    // handed out.
    EXPECT_EQ(nullptr, Stream(message, TEXTSTREAM_TEXT, 0, TRUE, QMC_ITEM_BODY, nullptr, MAPI_E_NO_ACCESS));
}

TEST_F(Streams, WritesLandAtThePositionAndReachTheBodyAtCommit)
{
    MemHandle message = 0;
    // This handle is left out of messages_ because the test closes it itself at the end.
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    TEXTSTREAM *stream = Stream(message, TEXTSTREAM_TEXT, MAPI_MODIFY, TRUE);
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write("Hello world", 11, &written));
    EXPECT_EQ(11u, written);
    LARGE_INTEGER six = {};
    // Position 6 is the "w" of "world"; the five letters of "there" cover it exactly, so the size
    // stays at 11 and does not grow to 16.
    six.QuadPart = 6;
    ASSERT_EQ(S_OK, stream->Seek(six, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->Write("there", 5, &written));
    EXPECT_EQ(11u, Size(stream));
    EXPECT_EQ(S_OK, stream->Commit(0));
    stream->Release();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ(1, mcb->bodyWritten);
    // The body of a new message is an open compound text, and the note is read for it only after
    // the close. The handle is then zeroed so that CloseMessage does not meet one that is already
    // closed.
    ASSERT_EQ(0, CompoundTextClose(mcb->body));
    mcb->body = 0;
    EXPECT_EQ("Hello there", BodyText(mcb->note));
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

// A new message's body stream committed more than once holds its text once:
// each commit adds what the stream holds beyond what it gave before, and a
// stream that rewrote what it gave replaces the body.
TEST_F(Streams, ANewBodyCommittedAgainHoldsItsTextOnce)
{
    // In the first case position 5 is the end of "Hello", so the second commit has only " world"
    // to add. In the second, "J" falls on text already given at the first commit, so adding is not
    // enough and the body has to be replaced.
    struct Case {
        const char *first, *second;  // written before the first and the second commit
        ULONG seekTo;                // where the second write lands
        const char *body;
    } cases[] = {{"Hello", " world", 5, "Hello world"}, {"Hello world", "J", 0, "Jello world"}};
    for (const Case &c : cases) {
        MemHandle message = 0;
        ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
        TEXTSTREAM *stream = Stream(message, TEXTSTREAM_TEXT, MAPI_MODIFY, TRUE);
        ULONG written = 0;
        ASSERT_EQ(S_OK, stream->Write(c.first, (ULONG)strlen(c.first), &written));
        ASSERT_EQ(S_OK, stream->Commit(0));
        LARGE_INTEGER at = {};
        at.QuadPart = c.seekTo;
        ASSERT_EQ(S_OK, stream->Seek(at, STREAM_SEEK_SET, nullptr));
        ASSERT_EQ(S_OK, stream->Write(c.second, (ULONG)strlen(c.second), &written));
        ASSERT_EQ(S_OK, stream->Commit(0));
        stream->Release();
        MCB *mcb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
        ASSERT_EQ(0, CompoundTextClose(mcb->body));
        mcb->body = 0;
        EXPECT_EQ(c.body, BodyText(mcb->note));
        qmcUnlockMCB(mcb);
        EXPECT_EQ(QMC_OK, CloseMessage(message));
    }
}

std::vector<char> Compressed(const std::string &rtf)
{
    return qmcCompressRTF(rtf.data(), rtf.size());
}

// Builds the uncompressed form of the container by hand: size after the first word, raw size,
// kind, and a CRC of 0. The 12 is the other three header words; for the 25 bytes of RTF used below
// the header says 37 and 25, and the whole is 41 bytes long.
std::vector<char> Stored(const std::string &rtf)
{
    uint32_t header[4] = {(uint32_t)rtf.size() + 12, (uint32_t)rtf.size(), QMC_RTF_UNCOMPRESSED, 0};
    std::vector<char> out(sizeof header + rtf.size());
    memcpy(out.data(), header, sizeof header);
    memcpy(out.data() + sizeof header, rtf.data(), rtf.size());
    return out;
}

TEST_F(Streams, RtfWrittenInEitherContainerIsImportedAndADamagedOneRefused)
{
    const std::string rtf = "{\\rtf1\\ansi Imported\\par}";
    std::vector<char> damaged = Compressed(rtf);
    // Byte 12 is the first of the fourth header word, the CRC. Flipping one bit makes it differ
    // from the right value whatever that is, while sizes and data stay intact.
    damaged[12] ^= 1;
    struct Case {
        const char *what;
        std::vector<char> data;
        SCODE commit;
    } cases[] = {
        {"compressed", Compressed(rtf), S_OK},
        {"stored", Stored(rtf), S_OK},
        {"compressed with a wrong CRC", damaged, MAPI_E_CORRUPT_DATA},
    };
    for (const Case &c : cases) {
        MemHandle message = 0;
        ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
        TEXTSTREAM *stream = Stream(message, TEXTSTREAM_RTF, MAPI_CREATE, TRUE);
        ULONG written = 0;
        // Even the damaged data is accepted here, because Write just gathers bytes; the container
        // is judged at Commit, when it is complete.
        ASSERT_EQ(S_OK, stream->Write(c.data.data(), (ULONG)c.data.size(), &written)) << c.what;
        EXPECT_EQ(c.commit, stream->Commit(0)) << c.what;
        stream->Release();
        MCB *mcb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
        // A refused import must leave the message as if no body had been written, so in that case
        // there is no compound text to close either.
        EXPECT_EQ(c.commit == S_OK ? 1 : 0, mcb->bodyWritten) << c.what;
        if (c.commit == S_OK) {
            ASSERT_EQ(0, CompoundTextClose(mcb->body));
            mcb->body = 0;
            EXPECT_EQ("Imported", BodyText(mcb->note)) << c.what;
        }
        qmcUnlockMCB(mcb);
        EXPECT_EQ(QMC_OK, CloseMessage(message));
    }
}

// MAPI_CREATE drops the old text, while MAPI_MODIFY alone starts from it: "Fresh" covers the five
// letters of "First" and the rest stays. The commits change the open message and not the stored
// note, which is why the second case still finds the original text after the first wrote "New".
TEST_F(Streams, ASavedBodyIsRewrittenFreshOrChangedInPlace)
{
    struct Case {
        const char *what;
        ULONG flags;
        ULONG mode;
        std::vector<char> data;
        const char *body;
    } cases[] = {
        {"created afresh", MAPI_CREATE | MAPI_MODIFY, TEXTSTREAM_TEXT, {'N', 'e', 'w'}, "New"},
        {"changed in place", MAPI_MODIFY, TEXTSTREAM_TEXT, {'F', 'r', 'e', 's', 'h'},
         "Fresh line\r\nSecond line\r\nThird"},
        {"as compressed RTF", MAPI_CREATE | MAPI_MODIFY, TEXTSTREAM_RTF,
         Compressed("{\\rtf1\\ansi From RTF\\par}"), "From RTF"},
    };
    for (const Case &c : cases) {
        MemHandle message = Opened(2);
        TEXTSTREAM *stream = Stream(message, c.mode, c.flags);
        ULONG written = 0;
        ASSERT_EQ(S_OK, stream->Write(c.data.data(), (ULONG)c.data.size(), &written)) << c.what;
        EXPECT_EQ(S_OK, stream->Commit(0)) << c.what;
        stream->Release();
        // A second stream on the same message handle must see the committed body, without the
        // message being saved or opened again.
        TEXTSTREAM *reader = Stream(message, TEXTSTREAM_TEXT);
        EXPECT_EQ(c.body, ReadAll(reader, 4096)) << c.what << ": the open message shows the new body";
        reader->Release();
        MACB *macb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockMACB(message, &macb));
        EXPECT_EQ(c.body, BodyText(macb->note)) << c.what;
        qmcUnlockMACB(macb);
        CloseMessage(message);
        // The handle was just closed, and Opened had put it last in the list, so it is removed
        // before TearDown reaches it.
        messages_.pop_back();
    }
}

// Pieces are collected and become a single $FILE item at Commit. A second Commit with nothing
// written in between succeeds but must not attach the file again.
TEST_F(Streams, AttachmentDataInPiecesIsAttachedOnce)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    messages_.push_back(message);
    qmcItemDesc desc = {};
    desc.kind = QMC_ITEM_ATTACHMENT;
    strcpy(desc.name, "notes.txt");
    TEXTSTREAM *stream = Stream(message, TEXTSTREAM_TEXT, MAPI_CREATE, TRUE, QMC_ITEM_ATTACHMENT, &desc);
    ULONG written = 0;
    for (const char *piece : {"one ", "two ", "three"})
        ASSERT_EQ(S_OK, stream->Write(piece, (ULONG)strlen(piece), &written));
    EXPECT_EQ(S_OK, stream->Commit(0));
    EXPECT_EQ(S_OK, stream->Commit(0)) << "nothing new to attach";
    stream->Release();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    int files = 0;
    BLOCKID item, value;
    uint16_t type;
    uint32_t length;
    // Walks the items named $FILE, 5 being the length of that name, until a call returns a nonzero
    // status.
    for (CoreStatus more = QSFItemInfo(mcb->note, "$FILE", 5, &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(mcb->note, item, "$FILE", 5, &item, &type, &value, &length))
        files++;
    EXPECT_EQ(1, files);
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    FILEOBJECT record;
    // The record begins two bytes into the value. It is copied to a local so that its alignment
    // does not matter and it can be used after the block is unlocked.
    memcpy(&record, bytes + 2, sizeof record);
    OSUnlockBlock(value);
    // 4 + 4 + 5 bytes from the three pieces, with the spaces counted.
    EXPECT_EQ(13u, record.fileSize);
    qmcUnlockMCB(mcb);

    // An attachment without a file name takes data like any other and is refused when Commit tries
    // to attach it.
    qmcItemDesc nameless = {};
    nameless.kind = QMC_ITEM_ATTACHMENT;
    TEXTSTREAM *bad = Stream(message, TEXTSTREAM_TEXT, MAPI_CREATE, TRUE, QMC_ITEM_ATTACHMENT, &nameless);
    ASSERT_EQ(S_OK, bad->Write("x", 1, &written));
    EXPECT_EQ(MAPI_E_CORRUPT_DATA, bad->Commit(0));
    bad->Release();
}

TEST_F(Streams, TheInterfaceAndWhatItDoesNotDo)
{
    TEXTSTREAM *stream = Stream(Opened(2), TEXTSTREAM_TEXT);
    IStream *again = nullptr;
    EXPECT_EQ(S_OK, stream->QueryInterface(IID_IStream, (void **)&again));
    again->Release();
    STATSTG stat;
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, stream->Stat(&stat, 0));
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, stream->Revert());
    IStream *clone = nullptr;
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED, stream->Clone(&clone));
    ULONG written = 0;
    EXPECT_EQ(MAPI_E_NO_ACCESS, stream->Write("x", 1, &written)) << "opened for reading only";
    // QueryInterface had added a reference that was released above, so this is the last one and
    // the count must drop to 0.
    EXPECT_EQ(0u, stream->Release());
}

}  // namespace
