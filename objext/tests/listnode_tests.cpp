// The intrusive list the library's parents keep their children in.
#include <gtest/gtest.h>

#include <string>

#include "aombra.h"

namespace {

// A node that appends its name to a shared string when destroyed, so a test can read the order of
// deletions. Without a string it leaves no trace.
struct Node : objext::ListNode {
    explicit Node(char n, std::string* log = nullptr) : name(n), deleted(log) {}
    ~Node() override
    {
        if (deleted)
            *deleted += name;
    }
    char name;
    std::string* deleted;
};

std::string Walk(const objext::ListNode* first)
{
    std::string out;
    for (; first; first = first->next)
        out += static_cast<const Node*>(first)->name;
    return out;
}

std::string WalkBack(const objext::ListNode* last)
{
    std::string out;
    for (; last; last = last->prev)
        out += static_cast<const Node*>(last)->name;
    return out;
}

TEST(ListNode, LinksKeepBothDirections)
{
    // The argument is the node that moves in: b takes a in front, then d behind, and c added last
    // lands between b and d.
    Node a('a'), b('b'), c('c'), d('d'), e('e');
    b.AddBefore(&a);
    b.AddAfter(&d);
    b.AddAfter(&c);
    EXPECT_EQ(Walk(&a), "abcd");
    EXPECT_EQ(WalkBack(&d), "dcba");
    EXPECT_EQ(a.LLCountNodes(), 4u);
    // The count starts at the node it is called on, so c sees itself and d.
    EXPECT_EQ(c.LLCountNodes(), 2u);
    c.RemoveNode();
    EXPECT_EQ(Walk(&a), "abd");
    EXPECT_EQ(c.next, nullptr);
    EXPECT_EQ(c.prev, nullptr);
    // A chain c-e goes in behind a as a whole.
    c.AddAfter(&e);
    a.AddListAfter(&c, &e);
    EXPECT_EQ(Walk(&a), "acebd");
    EXPECT_EQ(WalkBack(&d), "dbeca");
    b.RemoveNode();
    c.RemoveNode();
    e.RemoveNode();
    a.RemoveNode();
}

TEST(ListNode, DeletingAChainOrANodeUnlinksIt)
{
    std::string deleted;
    auto* first = new Node('x', &deleted);
    first->AddAfter(new Node('z', &deleted));
    first->AddAfter(new Node('y', &deleted));
    Node keep('k');
    first->next->next->AddAfter(&keep);
    first->next->DestroyNode();
    EXPECT_EQ(Walk(first), "xzk");
    // This node lives on the stack, so it must leave the chain before AODeleteList deletes the
    // rest. The log then reads y from DestroyNode, followed by x and z.
    keep.RemoveNode();
    objext::AODeleteList(first);
    EXPECT_EQ(deleted, "yxz");
}

}  // namespace
