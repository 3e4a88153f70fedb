// src/app/quilven.cpp
#include <iostream>

#include "util/TextConstants.h"

int main(int, char**) {
    std::cout << "# Welcome to QUILVEN (v" << QUILVEN_VERSION
              << "), the alignment covariation finder." << std::endl;
    return 1;
}
