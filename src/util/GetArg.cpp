// src/util/GetArg.cpp
#include "util/GetArg.h"

#include <cmath>
#include <iostream>

#include "util/Error.h"
#include "util/StringTools.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A dash followed by a digit starts a negative number, which is a value, not an option.
bool isOptionArgument(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0' && !isDigit(argument[1]);
}

}  // namespace

void searchValueOfOption(std::string& name, std::string& value, const char* argument) {
    value.clear();
    if (!isOptionArgument(argument)) {
        value = argument;
    } else if (argument[1] == '-') {
        name = argument + 1;
    } else {
        name.assign(1, argument[1]);
        value = argument + 2;
    }
}

void getArg(const char* name, std::string& value, int argc, char** argv,
            std::string defaultValue, bool optional) {
    std::string current;  // name of the option the arguments seen so far belong to
    std::string split;
    std::string result;
    int flagCount = 0;
    int valueCount = 0;
    for (int i = 1; i < argc; ++i) {
        searchValueOfOption(current, split, argv[i]);
        if (current != name) continue;
        if (isOptionArgument(argv[i])) ++flagCount;
        if (!split.empty()) {
            result = split;
            ++valueCount;
        }
    }
    if (flagCount > 1) {
        std::cerr << "You have given too often the option \"" << name << "\"" << std::endl;
        ERROR("Too many options");
    }
    if (valueCount > 1) {
        std::cerr << "You have given too many input of the option \"" << name << "\"" << std::endl;
        ERROR("Too many options");
    }
    bool givenWithoutValue = flagCount == 1 && valueCount == 0;
    if (optional) {
        if (flagCount == 0) result.clear();
        else if (givenWithoutValue && result.empty()) result = defaultValue;
    } else {
        if (givenWithoutValue) {
            std::cerr << "You have chosen the option \"" << name
                      << "\" but havn't specified the value!" << std::endl;
            ERROR("Missing value");
        }
        if (result.empty()) result = defaultValue;
    }
    value = result;
}

namespace {

// The strict conversion's own message names only the text: a line naming the option comes first,
// so that a user with many options sees which one to mend.
template <typename T>
void readNumber(const char* name, T& value, int argc, char** argv, T defaultValue,
                bool (*parses)(const std::string&, T&), T (*convert)(const std::string&)) {
    value = defaultValue;
    std::string text;
    getArg(name, text, argc, argv, "");
    if (text.empty() || parses(text, value)) return;
    std::cerr << "Malformed value of option -" << name << ":" << std::endl;
    convert(text);  // says what is wrong with the text and ends the run
}

}  // namespace

void getArg(const char* name, int& value, int argc, char** argv, int defaultValue) {
    readNumber<int>(name, value, argc, argv, defaultValue, parseInt, ::stoi);
}

void getArg(const char* name, unsigned long& value, int argc, char** argv,
            unsigned long defaultValue) {
    readNumber<unsigned long>(name, value, argc, argv, defaultValue, parseULong, ::stoul);
}

void getArg(const char* name, double& value, int argc, char** argv, double defaultValue) {
    readNumber<double>(name, value, argc, argv, defaultValue, parseDouble, ::stod);
    // Every range check is a comparison, which a value that is no number would pass.
    ERROR_IF(std::isnan(value), "Option -" << name << " needs a number, not \"" << value << "\"!");
}

void getArg(const char* name, bool& value, int argc, char** argv) {
    // A marker no real value is expected to equal: an option given with a value stays false.
    const std::string present = "OptionPresent";
    std::string text;
    getArg(name, text, argc, argv, present, true);
    value = text == present;
}

bool isPresent(const std::string& name, int argc, char** argv) {
    ERROR_IF(name.empty(), "Empty string for option given.");
    const std::string option = "-" + name;
    for (int i = 1; i < argc; ++i)
        if (option == argv[i]) return true;
    return false;
}

OptionReader::OptionReader(int argc, char** argv) : argc(argc), argv(argv) {}

void OptionReader::readFlag(const char* name, bool& value) {
    known[name] = false;
    getArg(name, value, argc, argv);
}

bool OptionReader::isPresent(const char* name) {
    known[name] = false;
    return ::isPresent(name, argc, argv);
}

void OptionReader::refuseUnread(int first) const {
    std::string name;  // the option the arguments seen so far belong to; empty: none yet
    std::string value;
    for (int i = first; i < argc; ++i) {
        searchValueOfOption(name, value, argv[i]);
        const std::map<std::string, bool>::const_iterator option = known.find(name);
        const bool takesValue = option != known.end() && option->second;
        if (isOptionArgument(argv[i]))
            ERROR_IF(option == known.end() || (!value.empty() && !takesValue),
                     "Unknown option \"" << argv[i] << "\"");
        else
            ERROR_IF(!takesValue, "Unexpected argument \"" << argv[i] << "\"");
    }
}
