// src/util/StringTools.h
#pragma once
#include <charconv>
#include <iosfwd>
#include <string>
#include <vector>
#include "util/Vec.h"

// Line readers, tokenizers and the tool's strict number conversions. The conversions never throw:
// bad input writes a diagnostic line and ends the process. Call them as ::stoi(text) so that
// argument-dependent lookup cannot pick std::stoi.

// Characters up to the next line feed (not included) or the end of the stream; a carriage
// return stays in the text.
std::string getLine(std::istream& is);

// All remaining lines, empty lines left out.
std::vector<std::string> getLines(std::istream& is);

// Tokens split at every character of delimiters; empty tokens kept only when keepEmpty.
std::vector<std::string> getTokens(const std::string& text, const std::string& delimiters,
                                   bool keepEmpty);

// Whitespace-separated words.
std::vector<std::string> getTokens(const std::string& text);

// The tool's one rule for numbers in text: the whole text is the number, as a stream reads it,
// with nothing before or after it ("12x", "12 " and " 12" are refused). Integers may be written
// with a zero fraction or an exponent ("3.0", "1e3") and must lie in their type's range. These
// forms answer whether the text is such a number and leave the message to the caller.
bool parseInt(const std::string& text, int& value);
bool parseLong(const std::string& text, long& value);
bool parseULong(const std::string& text, unsigned long& value);
bool parseDouble(const std::string& text, double& value);

// The same rule; a refused text ends the process with a message on standard error.
int stoi(const std::string& text);
long stol(const std::string& text);
unsigned long stoul(const std::string& text);
double stod(const std::string& text);

std::string itos(const int& value);
// Appends an integer as a stream in its default format writes it, without a stream's cost: the
// cluster outputs write tens of millions of numbers.
template <typename T>
void appendNumber(std::string& text, T value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, end.ptr);
}
std::string ltos(const long& value);

std::string removeFromString(const std::string& text, char c);
std::string removeFromString(const std::string& text, const std::string& chars);
std::string removeWhiteSpaceFromString(const std::string& text);
std::string translate(const std::string& text, char from, char to);
void upperCase(std::string& text);
std::vector<unsigned int> findPositions(const std::string& text, char c);

// Element count, three blanks, each element followed by one blank, then a line end.
std::ostream& operator<<(std::ostream& os, const Vec<int>& v);
