// src/app/quilven.cpp
#include <iostream>

#include "app/ZentrikMain.h"
#include "util/OutputFile.h"
#include "util/TextConstants.h"

int main(int argc, char** argv) {
    // Before any file is opened, so that none can take the place of a closed stdout or stderr.
    guardStandardDescriptors();
    // Asked for by scripts that read the answer: no welcome line before it.
    if (ZentrikMain::writeRequestedInformation(argc, argv, std::cout)) {
        checkStandardOutput();
        return 0;
    }
    // Written before anything else, so that even a usage error shows which version ran.
    std::cout << "# Welcome to QUILVEN (v" << QUILVEN_VERSION
              << "), the alignment covariation finder." << std::endl;
    ZentrikMain app(argc, argv, std::cout);
    app.parseCommandLine();
    return app.run();
}
