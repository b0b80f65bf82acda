// Loads rvsupport.dll the way its callers do: by name, the entries by ordinal.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "rvsupport.h"

// Loads the DLL and looks up its three service entries before a test, then gives its load
// reference back. A derived fixture has to run this SetUp first, because its services come from
// these entries.
class RvSupport : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA("rvsupport.dll");
        ASSERT_NE(module_, nullptr);
        init_ = VXSEntry<VXSServiceInitProc>(module_, VXS_ORD_SERVICEINIT);
        term_ = VXSEntry<VXSServiceTermProc>(module_, VXS_ORD_SERVICETERM);
        getPtr_ = VXSEntry<VXSServiceGetPtrProc>(module_, VXS_ORD_SERVICEGETPTR);
        ASSERT_TRUE(init_ && term_ && getPtr_);
    }
    void TearDown() override {
        // Still null when loading failed, since TearDown runs then too.
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
    VXSServiceInitProc init_ = nullptr;
    VXSServiceTermProc term_ = nullptr;
    VXSServiceGetPtrProc getPtr_ = nullptr;
};
