// src/util/GetArg.h
#pragma once
#include <string>

// Command-line option readers. An option is asked for by the text after its first dash: -v as
// "v", --ambiguity as "-ambiguity". Values are looked up in argv[1] .. argv[argc - 1]; a value
// is either attached (-ahg18) or one or more separate arguments after the option (-a hg18).
// Repeated options, repeated values, missing values and malformed numbers end the process.

// Text value. Mandatory mode (optional false): an option given without a value is an error, an
// absent or empty value becomes defaultValue. Optional mode: an option given without a value
// yields defaultValue, an absent option the empty text.
void getArg(const char* name, std::string& value, int argc, char** argv,
            std::string defaultValue, bool optional = false);

// Numeric values: value = defaultValue unless the option carries a value, which is converted
// strictly (::stoi, ::stoul, ::stod).
void getArg(const char* name, int& value, int argc, char** argv, int defaultValue);
void getArg(const char* name, unsigned long& value, int argc, char** argv,
            unsigned long defaultValue);
void getArg(const char* name, double& value, int argc, char** argv, double defaultValue);

// Flag: true only when the option is given without a value.
void getArg(const char* name, bool& value, int argc, char** argv);

// True when some argument equals "-" + name exactly; nothing is consumed or counted.
bool isPresent(const std::string& name, int argc, char** argv);

// Splits one argument. An option argument replaces name ("--pad" gives "-pad", "-d5" gives "d")
// and leaves its attached value, if any, in value; any other argument (including a negative
// number such as "-1") leaves name as it was and becomes the value, so that a separate value is
// credited to the option before it. The caller keeps name from one argument to the next.
void searchValueOfOption(std::string& name, std::string& value, const char* argument);
