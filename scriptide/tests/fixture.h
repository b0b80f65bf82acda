// Shared by the script IDE's tests: the IDE library file the engine opens, a
// fixture with started sessions, and readers of what the client stand-in saw.
#pragma once

#include "internal.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace idetest {

// Writes (or removes) rvidelib.rvl beside the test program: "open=" and "resume=" lines.
void WriteIdeLibrary(const std::string &lines);
void RemoveIdeLibrary();
void SetScript(CProgrammableObject &object, const std::string &source);
std::vector<std::string> PostedStatuses();
std::string LastAssert();
// Status texts posted since the first `before` ones.
std::vector<std::string> NewStatuses(size_t before);
// The clipboard's text ("" when it holds none).
std::string ClipboardText();
// The IDE engine's event log of the interface objects.
std::vector<std::string> Events();

// Both sessions started, stopped after each test.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteIdeLibrary("");
        ASSERT_EQ(RVUIRavelInit(), 0);
    }
    void TearDown() override { RVUIRavelTerm(); }
};

// A debug document (id 500) with its debugger window, deleted after each test.
class DebugDocument : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        document = new CRVDDocument(nullptr);
        ASSERT_EQ(document->Init(500), 0);
        window = document->debugger->GethWnd();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        delete document;
        // Nothing of this test may reach the next one's loop.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sessions::TearDown();
    }
    CProgrammableObject *AddButton(const char *script)
    {
        CProgrammableObject *button = new CProgrammableObject("Button1", 1);
        SetScript(*button, script);
        EXPECT_EQ(document->AddScriptObject(button, 0, nullptr), 0);
        return button;
    }
    uint16_t Click(CProgrammableObject *button)
    {
        return document->thread->RaiseEvent((uint32_t)(uintptr_t)button, UI_EVENT_CLICK);
    }
    CRVDDocument *document = nullptr;
    HWND window = nullptr;
};

} // namespace idetest
