// mkqsf <description file> <database path>: writes a database from its description.
#include "qsfgen.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Reads the whole description into memory, has qsfgen::Make build the database from it, and turns
// the outcome into a message and an exit code.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkqsf <description file> <database path>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkqsf: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Comes before Make uses the core; both outcomes then reach OSTerm.
    OSInit(0);
    std::string error;
    bool ok = qsfgen::Make(argv[2], text.str(), &error);
    if (!ok)
        std::fprintf(stderr, "mkqsf: %s\n", error.c_str());
    OSTerm();
    return ok ? 0 : 1;
}
