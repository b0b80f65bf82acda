// A session of the current ID on "mail.qsf" and a container block of it,
// opened and locked by the test's thread, for tests of container operations.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "testkit.h"
#include "views.h"

// Builds the container block by hand instead of opening one through the library, so tests can
// reach its fields. The lock taken in SetUp lasts until TearDown, and tests use container_
// directly on the thread that ran SetUp.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-container");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "Ann Lee"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.qsf"));
        // The database must exist before the session and the container open it.
        ASSERT_EQ(0, QSFDbCreate("mail.qsf", 0xFF01, FALSE));
        ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &session_));
        ASSERT_EQ(0, OSMemAlloc(0, sizeof(MCCB), &handle_));
        MCCB *mccb = (MCCB *)OSLockObject(handle_);
        memset(mccb, 0, sizeof *mccb);
        mccb->head.magic = QMC_MAGIC_MCCB;
        mccb->head.self = handle_;
        mccb->head.parent = session_;
        ASSERT_EQ(0, QSFDbOpen("mail.qsf", &own_));
        mccb->database = own_;
        // Ends the plain lock used for filling the block in; the lock that tests work under is
        // taken below.
        OSUnlockObject(handle_);
        SCB *scb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockSCB(session_, (void **)&scb));
        // Makes own_ the handle of this thread's slot before the container is locked, because
        // locking looks for the calling thread's handle there.
        qmcSlotsSetOwner(scb, GetCurrentProcessId(), GetCurrentThreadId(), own_);
        qmcUnlockSCB(scb);
        ASSERT_EQ(QMC_OK, qmcLockMCCB(handle_, &container_));
    }
    void TearDown() override
    {
        // Needs the container still locked, so it comes first. The block is freed before the
        // session, its parent, is closed.
        qmcDeaccessCollection(container_);
        qmcUnlockMCCB(container_);
        QSFDbClose(own_);
        OSMemFree(handle_);
        EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // A note of `noteClass` written into the container's database with the
    // given text items; its note id.
    NoteId AddNote(uint16_t noteClass, const char *name, const char *text)
    {
        NoteHandle note = 0;
        EXPECT_EQ(0, QSFNoteCreate(container_->database, &note));
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        if (name) {
            EXPECT_EQ(0, QSFItemSetText(note, name, text, (uint16_t)strlen(text)));
        }
        EXPECT_EQ(0, QSFNoteUpdate(note, 0));
        NoteId id = 0;
        // Read after the update, once the note has been saved.
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    uint16_t SlotCollection()
    {
        // parentPtr is set by locking, so this works only while the container is locked. Slot 0 is
        // the one SetUp gave to the test's thread.
        SCB *session = (SCB *)container_->head.parentPtr;
        return session->slots[0].collection;
    }
    std::string dir_;
    MemHandle session_ = 0, handle_ = 0;
    DatabaseHandle own_ = 0;
    MCCB *container_ = nullptr;
};

