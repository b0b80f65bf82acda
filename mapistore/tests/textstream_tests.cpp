// The text stream: a body read whole or in pieces as text or as RTF in its
// container, written at positions into a new message, attachment data
// written in pieces and attached once.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common_mailfile_fixture.h"
#include "common/messages.h"
#include "msp/textstream.h"

namespace {

const char kMail[] =
    "database mail.qsf\n"
    "view ($VIM256)\n"                                                                     // 1
    "document\n Form: Memo\n Subject: Plans\n Body~: First line\\nSecond line\\nThird\nend\n"  // 2
    "document\n Form: Memo\n Subject: Nothing\nend\n";                                     // 3

class Streams : public MailFileTest {
protected:
    void SetUp() override
    {
        dll_ = LoadLibraryA("mapistore.dll");
        module_ = (HINSTANCE)dll_;
        Open(kMail);
    }
    void TearDown() override
    {
        for (MemHandle message : messages_)
            CloseMessage(message);
        MailFileTest::TearDown();
        if (dll_)
            FreeLibrary(dll_);
    }
    HMODULE dll_ = nullptr;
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
    MemHandle Opened(NoteId id)
    {
        MemHandle message = 0;
        EXPECT_EQ(QMC_OK, OpenMessage(container_, id, 0, 0, &message));
        messages_.push_back(message);
        return message;
    }
    static std::string ReadAll(IStream *stream, ULONG piece)
    {
        std::string out;
        std::vector<char> buffer(piece);
        for (ULONG read = 0; stream->Read(buffer.data(), piece, &read) == S_OK && read;)
            out.append(buffer.data(), read);
        return out;
    }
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
    EXPECT_EQ(whole, ReadAll(stream, 4)) << "the read past the end started the stream again";
    EXPECT_EQ(whole.size(), Size(stream)) << "the size is that of the text read";
    stream->Release();
    TEXTSTREAM *empty = Stream(Opened(3), TEXTSTREAM_TEXT);
    EXPECT_EQ(0u, Size(empty));
    EXPECT_EQ("", ReadAll(empty, 16));
    empty->Release();
}

TEST_F(Streams, RtfComesInMapisContainer)
{
    TEXTSTREAM *stream = Stream(Opened(2), TEXTSTREAM_RTF);
    std::string data = ReadAll(stream, 4096);
    ASSERT_GT(data.size(), 16u);
    uint32_t header[4];
    memcpy(header, data.data(), sizeof header);
    EXPECT_EQ(data.size() - 4, header[0]);
    EXPECT_EQ(data.size() - 16, header[1]);
    EXPECT_EQ(0x414C454Du, header[2]) << "the uncompressed form";
    EXPECT_EQ(0u, data.compare(16, 6, "{\\rtf1"));
    stream->Release();
}

TEST_F(Streams, ANewMessagesBodyIsOnlyForWriting)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    messages_.push_back(message);
    EXPECT_EQ(nullptr, Stream(message, TEXTSTREAM_TEXT, 0, TRUE, QMC_ITEM_BODY, nullptr, MAPI_E_NO_ACCESS));
}

TEST_F(Streams, WritesLandAtThePositionAndReachTheBodyAtCommit)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    TEXTSTREAM *stream = Stream(message, TEXTSTREAM_TEXT, MAPI_MODIFY, TRUE);
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write("Hello world", 11, &written));
    EXPECT_EQ(11u, written);
    LARGE_INTEGER six = {};
    six.QuadPart = 6;
    ASSERT_EQ(S_OK, stream->Seek(six, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->Write("there", 5, &written));
    EXPECT_EQ(11u, Size(stream));
    EXPECT_EQ(S_OK, stream->Commit(0));
    stream->Release();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ(1, mcb->bodyWritten);
    ASSERT_EQ(0, CompoundTextClose(mcb->body));
    mcb->body = 0;
    EXPECT_EQ("Hello there", BodyText(mcb->note));
    qmcUnlockMCB(mcb);
    EXPECT_EQ(QMC_OK, CloseMessage(message));
}

TEST_F(Streams, RtfWrittenInItsContainerIsImported)
{
    MemHandle message = 0;
    ASSERT_EQ(QMC_OK, CreateMessage(session_, "VIM_MAIL", &message));
    messages_.push_back(message);
    std::string rtf = "{\\rtf1\\ansi Imported\\par}";
    std::vector<char> wrapped = WrapUncompressedRTF(std::vector<char>(rtf.begin(), rtf.end()));
    TEXTSTREAM *stream = Stream(message, TEXTSTREAM_RTF, MAPI_CREATE, TRUE);
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write(wrapped.data(), (ULONG)wrapped.size(), &written));
    EXPECT_EQ(S_OK, stream->Commit(0));
    stream->Release();
    MCB *mcb = nullptr;
    ASSERT_EQ(QMC_OK, qmcLockMCB(message, &mcb));
    EXPECT_EQ(1, mcb->bodyWritten);
    qmcUnlockMCB(mcb);

    uint32_t compressed[4] = {12, 0, 0x75465A4C, 0};
    TEXTSTREAM *lz = Stream(message, TEXTSTREAM_RTF, MAPI_CREATE, TRUE);
    ASSERT_EQ(S_OK, lz->Write(compressed, sizeof compressed, &written));
    EXPECT_EQ(MAPI_E_NO_SUPPORT, lz->Commit(0)) << "never accepted and dropped";
    lz->Release();
}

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
    for (CoreStatus more = QSFItemInfo(mcb->note, "$FILE", 5, &item, &type, &value, &length); !more;
         more = QSFItemInfoNext(mcb->note, item, "$FILE", 5, &item, &type, &value, &length))
        files++;
    EXPECT_EQ(1, files);
    const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
    FILEOBJECT record;
    memcpy(&record, bytes + 2, sizeof record);
    OSUnlockBlock(value);
    EXPECT_EQ(13u, record.fileSize);
    qmcUnlockMCB(mcb);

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
    EXPECT_EQ(MAPI_E_NO_ACCESS, stream->Write("x", 1, &written)) << "a saved body changes only through a copy";
    EXPECT_EQ(0u, stream->Release());
}

}  // namespace
