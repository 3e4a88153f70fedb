// src/util/StringTools.h
#pragma once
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

int stoi(const std::string& text);
long stol(const std::string& text);
unsigned long stoul(const std::string& text);
double stod(const std::string& text);

std::string itos(const int& value);
std::string ltos(const long& value);

std::string removeFromString(const std::string& text, char c);
std::string removeFromString(const std::string& text, const std::string& chars);
std::string removeWhiteSpaceFromString(const std::string& text);
std::string translate(const std::string& text, char from, char to);
void upperCase(std::string& text);
std::vector<unsigned int> findPositions(const std::string& text, char c);

// Element count, three blanks, each element followed by one blank, then a line end.
std::ostream& operator<<(std::ostream& os, const Vec<int>& v);
