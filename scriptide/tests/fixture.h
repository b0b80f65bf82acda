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

} // namespace idetest
