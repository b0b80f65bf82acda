// Test entry: starts the panel object over this program's module (which carries
// the toolkit's resources), as the library's attach notice does.
#include <gtest/gtest.h>

#include "facet.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    return RUN_ALL_TESTS();
}
