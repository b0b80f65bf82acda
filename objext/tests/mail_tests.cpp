// Documents mailed through the engine: found in the recipient's mail
// database, refused without recipients, the form's design sent along.
#include "objext_fixture.h"

#include "corelib.h"

#include <cstdio>
#include <cstring>

namespace objext_test {
namespace {

// Drives documents through mailing, replying, signing and encrypting, and checks the outcome
// through the script objects and in the database files themselves. SetUp builds an address book
// whose one person, Ann Lee, has ann.qsf as her mail file, so a message sent to her lands where
// Received can read it. Documents under test are made in work.qsf through db_. The Sealed fixture
// adds helpers that write an encrypted document, read it back as the current user and search the
// raw file. Tests change the current user by setting UserName, so that setting has to precede the
// call it should affect.
class Mail : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        ASSERT_EQ(QSFDbCreate("names.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbCreate("ann.qsf", 0xFF01, FALSE), 0);
        ASSERT_EQ(QSFDbCreate("work.qsf", 0xFF01, FALSE), 0);
        // Raw handles are used here and closed again before the script objects are made. The text
        // lengths passed below leave out the terminating null: "CN=Ann Lee/O=Acme" is 17
        // characters and "ann.qsf" is 7, so a changed name needs a changed count.
        DatabaseHandle names = 0;
        ASSERT_EQ(QSFDbOpen("names.qsf", &names), 0);
        NoteHandle person = 0;
        ASSERT_EQ(QSFNoteCreate(names, &person), 0);
        QSFItemSetText(person, "FullName", "CN=Ann Lee/O=Acme", 17);
        QSFItemSetText(person, "MailFile", "ann.qsf", 7);
        ASSERT_EQ(QSFNoteUpdate(person, 0), 0);
        QSFNoteClose(person);
        QSFDbClose(names);
        session_ = New("OmbraSession");
        db_ = New("OmbraDatabase", {Str(""), Str("work.qsf")});
    }
    // The ids of a database's documents, into a {database, ids} pair.
    static CoreStatus CORE_API Collect(void* param, NoteId id, uint16_t)
    {
        // The scan passes its context as a bare pointer, so the caller has to hand over exactly
        // this pair type. Only the id list is filled; the database handle in the pair is not read
        // here.
        auto* found = static_cast<std::pair<DatabaseHandle, std::vector<NoteId>>*>(param);
        found->second.push_back(id);
        return 0;
    }
    // Gives the texts of one item in Ann's mail file: one mailed document gives a one-element
    // list, and a refused message leaves the list empty.
    std::vector<std::string> Received(const char* item) { return ItemTexts("ann.qsf", item); }
    RVsValue session_, db_;
};

// The document is mailed without having been saved first. The recipient is given as "Ann Lee/Acme"
// while the address book holds "CN=Ann Lee/O=Acme", so the lookup has to match the short form of a
// name with the full one.
TEST_F(Mail, ADocumentMailedIsFoundInTheRecipientsMailDatabase)
{
    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("Minutes")});
    RVsValue body = New("OmbraRichTextItem", {doc, Str("Body")});
    Call(body, "AppendText", {Str("See you on Monday.")});
    // The first argument says whether the form goes along (0 here, 1 in the form test below), the
    // second names the recipient.
    Call(doc, "Send", {RVEInteger(0), Str("Ann Lee/Acme")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Received("Subject"), (std::vector<std::string>{"Minutes"}));
    EXPECT_EQ(Received("Body"), (std::vector<std::string>{"See you on Monday."})) << "pending rich text goes along";
    EXPECT_EQ(Received("$AssistMail"), (std::vector<std::string>{"1"}));
    EXPECT_NE(Get(doc, "SentByAgent").v.i, 0);
}

// Covers two refusals in turn: no recipient at all, then a name that no address book entry
// matches. The mail file is checked once at the end, so it vouches for both attempts.
TEST_F(Mail, NothingIsMailedWithoutKnownRecipients)
{
    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Subject"), Str("nobody")});
    Call(doc, "Send", {RVEInteger(0)});
    EXPECT_EQ(LastError().number, 4168);
    EXPECT_EQ(LastError().text, "No recipient list for Send operation");
    Call(doc, "Send", {RVEInteger(0), Str("Somebody Else")});
    EXPECT_EQ(LastError().text, "The recipient is not in the address book");
    EXPECT_TRUE(Received("Subject").empty());
}

TEST_F(Mail, TheFormTravelsAndComesBackAndIsSavedWithTheMessage)
{
    DatabaseHandle work = 0;
    ASSERT_EQ(QSFDbOpen("work.qsf", &work), 0);
    NoteHandle form = 0;
    ASSERT_EQ(QSFNoteCreate(work, &form), 0);
    // The class is passed by address, which is why it needs a variable of its own.
    uint16_t formClass = NOTE_CLASS_FORM;
    QSFNoteSetInfo(form, NOTE_INFO_CLASS, &formClass);
    QSFItemSetText(form, "$TITLE", "Memo", 4);
    QSFItemSetText(form, "$Info", "memo design", 11);
    ASSERT_EQ(QSFNoteUpdate(form, 0), 0);
    QSFNoteClose(form);
    QSFDbClose(work);

    RVsValue doc = New("OmbraDocument", {db_});
    Call(doc, "ReplaceItemValue", {Str("Form"), Str("Memo")});
    // Send gets no recipient argument in this test, so the address has to come from this item,
    // here in its full form.
    Call(doc, "ReplaceItemValue", {Str("SendTo"), Str("CN=Ann Lee/O=Acme")});
    // Has to be set before Send, since the saving is part of sending.
    Set(doc, "SaveMessageOnSend", RVEBoolean(1));
    Call(doc, "Send", {RVEInteger(1)});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Received("$Info"), (std::vector<std::string>{"memo design"}));
    EXPECT_EQ(Received("Form"), (std::vector<std::string>{""})) << "the mail carries the design instead";
    // The Form item is missing from the mailed copy alone; the sender's document still has it
    // after Send.
    EXPECT_NE(Call(doc, "HasItem", {Str("Form")}).v.i, 0);
    // A NoteID of "0" stands for a document not yet saved. No Save is called in this test, so
    // another id shows that Send stored it.
    std::string id = Text(Get(doc, "NoteID"));
    ASSERT_NE(id, "0") << "saved";
    // The object starts out naming a different database and is then opened on work.qsf, so the
    // stored document is reached through a second database object and not through the one that
    // made it.
    RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("w2.qsf")});
    Call(other, "Open", {Str(""), Str("work.qsf")});
    RVsValue stored = Call(other, "GetDocumentByID", {Str(id.c_str())});
    EXPECT_NE(Call(stored, "HasItem", {Str("Form")}).v.i, 0) << "the stored message keeps its Form item";
}

// The memo has one sender, two SendTo names and one CopyTo name, all different, so the number of
// reply recipients tells which of them were taken over.
TEST_F(Mail, ReplyGoesToTheSenderFromTheMailDatabase)
{
    RVsValue memo = New("OmbraDocument", {db_});
    Call(memo, "ReplaceItemValue", {Str("Subject"), Str("Crates")});
    Call(memo, "ReplaceItemValue", {Str("From"), Str("CN=Bo Ek/O=Acme")});
    std::vector<RVsValue> copies = {Str("CN=Ann Lee/O=Acme"), Str("CN=Cy Dam/O=Acme")};
    RVsValue sendTo = RVEEmpty();
    // The count of 2 is passed separately and has to match the number of elements in the vector.
    ASSERT_EQ(RVEArrayValue(engine_, RVDECL_STRING, copies.data(), 2, &sendTo), 0);
    Call(memo, "ReplaceItemValue", {Str("SendTo"), sendTo});
    Call(memo, "ReplaceItemValue", {Str("CopyTo"), Str("CN=Di Fox/O=Acme")});

    // The reply is made in the mail database, not beside the memo, so without that setting there
    // is no object to return. The handle is null and the error tells why.
    RVsValue none = Call(memo, "CreateReplyMessage", {RVEInteger(0)});
    EXPECT_EQ(none.v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 1102) << "no mail database is set: " << LastError().text;

    // Names the mail database from here on; the same call that failed above is now expected to
    // work.
    SetEnvironment("Location.22", "ann.qsf");
    RVsValue reply = Call(memo, "CreateReplyMessage", {RVEInteger(0)});
    ASSERT_NE(reply.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Text(Get(Get(reply, "ParentDatabase"), "FileName")), "ann.qsf");
    RVsValue to = Call(reply, "GetItemValue", {Str("SendTo")});
    RVsValue first = RVEEmpty();
    ASSERT_TRUE(RVEArrayElement(engine_, &to, 0, &first));
    EXPECT_EQ(Text(first), "CN=Bo Ek/O=Acme");
    // These starting bounds describe an empty array, so if the bounds were not filled in, the size
    // would come out as -1 - 0 + 1 = 0 and the check would fail.
    int32_t lower = 0, upper = -1;
    RVEArrayBounds(engine_, &to, &lower, &upper);
    EXPECT_EQ(upper - lower + 1, 1) << "the sender only";

    RVsValue toAll = Call(Call(memo, "CreateReplyMessage", {RVEInteger(1)}), "GetItemValue", {Str("SendTo")});
    // With argument 1 the reply goes to Bo as sender, Ann and Cy from SendTo, and Di from CopyTo:
    // 1 + 2 + 1 = 4.
    RVEArrayBounds(engine_, &toAll, &lower, &upper);
    EXPECT_EQ(upper - lower + 1, 4) << "the sender, the recipients and the copies";

    EXPECT_NE(Call(reply, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << LastError().text;
    RVsValue body = Call(reply, "GetFirstItem", {Str("Body")});
    // "Crates" occurs in the memo's Subject and was not put into the reply by the test, so finding
    // it in the body means the memo was rendered there.
    EXPECT_NE(Text(Call(body, "GetFormattedText", {RVEInteger(0), RVEInteger(0)})).find("Crates"), std::string::npos)
        << "the answered document rendered into the body";

    // A document without a From item has nobody to reply to. The mail database is set by now, so
    // this refusal has its own error number, apart from the 1102 above.
    RVsValue anonymous = New("OmbraDocument", {db_});
    EXPECT_EQ(Call(anonymous, "CreateReplyMessage", {RVEInteger(0)}).v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4231);
}

// The signature is checked in three states: absent, valid and broken. The broken state is produced
// twice, once on a note read from the file and once on the script object, because the two reach
// the check by different calls.
TEST_F(Mail, SignatureHoldsUntilTheDocumentChanges)
{
    RVsValue memo = New("OmbraDocument", {db_});
    Call(memo, "ReplaceItemValue", {Str("Subject"), Str("Signed terms")});
    EXPECT_EQ(Get(memo, "IsSigned").v.i, 0);
    EXPECT_EQ(Text(Get(memo, "Signer")), "");
    Call(memo, "Sign");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_NE(Get(memo, "IsSigned").v.i, 0);
    EXPECT_EQ(Text(Get(memo, "Signer")), "Anna Berg/Sales");
    EXPECT_EQ(Text(Get(memo, "Verifier")), "Anna Berg/Sales");
    ASSERT_NE(Call(memo, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << LastError().text;

    // Read back from the file, the signature still holds; a change breaks it.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("work.qsf", &db), 0);
    NoteId id = 0;
    // The NoteID property is hexadecimal text, so it is read with a hex format; a text of "1A"
    // would give the id 26.
    std::sscanf(Text(Get(memo, "NoteID")).c_str(), "%lx", (unsigned long*)&id);
    NoteHandle note = 0;
    ASSERT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
    char signer[256];
    EXPECT_EQ(QSFNoteVerifySignature(note, signer, nullptr), 0);
    EXPECT_STREQ(signer, "Anna Berg/Sales");
    // This changes the open note in memory and is not followed by an update, so the stored
    // document and the memo object keep the signed text. The memo is changed separately below.
    QSFItemSetText(note, "Subject", "Changed terms", 13);
    EXPECT_EQ(QSFNoteVerifySignature(note, signer, nullptr), CORE_ERR_BAD_SIGNATURE);
    // A failed check also empties the signer buffer, which still held the name from the successful
    // check before it.
    EXPECT_STREQ(signer, "");
    QSFNoteClose(note);
    QSFDbClose(db);

    Call(memo, "ReplaceItemValue", {Str("Subject"), Str("Changed terms")});
    // IsSigned tells that a signature is there, Signer whether it still holds; code that wants to
    // know if the text is genuine has to ask for Signer.
    EXPECT_NE(Get(memo, "IsSigned").v.i, 0) << "the signature item stays";
    EXPECT_EQ(Text(Get(memo, "Signer")), "") << "but names no one once the document changed";
}

// The password the signal handler gives for an ID that has one.
const char* gPassword = nullptr;
void CORE_API GivePassword(KFMPROMPT* prompt)
{
    // The handler receives the prompt and no context of its own, so the password reaches it
    // through the global. With a null password it leaves the prompt's result as it was, which
    // stands for a user who gives no answer.
    if (gPassword)
        prompt->result = KFMSetPasswordFromPrompt(prompt, gPassword, (uint16_t)std::strlen(gPassword));
}

TEST_F(Mail, AnIdWithAPasswordSignsOnlyOnceItIsGiven)
{
    // sha-256 of "open sesame"
    SetEnvironment("IDPasswordDigest", "41e4e5ddbfe397cc4f872651bf7d7cbe5851eae122d7ac3bfb5652c804eac42c");
    // The former handler is kept so that it can be put back at the end; the handler is global and
    // would otherwise outlive this test.
    OSSIGNALPROC before = OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, GivePassword);
    RVsValue memo = New("OmbraDocument", {db_});
    Call(memo, "ReplaceItemValue", {Str("Subject"), Str("terms")});
    // Two failures are tried: no answer at all, and a password one letter short. The cast gives
    // both list elements the same type, without which the list would not compile.
    for (const char* wrong : {(const char*)nullptr, "open sesam"}) {
        gPassword = wrong;
        Call(memo, "Sign");
        EXPECT_EQ(LastError().text, "Wrong password") << "a failed signature is raised";
        // A refused signing must leave no signature item behind, or IsSigned would report one.
        EXPECT_EQ(Get(memo, "IsSigned").v.i, 0);
    }
    gPassword = "open sesame";
    Call(memo, "Sign");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Text(Get(memo, "Signer")), "Anna Berg/Sales");
    // This undoes the test's global changes. The checks above are EXPECT ones, which carry on
    // after a failure, so these lines are still reached; an ASSERT placed before them could return
    // early and leave the handler installed.
    SECKFMUserInfo(SECKFM_INFO_RELEASE, nullptr, nullptr);
    OSSetSignalHandler(OS_SIGNAL_GET_PASSWORD, before);
    gPassword = nullptr;
}

}  // namespace
}  // namespace objext_test

namespace objext_test {
namespace {

// Sealed documents and mail: readable with the reader's keys only.
class Sealed : public Mail {
protected:
    // The raw bytes of a database file.
    std::string FileBytes(const char* name)
    {
        // Reads in binary mode, so the bytes are those on disk. A file that cannot be opened gives
        // an empty string, in which a search for a non-empty text finds nothing.
        std::string path = dataDir_ + "\\" + name, bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            // A short read is appended with its real length, and a read of zero bytes ends the
            // loop, so files larger than the buffer and those with null bytes come through whole.
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        return bytes;
    }
    // A saved document whose "Secret" item is encrypted (`keys` names secret keys, or none).
    RVsValue SealedMemo(const char* keys)
    {
        // The order matters: the item is marked and the key names are set before Encrypt, which
        // works from both, and Save comes last so that the sealed form is what reaches the file.
        // Subject is left unmarked on purpose, for comparison.
        RVsValue memo = New("OmbraDocument", {db_});
        Call(memo, "ReplaceItemValue", {Str("Subject"), Str("Salaries")});
        RVsValue secret = Call(memo, "ReplaceItemValue", {Str("Secret"), Str("Anna earns plenty")});
        Set(secret, "IsEncrypted", RVEBoolean(1));
        // With null the property is left alone and the document is sealed for the current user
        // instead of with a named secret key.
        if (keys)
            Set(memo, "EncryptionKeys", Str(keys));
        Call(memo, "Encrypt");
        EXPECT_FALSE(LastError().raised) << LastError().text;
        EXPECT_EQ(Text(Get(secret, "Text")), "Anna earns plenty") << "an item object follows the sealed copy";
        EXPECT_NE(Call(memo, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << LastError().text;
        return memo;
    }
    // The "Secret" text of the stored document as the current user reads it
    // (after Items, which opens a sealed document); the raised text otherwise.
    std::string ReadSecret(const std::string& noteId)
    {
        // A new database object is used so that the document comes from the file and not from the
        // memo that is still open in memory.
        RVsValue reader = New("OmbraDatabase", {Str(""), Str("")});
        Call(reader, "Open", {Str(""), Str("work.qsf")});
        RVsValue stored = Call(reader, "GetDocumentByID", {Str(noteId.c_str())});
        // The value is dropped; the property is read for its effect of opening the sealed
        // document, and a missing key shows up as a raised error.
        Get(stored, "Items");
        if (LastError().raised)
            return "raised: " + LastError().text;
        RVsValue value = Call(stored, "GetItemValue", {Str("Secret")});
        RVsValue first = RVEEmpty();
        RVEArrayElement(engine_, &value, 0, &first);
        std::string text = Text(first);
        Call(reader, "Close");
        return text;
    }
};

// Follows one document through its life: sealed and saved, read by its owner, refused to another
// user, then opened, changed and saved again. The raw file is searched after each save, because
// reading through the objects could not tell a sealed item from a plain one.
TEST_F(Sealed, AnEncryptedItemIsStoredSealedAndOpensOnlyForItsReader)
{
    RVsValue memo = SealedMemo(nullptr);
    std::string id = Text(Get(memo, "NoteID"));
    std::string file = FileBytes("work.qsf");
    EXPECT_NE(file.find("Salaries"), std::string::npos) << "items not marked stay readable";
    EXPECT_EQ(file.find("Anna earns plenty"), std::string::npos) << "never stored in the clear";
    EXPECT_EQ(ReadSecret(id), "Anna earns plenty");

    // Changing the name changes whose keys are used; Bo has none that fit. The name is set back
    // afterwards, as the rest of the test acts as Anna.
    SetEnvironment("UserName", "Bo Ek/Sales");
    EXPECT_EQ(ReadSecret(id), "raised: None of your keys can open this document");
    SetEnvironment("UserName", "Anna Berg/Sales");

    // Saved again after it was opened, it stays sealed.
    RVsValue reader = New("OmbraDatabase", {Str(""), Str("")});
    Call(reader, "Open", {Str(""), Str("work.qsf")});
    RVsValue stored = Call(reader, "GetDocumentByID", {Str(id.c_str())});
    Get(stored, "Items");
    Call(stored, "ReplaceItemValue", {Str("Subject"), Str("Salaries 2027")});
    EXPECT_NE(Call(stored, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << LastError().text;
    // The string is a copy of the file as it was, so it has to be read again after the save.
    file = FileBytes("work.qsf");
    EXPECT_NE(file.find("Salaries 2027"), std::string::npos);
    EXPECT_EQ(file.find("Anna earns plenty"), std::string::npos);
    EXPECT_EQ(ReadSecret(id), "Anna earns plenty");
}

// Unlike the test above, the document is never opened through Items before its encrypted item is
// replaced. Saving then has to fetch the note's existing key, so a user without it must be
// refused, not allowed to store plain text.
TEST_F(Sealed, AnEncryptedItemChangedWithoutOpeningTheDocumentIsSealedWithItsKey)
{
    std::string id = Text(Get(SealedMemo(nullptr), "NoteID"));
    // Answers "saved" or the text of the error. That text is copied before the database is closed,
    // so it belongs to the attempt and not to the closing.
    auto rewrite = [&](const char* secret) {
        RVsValue reader = New("OmbraDatabase", {Str(""), Str("")});
        Call(reader, "Open", {Str(""), Str("work.qsf")});
        RVsValue stored = Call(reader, "GetDocumentByID", {Str(id.c_str())});
        Call(stored, "ReplaceItemValue", {Str("Secret"), Str(secret)});
        bool saved = Call(stored, "Save", {RVEInteger(1), RVEInteger(0)}).v.i != 0;
        std::string raised = LastError().text;
        Call(reader, "Close");
        return saved ? std::string("saved") : raised;
    };
    SetEnvironment("UserName", "Bo Ek/Sales");
    EXPECT_EQ(rewrite("Bo guesses low"), "None of your keys can open this document");
    // The refusal alone is not enough; the rejected text must not have reached the file either.
    EXPECT_EQ(FileBytes("work.qsf").find("Bo guesses low"), std::string::npos);
    SetEnvironment("UserName", "Anna Berg/Sales");
    EXPECT_EQ(rewrite("Anna earns more"), "saved");
    EXPECT_EQ(FileBytes("work.qsf").find("Anna earns more"), std::string::npos) << "sealed with the note's key";
    EXPECT_EQ(ReadSecret(id), "Anna earns more");
}

// Each failing step removes the cause of the one before. With just a Subject there is nothing to
// encrypt; once a Body is added, the unknown key name is what stops it.
TEST_F(Sealed, SecretKeysOfTheIdOpenWhatTheySealed)
{
    RVsValue plain = New("OmbraDocument", {db_});
    Call(plain, "ReplaceItemValue", {Str("Subject"), Str("no encryptable item")});
    Call(plain, "Encrypt");
    EXPECT_EQ(LastError().text, "The document has no encryptable items");
    Set(plain, "EncryptionKeys", Str("Nobody's key"));
    Call(plain, "ReplaceItemValue", {Str("Body"), Str("text")});
    Call(plain, "Encrypt");
    EXPECT_EQ(LastError().text, "Your ID has no encryption key of that name");

    ASSERT_EQ(SECKFMCreateSecretKey("Payroll"), 0);
    // Key names are compared without regard to case, so "payroll" collides with "Payroll".
    EXPECT_EQ(SECKFMCreateSecretKey("payroll"), CORE_ERR_SECRET_KEY_EXISTS);
    std::string id = Text(Get(SealedMemo("Payroll"), "NoteID"));
    EXPECT_EQ(FileBytes("work.qsf").find("Anna earns plenty"), std::string::npos);
    EXPECT_EQ(ReadSecret(id), "Anna earns plenty");
    SetEnvironment("UserName", "Bo Ek/Sales");
    EXPECT_EQ(ReadSecret(id), "raised: None of your keys can open this document") << "Bo's ID lacks the key";
}

// The message carries a body and an attached file, and both have to be sealed while Subject stays
// readable. It is first sent before Ann has a public key and then again after she has one.
TEST_F(Sealed, MailSignedAndSealedOpensForTheRecipientOnly)
{
    RVsValue memo = New("OmbraDocument", {db_});
    Call(memo, "ReplaceItemValue", {Str("Subject"), Str("Offer")});
    Call(memo, "ReplaceItemValue", {Str("Body"), Str("We offer 40 crates.")});
    std::string terms = dataDir_ + "\\terms.txt";
    FILE* file = std::fopen(terms.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("Payment within 30 days", file);
    std::fclose(file);
    RVsValue files = New("OmbraRichTextItem", {memo, Str("Files")});
    Call(files, "EmbedObject", {RVEInteger(1454), Str(""), Str(terms.c_str()), Str("")});
    Set(memo, "SignOnSend", RVEBoolean(1));
    Set(memo, "EncryptOnSend", RVEBoolean(1));
    Call(memo, "Send", {RVEInteger(0), Str("Ann Lee/Acme")});
    EXPECT_EQ(LastError().text, "The recipient has no public key in the address book");
    EXPECT_TRUE(Received("Subject").empty()) << "nothing mailed";

    // The key is published for the current user, so the test briefly becomes Ann and then turns
    // back into Anna to send.
    SetEnvironment("UserName", "CN=Ann Lee/O=Acme");
    ASSERT_EQ(SECKFMPublishPublicKey(), 0);
    SetEnvironment("UserName", "Anna Berg/Sales");
    Call(memo, "Send", {RVEInteger(0), Str("Ann Lee/Acme")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Received("Subject"), (std::vector<std::string>{"Offer"}));
    EXPECT_EQ(FileBytes("ann.qsf").find("40 crates"), std::string::npos) << "the body is sealed";
    EXPECT_EQ(FileBytes("ann.qsf").find("30 days"), std::string::npos) << "and so is the attached file";

    DatabaseHandle box = 0;
    ASSERT_EQ(QSFDbOpen("ann.qsf", &box), 0);
    std::pair<DatabaseHandle, std::vector<NoteId>> found{box, {}};
    QSFDbScanNotes(box, NOTE_CLASS_DOCUMENT, nullptr, Collect, &found);
    // The first attempt mailed nothing, so one document is expected. The size is asserted because
    // its first id is used right below.
    ASSERT_EQ(found.second.size(), 1u);
    NoteHandle note = 0;
    ASSERT_EQ(QSFNoteOpen(box, found.second[0], 0, &note), 0);
    EXPECT_EQ(QSFNoteDecrypt(note, 0, nullptr), CORE_ERR_NO_KEY) << "not even the sender opens it";
    QSFNoteClose(note);

    SetEnvironment("UserName", "CN=Ann Lee/O=Acme");
    // The note is opened afresh for Ann, after the handle of the failed attempt was closed.
    ASSERT_EQ(QSFNoteOpen(box, found.second[0], 0, &note), 0);
    ASSERT_EQ(QSFNoteDecrypt(note, 0, nullptr), 0);
    char body[64] = "";
    QSFItemGetText(note, "Body", body, sizeof body);
    EXPECT_STREQ(body, "We offer 40 crates.");
    char signer[256] = "";
    // The signature is verified on the decrypted note and names Anna as sender, although Ann is
    // the current user at this point.
    EXPECT_EQ(QSFNoteVerifySignature(note, signer, nullptr), 0);
    EXPECT_STREQ(signer, "Anna Berg/Sales");
    QSFNoteClose(note);
    QSFDbClose(box);
}

}  // namespace
}  // namespace objext_test
