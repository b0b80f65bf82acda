// Removing messages: filed messages are kept, others deleted; category
// counts of text and text-list items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common_container_fixture.h"
#include "headers.h"
#include "stored.h"

namespace {

// Stores notes with and without categories and checks how the categories are counted and which
// notes RemoveMessage deletes. AddFiled writes a packed text list and returns the new note's id;
// Exists and Categories open the note again by that id, so they see what was stored. Those helpers
// work through container_, while RemoveMessage takes handle_, so the removal test unlocks the
// container first and locks it again before looking.
class Stored : public ContainerTest {
protected:
    // A document whose "Categories" item is a text list of `entries`.
    NoteId AddFiled(const std::vector<std::string> &entries)
    {
        // The value is a 16-bit count, a 16-bit length for each entry, then the texts end to end
        // without terminators. {"Work", ""} gives 2, 4, 0 and "Work": 10 bytes.
        std::string value(2 + 2 * entries.size(), '\0');
        uint16_t count = (uint16_t)entries.size();
        memcpy(&value[0], &count, 2);
        for (size_t i = 0; i < entries.size(); i++) {
            uint16_t length = (uint16_t)entries[i].size();
            memcpy(&value[2 + 2 * i], &length, 2);
        }
        for (const std::string &entry : entries)
            value += entry;
        NoteHandle note = 0;
        EXPECT_EQ(0, QSFNoteCreate(container_->database, &note));
        EXPECT_EQ(0, QSFItemAppend(note, 0, "Categories", 10, OMBRA_TYPE_TEXT_LIST, value.data(),
                                   (uint32_t)value.size()));
        EXPECT_EQ(0, QSFNoteUpdate(note, 0));
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    bool Exists(NoteId id)
    {
        NoteHandle note = 0;
        // Any open error counts as absent, and only a successful open leaves a handle to close.
        if (QSFNoteOpen(container_->database, id, 0, &note))
            return false;
        QSFNoteClose(note);
        return true;
    }
    uint16_t Categories(NoteId id)
    {
        NoteHandle note = 0;
        EXPECT_EQ(0, QSFNoteOpen(container_->database, id, 0, &note));
        uint16_t count = myQSFItemGetTextListEntries(note, "Categories");
        QSFNoteClose(note);
        return count;
    }
};

TEST_F(Stored, CategoriesCountedFromTextsAndLists)
{
    EXPECT_EQ(0, Categories(AddNote(NOTE_CLASS_DOCUMENT, "Subject", "none")));
    EXPECT_EQ(0, Categories(AddNote(NOTE_CLASS_DOCUMENT, "Categories", "")));
    EXPECT_EQ(1, Categories(AddNote(NOTE_CLASS_DOCUMENT, "Categories", "Work")));
    // A lone empty entry counts as no category, but an empty entry beside "Work" is counted.
    EXPECT_EQ(0, Categories(AddFiled({""})));
    EXPECT_EQ(1, Categories(AddFiled({"Work"})));
    EXPECT_EQ(2, Categories(AddFiled({"Work", ""})));
}

TEST_F(Stored, FiledMessagesAreKeptOthersRemoved)
{
    NoteId plain = AddNote(NOTE_CLASS_DOCUMENT, "Subject", "hello");
    NoteId emptyCategory = AddFiled({""});
    NoteId filed = AddFiled({"Work"});
    qmcUnlockMCCB(container_);

    EXPECT_EQ(QMC_OK, RemoveMessage(handle_, plain, 0));
    EXPECT_EQ(QMC_OK, RemoveMessage(handle_, emptyCategory, 0));
    EXPECT_EQ((StatusWord)QMC_ERR_FILED_MESSAGE, RemoveMessage(handle_, filed, 0));
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_PARAMETER, RemoveMessage(handle_, 0, 0));
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(RemoveMessage(handle_, plain, 0))) << "already removed";
    // The note is gone by now, yet the error names the handle: a session's handle is refused
    // before the note matters.
    EXPECT_EQ((StatusWord)QMC_ERR_INVALID_HANDLE, RemoveMessage(session_, plain, 0));

    // This sets container_ again, which Exists needs, so a failure must end the test here.
    ASSERT_EQ(QMC_OK, qmcLockMCCB(handle_, &container_));
    EXPECT_FALSE(Exists(plain));
    EXPECT_FALSE(Exists(emptyCategory));
    EXPECT_TRUE(Exists(filed));
}

}  // namespace
