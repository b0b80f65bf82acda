// An engine instance with objext loaded, and the script-like calls the tests use.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvengine.h"

namespace objext_test {

struct Raised {
    bool raised = false;
    uint16_t number = 0;
    std::string text;
};

// A fresh data directory (the environment file lives there) and one engine
// instance with the library loaded.
class ObjextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RVEngine* engine_ = nullptr;
    std::string dataDir_;

    RVsValue Str(const char* text);
    RVsValue New(const char* className, std::vector<RVsValue> args = {}, uint16_t* status = nullptr);
    RVsValue Get(const RVsValue& object, const char* property);
    RVsValue Call(const RVsValue& object, const char* method, std::vector<RVsValue> args = {},
                  uint16_t* status = nullptr);
    uint16_t Set(const RVsValue& object, const char* property, const RVsValue& value);
    std::string Text(const RVsValue& value);
    std::string DateText(const RVsValue& value);
    Raised LastError();
    // The text of `item` of every document of the database `file`, in note-id
    // order (rich text as plain text); none when it cannot be opened.
    static std::vector<std::string> ItemTexts(const char* file, const char* item);
    // Sets a variable of the environment the library reads.
    void SetEnvironment(const char* name, const char* value);
};

}  // namespace objext_test
