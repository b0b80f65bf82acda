// Entry of the core library's tests. With "--env-set NAME VALUE DATADIR" the
// program instead sets one environment variable as a second process would;
// with "--db-add-notes DATADIR FILE COUNT" it adds notes to a database.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "corelib.h"

int AddNotesAsChild(const char* dataDir, const char* file, int count);

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--env-set") == 0) {
        SetEnvironmentVariableA("OMBRA_DATA", argv[4]);
        OSInit(0);
        CoreStatus status = OSSetEnvironmentVariable(argv[2], argv[3]);
        OSTerm();
        return status;
    }
    if (argc == 5 && std::strcmp(argv[1], "--db-add-notes") == 0)
        return AddNotesAsChild(argv[2], argv[3], std::atoi(argv[4]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
