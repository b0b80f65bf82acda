// Web databases in tests.
#include "webdb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace webdb {

// Builds small databases for the tests and reads notes back from them. MakeWebDatabase starts from
// a fresh file, adds the view and lets AddStub write the document whose id goes back to the test.
// For reading, RichText copies an item's records into a vector, and LinkTexts and AllText work on
// that copy alone. ASSERT_EQ returns from the function it stands in, so the two builders must stay
// void.
std::string Item(NoteHandle note, const char* name)
{
    char text[1024];
    QSFItemGetText(note, name, text, sizeof text);
    return text;
}

bool SameId(const UNIVERSALNOTEID& a, const UNIVERSALNOTEID& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

void AddStub(DatabaseHandle db, const std::string& url, UNIVERSALNOTEID* stub)
{
    NoteHandle note;
    ASSERT_EQ(0, QSFNoteCreate(db, &note));
    QSFItemSetText(note, "Form", "HTMLForm", 8);
    QSFItemSetText(note, "URL", url.c_str(), (uint16_t)url.size());
    QSFItemSetText(note, "Stub", "1", 1);
    ASSERT_EQ(0, QSFNoteUpdate(note, 0));
    QSFNoteGetInfo(note, NOTE_INFO_OID, stub);
    QSFNoteClose(note);
}

void MakeWebDatabase(const char* path, const std::string& url, UNIVERSALNOTEID* stub)
{
    QSFDbDelete(path);
    ASSERT_EQ(0, QSFDbCreate(path, 0, FALSE));
    DatabaseHandle db;
    ASSERT_EQ(0, QSFDbOpen(path, &db));
    NoteHandle view;
    ASSERT_EQ(0, QSFNoteCreate(db, &view));
    uint16_t viewClass = NOTE_CLASS_VIEW;
    QSFNoteSetInfo(view, NOTE_INFO_CLASS, &viewClass);
    QSFItemSetText(view, "$TITLE", "The Web", 7);
    ASSERT_EQ(0, QSFNoteUpdate(view, 0));
    QSFNoteClose(view);
    AddStub(db, url, stub);
    QSFDbClose(db);
}

std::vector<Record> RichText(NoteHandle note, const char* name)
{
    std::vector<Record> records;
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length) || type != OMBRA_TYPE_COMPOSITE)
        return records;
    // The value opens with two bytes that are not part of a record, and length counts them, hence
    // the length - 2 below.
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr) + 2;
    for (uint32_t at = 0; at + sizeof(CDHEADER) <= length - 2;) {
        CDHEADER header;
        memcpy(&header, bytes + at, sizeof header);
        // The body leaves out the 4 header bytes: a header.length of 12 gives an 8-byte body, and
        // the next record starts 12 bytes on.
        records.push_back({header.signature, std::string((const char*)bytes + at + 4, header.length - 4)});
        at += header.length;
    }
    return records;
}

std::vector<std::string> LinkTexts(const std::vector<Record>& records)
{
    std::vector<std::string> texts;
    bool inLink = false;
    for (const Record& r : records) {
        // An entry is pushed at once, so a link without text still yields an empty string and
        // texts.back() is valid while inLink holds.
        if (r.signature == CDSIG_LINKBEGIN)
            texts.push_back(""), inLink = true;
        else if (r.signature == CDSIG_LINKEND)
            inLink = false;
        else if (inLink && r.signature == CDSIG_TEXT)
            texts.back() += r.body.substr(4);
    }
    return texts;
}

std::string AllText(const std::vector<Record>& records)
{
    std::string text;
    for (const Record& r : records)
        if (r.signature == CDSIG_TEXT)
            text += r.body.substr(4);
    return text;
}

uint16_t ItemFlags(NoteHandle note, const char* name)
{
    BLOCKID item;
    // Stays 0 when the item is missing, so a caller cannot tell that from an item without flags.
    uint16_t flags = 0;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), &item, nullptr, nullptr, nullptr) == 0)
        QSFItemQuery(item, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    return flags;
}

}  // namespace webdb
