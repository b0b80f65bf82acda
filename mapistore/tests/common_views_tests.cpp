// The container's view collection: opened once per view, switched between
// views, recorded in the calling thread's slot.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "testkit.h"
#include "views.h"

namespace {

class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("mapistore-views");
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        ASSERT_EQ(0, OSSetEnvironmentVariable("UserName", "Ann Lee"));
        ASSERT_EQ(0, OSSetEnvironmentVariable("Location.22", "mail.nsf"));
        ASSERT_EQ(0, QSFDbCreate("mail.nsf", 0xFF01, FALSE));
        DatabaseHandle db = 0;
        ASSERT_EQ(0, QSFDbOpen("mail.nsf", &db));
        inbox_ = AddView(db, "($VIM256)");
        drafts_ = AddView(db, "($VIM7)");
        QSFDbClose(db);
        ASSERT_EQ(QMC_OK, qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &session_));
        ASSERT_EQ(0, OSMemAlloc(0, sizeof(MCCB), &handle_));
        MCCB *mccb = (MCCB *)OSLockObject(handle_);
        memset(mccb, 0, sizeof *mccb);
        mccb->head.magic = QMC_MAGIC_MCCB;
        mccb->head.self = handle_;
        mccb->head.parent = session_;
        ASSERT_EQ(0, QSFDbOpen("mail.nsf", &own_));
        mccb->database = own_;
        OSUnlockObject(handle_);
        SCB *scb = nullptr;
        ASSERT_EQ(QMC_OK, qmcLockSCB(session_, (void **)&scb));
        qmcSlotsSetOwner(scb, GetCurrentProcessId(), GetCurrentThreadId(), own_);
        qmcUnlockSCB(scb);
        ASSERT_EQ(QMC_OK, qmcLockMCCB(handle_, &container_));
    }
    void TearDown() override
    {
        qmcDeaccessCollection(container_);
        qmcUnlockMCCB(container_);
        QSFDbClose(own_);
        OSMemFree(handle_);
        EXPECT_EQ(QMC_OK, qmcCloseSession(session_));
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    static NoteId AddView(DatabaseHandle db, const char *title)
    {
        NoteHandle note = 0;
        EXPECT_EQ(0, QSFNoteCreate(db, &note));
        uint16_t noteClass = NOTE_CLASS_VIEW;
        QSFNoteSetInfo(note, NOTE_INFO_CLASS, &noteClass);
        EXPECT_EQ(0, QSFItemSetText(note, "$TITLE", title, (uint16_t)strlen(title)));
        EXPECT_EQ(0, QSFNoteUpdate(note, 0));
        NoteId id = 0;
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
        QSFNoteClose(note);
        return id;
    }
    uint16_t SlotCollection()
    {
        SCB *session = (SCB *)container_->head.parentPtr;
        return session->slots[0].collection;
    }
    std::string dir_;
    MemHandle session_ = 0, handle_ = 0;
    DatabaseHandle own_ = 0;
    MCCB *container_ = nullptr;
    NoteId inbox_ = 0, drafts_ = 0;
};

TEST_F(Views, AViewOpenAlreadyIsKeptAndAnotherReplacesIt)
{
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, QMC_DEFAULT_VIEW, FALSE, 0));
    CollectionHandle first = container_->collection;
    ASSERT_NE(0, first);
    EXPECT_EQ((uint32_t)QMC_DEFAULT_VIEW, container_->viewKey);
    EXPECT_EQ(first, SlotCollection()) << "the thread's slot finds it at its next lock";
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, QMC_DEFAULT_VIEW, FALSE, 0));
    EXPECT_EQ(first, container_->collection);

    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, 0, FALSE, drafts_));
    EXPECT_EQ(drafts_, container_->viewKey);
    EXPECT_NE(0, container_->collection);

    qmcDeaccessCollection(container_);
    EXPECT_EQ(0, container_->collection);
    EXPECT_EQ(0u, container_->viewKey);
}

TEST_F(Views, AMissingViewLeavesNoCollection)
{
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, 7, TRUE, 0));
    StatusWord status = qmcAccessCollection(container_, 99, FALSE, 0);
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(status));
    EXPECT_EQ(CORE_ERR_NOTE_MISSING, QMC_CORE(status));
    EXPECT_EQ(0, container_->collection);
    EXPECT_EQ(0u, container_->viewKey);
}

}  // namespace
