// src/util/Error.h
#pragma once
#include <cstdlib>
#include <iostream>

#ifndef QUILVEN_FUZZ
// Every fatal condition ends the process here: message and line end on standard error, status 1.
// std::exit flushes standard output, so progress written before the error is kept.
#define ERROR(message)                         \
    do {                                       \
        std::cerr << message << std::endl;     \
        std::exit(1);                          \
    } while (0)
#else
#include <sstream>
#include <string>
// The fuzzing build only: libFuzzer takes an exit inside its target for a crash, while refusing
// bad input is what the tool should do, so each harness catches this in place of the exit.
struct QuilvenRefusal {
    std::string message;
};
#define ERROR(message)                               \
    do {                                             \
        std::ostringstream quilvenRefusalText;       \
        quilvenRefusalText << message;               \
        throw QuilvenRefusal{quilvenRefusalText.str()}; \
    } while (0)
#endif

#define ERROR_IF(condition, message)           \
    do {                                       \
        if (condition) ERROR(message);         \
    } while (0)
