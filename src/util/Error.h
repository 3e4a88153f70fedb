// src/util/Error.h
#pragma once
#include <cstdlib>
#include <iostream>

// Every fatal condition ends the process here: message and line end on standard error, status 1.
// std::exit flushes standard output, so progress written before the error is kept.
#define ERROR(message)                         \
    do {                                       \
        std::cerr << message << std::endl;     \
        std::exit(1);                          \
    } while (0)

#define ERROR_IF(condition, message)           \
    do {                                       \
        if (condition) ERROR(message);         \
    } while (0)
