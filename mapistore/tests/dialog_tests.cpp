// The logon and password dialogs, driven as a user would drive them.
#include <gtest/gtest.h>

#include <string.h>

#include "msp/dialogs.h"
#include "testkit.h"

namespace {

// Each test gets its own load of the DLL, and its handle is what the dialog calls take as the
// module holding their templates. MissingTemplateIsACallFailure passes another module to show the
// difference.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA("mapistore.dll");
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module = nullptr;
};

// Types `password` (and `account` when given), ticks the save box when asked and presses `button`.
testkit::BoxAnswer Type(const char *account, const char *password, bool tickSave, int button)
{
    // The lambda copies the pointers and not the texts, so the strings passed in must outlive the
    // watcher; the tests pass literals. A null account leaves the account field as the dialog
    // filled it.
    return [=](const testkit::Box &box) {
        if (account)
            SetDlgItemTextA(box.window, IDC_ACCOUNT, account);
        SetDlgItemTextA(box.window, IDC_PASSWORD, password);
        if (tickSave)
            SendMessageA(GetDlgItem(box.window, IDC_SAVE_PASSWORD), BM_SETCHECK, BST_CHECKED, 0);
        return button;
    };
}

TEST_F(DialogTest, LogonDialogReturnsWhatWasEntered)
{
    char account[OMBRA_ACCOUNT_SIZE] = "Ann Smith";
    char password[OMBRA_PASSWORD_SIZE] = "";
    BOOL save = FALSE;
    // Of the 20 characters typed here, the first 15 are expected back.
    testkit::BoxWatcher watcher(Type("Ann Smith/Sales", "0123456789abcdefghij", true, IDOK));
    ASSERT_EQ(GetLogonDlgCred(module, nullptr, "mail\\asmith.qsf", account, password, nullptr, &save), S_OK);
    std::vector<testkit::Box> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Varen Ombra MAPI Message Store Logon");
    EXPECT_STREQ(account, "Ann Smith/Sales");
    EXPECT_STREQ(password, "0123456789abcde") << "the field holds no more than the store keeps";
    EXPECT_TRUE(save);
}

TEST_F(DialogTest, CancelLeavesTheBuffers)
{
    char account[OMBRA_ACCOUNT_SIZE] = "Ann Smith";
    char password[OMBRA_PASSWORD_SIZE] = "before";
    // Neither TRUE nor FALSE, so a write to it on the cancel path would show, whichever value was
    // written.
    BOOL save = 5;
    testkit::BoxWatcher watcher(Type("Someone Else", "typed", true, IDCANCEL));
    EXPECT_EQ(GetLogonDlgCred(module, nullptr, "a.qsf", account, password, nullptr, &save), MAPI_E_USER_CANCEL);
    watcher.Stop();
    EXPECT_STREQ(account, "Ann Smith");
    EXPECT_STREQ(password, "before");
    EXPECT_EQ(save, 5);
}

TEST_F(DialogTest, PasswordDialogShowsThePath)
{
    char password[OMBRA_PASSWORD_SIZE] = "";
    // Starts as TRUE while the box is left unticked, so the FALSE expected below has to come from
    // the dialog.
    BOOL save = TRUE;
    testkit::BoxWatcher watcher(Type(nullptr, "pw", false, IDOK));
    ASSERT_EQ(HrGetPassword(nullptr, "mail\\asmith.qsf", password, module, nullptr, 0, &save), S_OK);
    std::vector<testkit::Box> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Varen Ombra MAPI Password");
    EXPECT_NE(boxes[0].text.find("mail\\asmith.qsf"), std::string::npos);
    EXPECT_STREQ(password, "pw");
    EXPECT_FALSE(save);

    // The buffer still holds "pw" from the first dialog, so a cancelled second one must not
    // replace it with "x".
    testkit::BoxWatcher cancel(Type(nullptr, "x", false, IDCANCEL));
    EXPECT_EQ(HrGetPassword(nullptr, "a.qsf", password, module, nullptr, 0, &save), MAPI_E_USER_CANCEL);
    cancel.Stop();
    EXPECT_STREQ(password, "pw");
}

TEST_F(DialogTest, MissingTemplateIsACallFailure)
{
    char password[OMBRA_PASSWORD_SIZE] = "";
    // The test program's own module stands in for the DLL. No watcher is set up because the call
    // is expected to fail before a dialog appears.
    EXPECT_EQ(HrGetPassword(nullptr, "a.qsf", password, GetModuleHandleA(nullptr), nullptr, 0, nullptr),
              MAPI_E_CALL_FAILED);
}

}
