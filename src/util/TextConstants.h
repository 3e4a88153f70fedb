// src/util/TextConstants.h
#pragma once
#include <string>

// The two gap characters of an alignment row; every other character is a residue.
static const std::string GAP_CHARS = "-.";
static const std::string LOWER_LETTER_STRING = "abcdefghijklmnopqrstuvwxyz";
static const std::string UPPER_LETTER_STRING = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static const std::string LETTER_STRING = UPPER_LETTER_STRING + LOWER_LETTER_STRING;
static const std::string DIGIT_STRING = "0123456789";

// Version text shared by the welcome line, the result-file header and --version; the build sets
// it from the project's version.
static const std::string QUILVEN_VERSION = QUILVEN_PROJECT_VERSION;
