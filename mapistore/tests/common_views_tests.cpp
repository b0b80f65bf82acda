// The container's view collection: opened once per view, switched between
// views, recorded in the calling thread's slot.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common_container_fixture.h"
#include "views.h"

namespace {

// Opens, switches and closes the container's collection and checks that collection and viewKey
// change together. SetUp stores two view notes after the base fixture has made the container, so
// each test can reach a view by key or by note id.
class Views : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        inbox_ = AddNote(NOTE_CLASS_VIEW, "$TITLE", "($VIM256)");
        drafts_ = AddNote(NOTE_CLASS_VIEW, "$TITLE", "($VIM7)");
    }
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

    // With key 0 the view is chosen by its note id, and that id becomes the viewKey.
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, 0, FALSE, drafts_));
    EXPECT_EQ(drafts_, container_->viewKey);
    EXPECT_NE(0, container_->collection);

    qmcDeaccessCollection(container_);
    EXPECT_EQ(0, container_->collection);
    EXPECT_EQ(0u, container_->viewKey);
}

TEST_F(Views, AMissingViewLeavesNoCollection)
{
    // A view is opened first so that there is a collection to lose: the failed switch must clear
    // it, not leave the old view in place.
    ASSERT_EQ(QMC_OK, qmcAccessCollection(container_, 7, TRUE, 0));
    StatusWord status = qmcAccessCollection(container_, 99, FALSE, 0);
    EXPECT_EQ(QMC_ERR_GENERAL, QMC_OWN(status));
    EXPECT_EQ(CORE_ERR_NOTE_MISSING, QMC_CORE(status));
    EXPECT_EQ(0, container_->collection);
    EXPECT_EQ(0u, container_->viewKey);
}

}  // namespace
