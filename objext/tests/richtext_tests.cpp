// OmbraRichTextItem through the engine: text appended, stored on save and
// read back, items and files assimilated, doc links and renderings.
#include "objext_fixture.h"

#include "corelib.h"

#include <cstdio>

namespace objext_test {
namespace {

// Builds rich text through the engine's own classes and methods in a document of "rich.qsf". Most
// tests append to an item, save the document and fetch it again through a second database object,
// so the compared text is what was stored and not what the first item still holds in memory. The
// link test goes below the engine and walks the records of the stored item. Saving has to come
// before reading back, since Stored finds the document by its note ID.
class RichText : public ObjextTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the objects made below need its engine.
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("rich.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("rich.qsf")});
        doc_ = New("OmbraDocument", {db_});
    }
    // Makes a database object under another server and file name, then lets Open point it at
    // "rich.qsf". That keeps it apart from db_ and the document already in memory. The document
    // must have been saved.
    RVsValue Stored(const RVsValue& doc)
    {
        RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("again.qsf")});
        Call(other, "Open", {Str(""), Str("rich.qsf")});
        std::string id = Text(Get(doc, "NoteID"));
        return Call(other, "GetDocumentByID", {Str(id.c_str())});
    }
    // The first argument, 0, keeps tabs in the text. A width of 0 leaves the line length at its
    // default of 80.
    std::string Formatted(const RVsValue& item, int16_t width = 0)
    {
        return Text(Call(item, "GetFormattedText", {RVEInteger(0), RVEInteger(width)}));
    }
    RVsValue session_, db_, doc_;
};

TEST_F(RichText, AppendedTextIsStoredOnSaveAndReadBack)
{
    RVsValue body = New("OmbraRichTextItem", {doc_, Str("Body")});
    ASSERT_EQ(body.type, RVTYPE_OBJECT) << LastError().text;
    Call(body, "AppendText", {Str("Dear reader,")});
    Call(body, "AddNewline", {RVEInteger(2)});
    Call(body, "AppendText", {Str("one")});
    Call(body, "AddTab", {RVEInteger(1)});
    Call(body, "AppendText", {Str("two")});
    // A count of 0 must add nothing, which is why the expected text ends right after "two".
    Call(body, "AddNewline", {RVEInteger(0)});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    ASSERT_NE(Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)}).v.i, 0) << LastError().text;

    RVsValue stored = Call(Stored(doc_), "GetFirstItem", {Str("Body")});
    EXPECT_EQ(Get(stored, "Type").v.l, OMBRA_TYPE_COMPOSITE);
    EXPECT_EQ(Formatted(stored), "Dear reader,\r\n\r\none\ttwo");
    // With 1 as the first argument the tab is dropped, so "one", tab, "two" reads "onetwo" while
    // the line breaks stay.
    EXPECT_EQ(Text(Call(stored, "GetFormattedText", {RVEInteger(1), RVEInteger(0)})), "Dear reader,\r\n\r\nonetwo");
    EXPECT_EQ(Text(Get(stored, "Text")), "Dear reader,\r\n\r\none\ttwo");
}

TEST_F(RichText, TextNeverSavedIsNotStored)
{
    RVsValue body = New("OmbraRichTextItem", {doc_, Str("Body")});
    Call(body, "AppendText", {Str("kept")});
    Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)});
    // Appended after the save and not followed by another, so it must be missing from the stored
    // copy although the item accepted it.
    Call(body, "AppendText", {Str(" and lost")});
    RVsValue stored = Call(Stored(doc_), "GetFirstItem", {Str("Body")});
    EXPECT_EQ(Formatted(stored), "kept");
}

TEST_F(RichText, LinesWrapAtTheGivenLength)
{
    RVsValue body = New("OmbraRichTextItem", {doc_, Str("Body")});
    std::string words;
    for (int i = 0; i < 30; i++)
        words += "word ";
    Call(body, "AppendText", {Str(words.c_str())});
    Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)});
    std::string wrapped = Formatted(body);
    // Each "word " takes 5 characters, so 16 of them fill 80 and the last space sits at index 79,
    // where the break replaces it. At width 20 four words fit and the break falls at index 19.
    EXPECT_EQ(wrapped.find("\r\n"), 79u) << "80 characters a line by default";
    EXPECT_EQ(Formatted(body, 20).find("\r\n"), 19u);
}

TEST_F(RichText, ItemsFilesAndRenderingsAreAppended)
{
    RVsValue first = New("OmbraRichTextItem", {doc_, Str("Intro")});
    Call(first, "AppendText", {Str("from intro")});
    RVsValue body = New("OmbraRichTextItem", {doc_, Str("Body")});
    Call(body, "AppendRTItem", {first});
    EXPECT_FALSE(LastError().raised) << LastError().text;

    std::string file = dataDir_ + "\\part.cd";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const unsigned char records[] = {2, 0, 6, 0, 0, 0, 3, 0, 13, 0, 1, 0, 0, 10, 'f', 'i', 'l', 'e', '!'};
    fwrite(records, 1, sizeof records, f);
    fclose(f);
    Call(body, "AppendRTFile", {Str(file.c_str())});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // This failing call sits between two that succeed, so the full comparison below also shows
    // that it added nothing to the item.
    Call(body, "AppendRTFile", {Str("missing.cd")});
    EXPECT_EQ(LastError().number, CORE_ERR_NO_FILE);

    // This document is never saved: rendering works on the items it holds in memory and writes
    // them as "Subject: rendered".
    RVsValue other = New("OmbraDocument", {db_});
    Call(other, "ReplaceItemValue", {Str("Subject"), Str("rendered")});
    EXPECT_NE(Call(other, "RenderToRTItem", {body}).v.i, 0);
    Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)});
    EXPECT_EQ(Formatted(Call(Stored(doc_), "GetFirstItem", {Str("Body")})), "from intro\r\nfile!\r\nSubject: rendered");

    // An ordinary text item of the same document must be refused as a source, with its name in the
    // message.
    RVsValue plain = Call(doc_, "ReplaceItemValue", {Str("Plain"), Str("x")});
    Call(body, "AppendRTItem", {plain});
    EXPECT_EQ(LastError().text, "Item Plain is not a rich text item");
}

TEST_F(RichText, RtfFilesAreAppendedThroughTheImportFilter)
{
    // The first case checks that the font table leaves no text and that \par becomes a line break;
    // the second that \'e9 becomes the single byte E9 and escaped braces come out as plain ones.
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear Ann,\\par see the plan.}", "Dear Ann,\r\nsee the plan."},
        {"{\\rtf1 Caf\\'e9 \\{open\\}}", "Caf\xe9 {open}"},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps the texts apart, while the file is overwritten under
        // the same name.
        RVsValue doc = New("OmbraDocument", {db_});
        RVsValue body = New("OmbraRichTextItem", {doc, Str("Body")});
        std::string file = dataDir_ + "\\letter.rtf";
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(c.rtf, f);
        fclose(f);
        Call(body, "AppendRTFile", {Str(file.c_str())});
        EXPECT_FALSE(LastError().raised) << LastError().text;
        Call(doc, "Save", {RVEInteger(0), RVEInteger(0)});
        EXPECT_EQ(Formatted(Call(Stored(doc), "GetFirstItem", {Str("Body")})), c.text) << c.rtf;
    }
}

TEST_F(RichText, DocLinksNeedADatabaseViewOrDocument)
{
    RVsValue body = New("OmbraRichTextItem", {doc_, Str("Body")});
    Call(body, "AppendDocLink", {db_, Str("the database")});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // A rich text item is an object too, but not one that can be linked to, so error 4239 is
    // expected.
    Call(body, "AppendDocLink", {body, Str("an item")});
    EXPECT_EQ(LastError().number, 4239);
    Call(doc_, "Save", {RVEInteger(0), RVEInteger(0)});

    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("rich.qsf", &db), 0);
    NoteHandle note = 0;
    NoteId id = 0;
    // NoteID is a text of hexadecimal digits; QSFNoteOpen wants the number.
    std::sscanf(Text(Get(doc_, "NoteID")).c_str(), "%lx", (unsigned long*)&id);
    ASSERT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
    BLOCKID item, value;
    uint32_t length = 0;
    ASSERT_EQ(QSFItemInfo(note, "Body", 4, &item, nullptr, nullptr, nullptr), 0);
    // The note holds more than one item named "Body", and the link is in the second, so the search
    // continues from the first one found.
    ASSERT_EQ(QSFItemInfoNext(note, item, "Body", 4, &item, nullptr, &value, &length), 0) << "the appended part";
    const unsigned char* bytes = (const unsigned char*)OSLockBlock(value, nullptr);
    bool found = false;
    // The first record starts after two leading bytes, and the condition makes sure a whole 4-byte
    // header is left to read. A record of length 6 at offset 2 puts the next one at 8.
    for (uint32_t at = 2; at + 4 <= length;) {
        CDHEADER header;
        memcpy(&header, bytes + at, sizeof header);
        if (header.signature == CDSIG_LINKBEGIN) {
            NOTELINK link;
            // Copied out instead of read through a pointer, because records may start at addresses
            // that do not suit the structure.
            memcpy(&link, bytes + at + 4, sizeof link);
            DBREPLICAINFO replica{};
            QSFDbReplicaInfoGet(db, &replica);
            EXPECT_EQ(memcmp(&link.replicaId, &replica.ID, sizeof link.replicaId), 0);
            const UNIVERSALNOTEID zero{};
            EXPECT_EQ(memcmp(&link.view, &zero, sizeof zero), 0);
            EXPECT_EQ(memcmp(&link.note, &zero, sizeof zero), 0) << "a database link names no document";
            found = true;
        }
        at += header.length;
    }
    // Without this the test would pass when no link record exists, as the checks inside the loop
    // would never run.
    EXPECT_TRUE(found);
    QSFNoteClose(note);
    QSFDbClose(db);
}

}  // namespace
}  // namespace objext_test
