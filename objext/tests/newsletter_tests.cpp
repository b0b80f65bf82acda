// OmbraNewsletter through the engine: the summary of a formula search and of
// a full-text search, titles, the mail database as the default target, and
// a rendering of one document.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

#include <cstring>

namespace objext_test {
namespace {

// Searches a small database of three notes and checks the summaries and renderings that a
// newsletter makes from the results. The fixture keeps garden.qsf as the source and digest.qsf as
// the target. Body reads a result as flattened text for the wording, while Links saves it and
// walks the stored rich text records for the doclinks. Those links are compared with
// CollectionUnids, so both the choice of documents and their order are checked.
const char kGarden[] = R"(
title Garden
document
  Form = "Note"
  Subject = "Apple trees"
  Body = "apple apple apple"
document
  Form = "Note"
  Subject = "Pears and apples"
  Body = "pear apple"
document
  Form = "Note"
  Subject = "Plums"
  Body = "plum"
view Notes
  select Form = "Note"
  column Subject | Subject | sorted
)";

class Newsletter : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("garden.qsf", kGarden, &error)) << error;
        ASSERT_EQ(QSFDbCreate("digest.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("garden.qsf")});
        digest_ = New("OmbraDatabase", {Str(""), Str("digest.qsf")});
    }
    // The body's text with each run of line breaks and blanks as one blank
    // (the renderer wraps indented paragraphs where it likes).
    std::string Body(const RVsValue& document)
    {
        // A width of 200 is asked for, and the text is then flattened, so that the searches below
        // do not depend on where lines break.
        RVsValue body = Call(document, "GetFirstItem", {Str("Body")});
        std::string text = Text(Call(body, "GetFormattedText", {RVEInteger(0), RVEInteger(200)}));
        std::string flat;
        for (char c : text) {
            // Tabs are not counted as blanks, because the summary's columns are separated by them
            // and the tests look for them. "\r\n  Link\tTitle" becomes " Link\tTitle"; a run at
            // the very start is also kept as one blank.
            bool blank = c == '\r' || c == '\n' || c == ' ';
            if (!blank || flat.empty() || flat.back() != ' ')
                flat += blank ? ' ' : c;
        }
        return flat;
    }
    // The document UNIDs of the summary's doclinks, in order.
    std::vector<std::string> Links(const RVsValue& document)
    {
        std::vector<std::string> unids;
        // The links are read from the file, so the document is saved first. It has to belong to
        // digest.qsf, the database opened below.
        Call(document, "Save", {RVEInteger(1), RVEInteger(0)});
        DatabaseHandle db = 0;
        EXPECT_EQ(QSFDbOpen("digest.qsf", &db), 0);
        NoteId id = 0;
        // The NoteID is hexadecimal text, hence the hex format.
        std::sscanf(Text(Get(document, "NoteID")).c_str(), "%lx", (unsigned long*)&id);
        NoteHandle note = 0;
        EXPECT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
        BLOCKID item, value;
        uint32_t length = 0;
        // If the note did not open or has no Body, the walk is skipped and the list stays empty.
        if (note && QSFItemInfo(note, "Body", 4, &item, nullptr, &value, &length) == 0) {
            const unsigned char* bytes = (const unsigned char*)OSLockBlock(value, nullptr);
            // The records begin after two leading bytes. The condition makes sure that the four
            // bytes of a header still fit: with a length of 10, a record may start at 6 but not at
            // 7.
            for (uint32_t at = 2; at + 4 <= length;) {
                CDHEADER header;
                memcpy(&header, bytes + at, sizeof header);
                // A length below the header's own size ends the walk; a length of 0 would
                // otherwise keep the loop on the same spot for good.
                if (header.length < 4)
                    break;
                if (header.signature == CDSIG_LINKBEGIN) {
                    NOTELINK link;
                    // The link follows the four header bytes. It is copied out, not read in place,
                    // since nothing here guarantees its alignment within the buffer.
                    memcpy(&link, bytes + at + 4, sizeof link);
                    uint32_t words[4];
                    memcpy(words, &link.note, sizeof words);
                    char text[40];
                    // Four words of eight hex digits give 32 characters, the form that is compared
                    // with UniversalID.
                    std::snprintf(text, sizeof text, "%08lx%08lx%08lx%08lx", (unsigned long)words[0],
                                  (unsigned long)words[1], (unsigned long)words[2], (unsigned long)words[3]);
                    unids.push_back(text);
                }
                at += header.length;
            }
            OSUnlockBlock(value);
        }
        QSFNoteClose(note);
        QSFDbClose(db);
        return unids;
    }
    std::vector<std::string> CollectionUnids(const RVsValue& collection)
    {
        std::vector<std::string> unids;
        // Documents are numbered from 1, so the loop includes Count itself; an empty collection
        // gives an empty list.
        for (int32_t n = 1; n <= Get(collection, "Count").v.l; n++)
            unids.push_back(Text(Get(Call(collection, "GetNthDocument", {RVELong(n)}), "UniversalID")));
        return unids;
    }
    RVsValue session_, db_, digest_;
};

// Each of the three notes has the form "Note", so the search finds them all. The defaults of the
// newsletter are checked before the subject item is named.
TEST_F(Newsletter, FormulaSearchGivesOneLinkPerDocument)
{
    RVsValue found = Call(db_, "Search", {Str("Form = \"Note\""), RVEEmpty(), RVEInteger(0)});
    ASSERT_EQ(Get(found, "Count").v.l, 3) << LastError().text;
    RVsValue letter = New("OmbraNewsletter", {found});
    ASSERT_NE(letter.v.obj.handle, nullptr) << LastError().text;
    EXPECT_NE(Get(letter, "DoSubject").v.i, 0);
    EXPECT_NE(Get(letter, "DoScore").v.i, 0);
    EXPECT_EQ(Text(Get(letter, "SubjectItemName")), "");
    Set(letter, "SubjectItemName", Str("Subject"));
    EXPECT_EQ(Text(Get(letter, "SubjectItemName")), "Subject");

    RVsValue summary = Call(letter, "FormatMsgWithDoclinks", {digest_});
    ASSERT_NE(summary.v.obj.handle, nullptr) << LastError().text;
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Get(Get(summary, "ParentDatabase"), "FileName").type, RVTYPE_STRING);
    std::string body = Body(summary);
    EXPECT_NE(body.find("Search Results"), std::string::npos) << body;
    EXPECT_NE(body.find("Database: garden.qsf"), std::string::npos) << body;
    // The search string is shown in parentheses that the formula passed to Search did not have.
    EXPECT_NE(body.find("Search string: (Form = \"Note\")"), std::string::npos) << body;
    EXPECT_NE(body.find("Number of documents: 3"), std::string::npos) << body;
    // The leading blank matters: it shows that Link is the first column, with no score column and
    // tab before it.
    EXPECT_NE(body.find(" Link\tTitle"), std::string::npos) << body;
    EXPECT_EQ(body.find("Rel%"), std::string::npos) << "a formula search has no scores";
    for (const char* title : {"Apple trees", "Pears and apples", "Plums"})
        EXPECT_NE(body.find(title), std::string::npos) << title << " in " << body;
    EXPECT_EQ(Links(summary), CollectionUnids(found));
}

TEST_F(Newsletter, FullTextResultsCarryTheirScores)
{
    // The full-text index is built before searching.
    Call(db_, "UpdateFTIndex", {RVEInteger(1)});
    RVsValue hits = Call(db_, "FTSearch", {Str("apple"), RVEInteger(0)});
    // "apple" occurs in the first two notes and not in the one about plums, hence two hits.
    ASSERT_EQ(Get(hits, "Count").v.l, 2) << LastError().text;
    RVsValue letter = New("OmbraNewsletter", {hits});
    Set(letter, "SubjectItemName", Str("Subject"));
    RVsValue summary = Call(letter, "FormatMsgWithDoclinks", {digest_});
    std::string body = Body(summary);
    EXPECT_NE(body.find("Rel%\tLink\tTitle"), std::string::npos) << body;
    EXPECT_NE(body.find("%\t"), std::string::npos) << "each entry starts with its score: " << body;
    EXPECT_EQ(Links(summary), CollectionUnids(hits)) << "in relevance order";

    // The same newsletter is formatted again, so the switches take effect on the next summary and
    // the one already made is left alone.
    Set(letter, "DoScore", RVEBoolean(false));
    Set(letter, "DoSubject", RVEBoolean(false));
    std::string plain = Body(Call(letter, "FormatMsgWithDoclinks", {digest_}));
    EXPECT_EQ(plain.find("Rel%"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Apple trees"), std::string::npos) << "no titles without DoSubject: " << plain;
}

// A search without hits is still a valid collection: the summary is made, counts 0 and holds no
// doclinks.
TEST_F(Newsletter, EmptyCollectionGivesTheHeaderOnly)
{
    RVsValue none = Call(db_, "Search", {Str("Form = \"Recipe\""), RVEEmpty(), RVEInteger(0)});
    RVsValue summary = Call(New("OmbraNewsletter", {none}), "FormatMsgWithDoclinks", {digest_});
    EXPECT_NE(Body(summary).find("Number of documents: 0"), std::string::npos);
    EXPECT_TRUE(Links(summary).empty());
}

TEST_F(Newsletter, MailDatabaseIsTheDefaultAndOutlivesTheNewsletter)
{
    RVsValue all = Call(db_, "Search", {Str("@All"), RVEEmpty(), RVEInteger(0)});
    RVsValue letter = New("OmbraNewsletter", {all});
    // An empty value in place of the database asks for the mail database, and the call fails while
    // none is set.
    RVsValue nothing = Call(letter, "FormatMsgWithDoclinks", {RVEEmpty()});
    EXPECT_EQ(nothing.v.obj.handle, nullptr);
    EXPECT_EQ(LastError().text, "The current location has no such setting") << "no mail database is set";

    ASSERT_EQ(QSFDbCreate("mail.qsf", 0xFF01, FALSE), 0);
    // The setting is looked up when formatting, so the newsletter made earlier picks it up without
    // being made again.
    SetEnvironment("Location.22", "mail.qsf");
    RVsValue summary = Call(letter, "FormatMsgWithDoclinks", {RVEEmpty()});
    ASSERT_NE(summary.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Text(Get(Get(summary, "ParentDatabase"), "FileName")), "mail.qsf");
    // The extra reference is taken before the newsletter is released, so that the summary does not
    // depend on a reference the newsletter may hold. Changing and saving it afterwards shows that
    // it still works.
    RVEAddRef(engine_, &summary);
    RVERelease(engine_, &letter);
    Call(summary, "ReplaceItemValue", {Str("Subject"), Str("kept")});
    EXPECT_NE(Call(summary, "Save", {RVEInteger(1), RVEInteger(0)}).v.i, 0) << "the summary outlives the newsletter";
}

// The search matches one note, so index 1 is the whole range and index 2 lies just past its end
// and gives a null object.
TEST_F(Newsletter, FormatDocumentRendersTheNthDocument)
{
    RVsValue found = Call(db_, "Search", {Str("Subject = \"Plums\""), RVEEmpty(), RVEInteger(0)});
    RVsValue letter = New("OmbraNewsletter", {found});
    RVsValue rendered = Call(letter, "FormatDocument", {digest_, RVEInteger(1)});
    ASSERT_NE(rendered.v.obj.handle, nullptr) << LastError().text;
    EXPECT_NE(Body(rendered).find("Plums"), std::string::npos) << Body(rendered);
    EXPECT_EQ(Call(letter, "FormatDocument", {digest_, RVEInteger(2)}).v.obj.handle, nullptr);
    // A newsletter made from an empty value has no documents behind it, unlike one made from a
    // search without hits, so it gives no summary.
    RVsValue orphan = New("OmbraNewsletter", {RVEEmpty()});
    EXPECT_EQ(Call(orphan, "FormatMsgWithDoclinks", {digest_}).v.obj.handle, nullptr) << "no collection";
}

}  // namespace
}  // namespace objext_test
