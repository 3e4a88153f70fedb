// src/util/StringTools.cpp
#include "util/StringTools.h"

#include <cctype>
#include <cmath>
#include <climits>
#include <istream>
#include <ostream>
#include <sstream>

#include "util/Error.h"

std::string getLine(std::istream& is) {
    std::string line;
    std::getline(is, line);
    return line;
}

std::vector<std::string> getLines(std::istream& is) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(is, line)) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> getTokens(const std::string& text, const std::string& delimiters,
                                   bool keepEmpty) {
    std::vector<std::string> tokens;
    if (text.empty()) return tokens;
    std::string::size_type tokenStart = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (delimiters.find(text[i]) == std::string::npos) continue;
        if (i > tokenStart || keepEmpty) tokens.push_back(text.substr(tokenStart, i - tokenStart));
        tokenStart = i + 1;
    }
    if (tokenStart < text.size()) tokens.push_back(text.substr(tokenStart));
    return tokens;
}

std::vector<std::string> getTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream is(text);
    std::string word;
    while (is >> word) tokens.push_back(word);
    return tokens;
}

int stoi(const std::string& text) {
    std::istringstream is(text);
    double value = 0.0;
    is >> value;
    if (is.fail()) {
        std::cerr << "\"" << text << "\" is no integer!!" << std::endl;
        ERROR("Integer expected");
    }
    // A value outside the int range cannot equal its truncation, so it is a format error too.
    if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)) ||
        static_cast<double>(static_cast<int>(value)) != value) {
        std::cerr << "\"" << text << "\" is no integer!!" << std::endl;
        ERROR("Wrong format");
    }
    return static_cast<int>(value);
}

long stol(const std::string& text) {
    std::istringstream is(text);
    long double value = 0.0L;
    is >> value;
    if (is.fail()) {
        std::cerr << "\"" << text << "\" is no long integer!!" << std::endl;
        ERROR("Long expected");
    }
    // The upper bound 2^63 is exact in every floating type, LONG_MAX need not be.
    if (!(value >= static_cast<long double>(LONG_MIN) &&
          value < -static_cast<long double>(LONG_MIN)) ||
        static_cast<long double>(static_cast<long>(value)) != value) {
        std::cerr << "\"" << text << "\" is no long integer!!" << std::endl;
        ERROR("Wrong format");
    }
    return static_cast<long>(value);
}

unsigned long stoul(const std::string& text) {
    std::istringstream is(text);
    long double value = 0.0L;
    is >> value;
    if (is.fail()) {
        std::cerr << "\"" << text << "\" is no long integer!!" << std::endl;
        ERROR("Long expected");
    }
    // Negative values cannot be represented, so "-1" is a format error like a fraction.
    if (!(value >= 0.0L && value < 2.0L * static_cast<long double>(1UL << 63)) ||
        static_cast<long double>(static_cast<unsigned long>(value)) != value) {
        std::cerr << "\"" << text << "\" is no long integer!!" << std::endl;
        ERROR("Wrong format");
    }
    return static_cast<unsigned long>(value);
}

double stod(const std::string& text) {
    std::istringstream is(text);
    double value = 0.0;
    is >> value;
    if (is.fail()) {
        std::cerr << "\"" << text << "\" is no double!!" << std::endl;
        ERROR("Wrong format");
    }
    return value;
}

std::string itos(const int& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string ltos(const long& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string removeFromString(const std::string& text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char ch : text)
        if (ch != c) result += ch;
    return result;
}

std::string removeFromString(const std::string& text, const std::string& chars) {
    std::string result;
    result.reserve(text.size());
    for (char ch : text)
        if (chars.find(ch) == std::string::npos) result += ch;
    return result;
}

std::string removeWhiteSpaceFromString(const std::string& text) {
    return removeFromString(text, std::string(" \t\n\r"));
}

std::string translate(const std::string& text, char from, char to) {
    std::string result(text);
    for (char& ch : result)
        if (ch == from) ch = to;
    return result;
}

void upperCase(std::string& text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

std::vector<unsigned int> findPositions(const std::string& text, char c) {
    std::vector<unsigned int> positions;
    for (std::string::size_type i = 0; i < text.size(); ++i)
        if (text[i] == c) positions.push_back(static_cast<unsigned int>(i));
    return positions;
}

std::ostream& operator<<(std::ostream& os, const Vec<int>& v) {
    os << v.size() << "   ";
    for (int x : v) os << x << " ";
    os << std::endl;
    return os;
}
