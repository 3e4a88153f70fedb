// src/util/GetArg.h
#pragma once
#include <map>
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
// strictly (::stoi, ::stoul, ::stod); a double that is not a number ends the process.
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

// The options of one command line. Each read records the name it asks for, whether the option
// takes a value and the reader used, so that once every option is read the arguments that no
// read took can be refused: the reads are the one list of the tool's options.
class OptionReader {
public:
    // argv must outlive the reader.
    OptionReader(int argc, char** argv);
    // getArg for a text or a number: the option takes a value.
    template <typename T, typename D>
    void read(const char* name, T& value, const D& defaultValue) {
        known[name] = true;
        getArg(name, value, argc, argv, defaultValue);
    }
    // getArg for a flag: the option takes no value.
    void readFlag(const char* name, bool& value);
    // isPresent: the option takes no value.
    bool isPresent(const char* name);
    // Ends the process at the first of argv[first] .. argv[argc - 1] that no read took: an
    // option never asked for, or one that takes no value given with an attached value
    // ("Unknown option"), or a value that follows no option or an option without a value
    // ("Unexpected argument").
    void refuseUnread(int first) const;

private:
    int argc;
    char** argv;
    std::map<std::string, bool> known;  // option name, as asked for: whether it takes a value
};
