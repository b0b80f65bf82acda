// mkmaildb <description file>: makes the mail databases it describes (see
// maildb.h). Relative database paths lie in the core's data directory.
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "maildb.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkmaildb <description file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mkmaildb: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!MakeMailDatabases(text.str(), &error)) {
        fprintf(stderr, "mkmaildb: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
