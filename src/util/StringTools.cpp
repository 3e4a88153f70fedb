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

namespace {

// How a text fails the number rule: no number at its start, or a number that is not the whole
// text or does not fit the type. The fatal conversions word the two cases differently.
enum class NumberText { Ok, NoNumber, WrongFormat };

// Reads the text as a stream reads a number; anything left behind the number is wrong.
template <typename T>
NumberText readWhole(const std::string& text, T& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return NumberText::NoNumber;
    std::istringstream is(text);
    is >> value;
    if (is.fail()) return NumberText::NoNumber;
    return is.peek() == std::char_traits<char>::eof() ? NumberText::Ok : NumberText::WrongFormat;
}

// Decimal digits with an optional sign, the way nearly every number is written: read without a
// stream, which matters where every row of a large alignment holds three of them. Up to 18
// digits, so that the value cannot overflow; false for anything else.
bool readPlainInteger(const std::string& text, long& value) {
    const std::string::size_type first = !text.empty() && (text[0] == '-' || text[0] == '+');
    if (text.size() == first || text.size() - first > 18) return false;
    long v = 0;
    for (std::string::size_type i = first; i < text.size(); ++i) {
        const unsigned int digit = static_cast<unsigned int>(text[i] - '0');
        if (digit > 9) return false;
        v = v * 10 + static_cast<long>(digit);
    }
    value = text[0] == '-' ? -v : v;
    return true;
}

NumberText readLong(const std::string& text, long& value) {
    if (readPlainInteger(text, value)) return NumberText::Ok;
    long double v = 0.0L;
    const NumberText read = readWhole(text, v);
    if (read != NumberText::Ok) return read;
    // The upper bound 2^63 is exact in every floating type, LONG_MAX need not be.
    if (!(v >= static_cast<long double>(LONG_MIN) && v < -static_cast<long double>(LONG_MIN)) ||
        static_cast<long double>(static_cast<long>(v)) != v)
        return NumberText::WrongFormat;
    value = static_cast<long>(v);
    return NumberText::Ok;
}

NumberText readInt(const std::string& text, int& value) {
    long v = 0;
    const NumberText read = readLong(text, v);
    if (read != NumberText::Ok) return read;
    // A value outside the int range is a format error like a fraction.
    if (v < INT_MIN || v > INT_MAX) return NumberText::WrongFormat;
    value = static_cast<int>(v);
    return NumberText::Ok;
}

NumberText readULong(const std::string& text, unsigned long& value) {
    long plain = 0;
    if (readPlainInteger(text, plain) && plain >= 0) {
        value = static_cast<unsigned long>(plain);
        return NumberText::Ok;
    }
    long double v = 0.0L;
    const NumberText read = readWhole(text, v);
    if (read != NumberText::Ok) return read;
    // Negative values cannot be represented, so "-1" is a format error like a fraction.
    if (!(v >= 0.0L && v < 2.0L * static_cast<long double>(1UL << 63)) ||
        static_cast<long double>(static_cast<unsigned long>(v)) != v)
        return NumberText::WrongFormat;
    value = static_cast<unsigned long>(v);
    return NumberText::Ok;
}

// Ends the process for a refused text: which kind of number was expected, then why.
[[noreturn]] void refuseNumber(const std::string& text, const char* kind, NumberText read,
                               const char* noNumber) {
    std::cerr << "\"" << text << "\" is no " << kind << "!!" << std::endl;
    ERROR((read == NumberText::NoNumber ? noNumber : "Wrong format"));
}

}  // namespace

bool parseInt(const std::string& text, int& value) {
    return readInt(text, value) == NumberText::Ok;
}

bool parseLong(const std::string& text, long& value) {
    return readLong(text, value) == NumberText::Ok;
}

bool parseULong(const std::string& text, unsigned long& value) {
    return readULong(text, value) == NumberText::Ok;
}

bool parseDouble(const std::string& text, double& value) {
    return readWhole(text, value) == NumberText::Ok;
}

int stoi(const std::string& text) {
    int value = 0;
    const NumberText read = readInt(text, value);
    if (read != NumberText::Ok) refuseNumber(text, "integer", read, "Integer expected");
    return value;
}

long stol(const std::string& text) {
    long value = 0;
    const NumberText read = readLong(text, value);
    if (read != NumberText::Ok) refuseNumber(text, "long integer", read, "Long expected");
    return value;
}

unsigned long stoul(const std::string& text) {
    unsigned long value = 0;
    const NumberText read = readULong(text, value);
    if (read != NumberText::Ok) refuseNumber(text, "long integer", read, "Long expected");
    return value;
}

double stod(const std::string& text) {
    double value = 0.0;
    const NumberText read = readWhole(text, value);
    if (read != NumberText::Ok) refuseNumber(text, "double", read, "Wrong format");
    return value;
}

// Without a stream: each one builds a locale, and the cluster names ask for millions of numbers.
std::string itos(const int& value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

std::string ltos(const long& value) {
    std::string text;
    appendNumber(text, value);
    return text;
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
