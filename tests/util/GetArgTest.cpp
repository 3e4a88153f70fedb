// tests/util/GetArgTest.cpp
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util/GetArg.h"
#include "util/TestArgv.h"

// Checks the command-line readers at three levels: splitting one argument, looking up one option
// in a whole argv, and refusing arguments that no lookup took. Names are given without their first
// dash, so "-prune" asks for --prune and "a" asks for -a. The tables start from stale values, so a
// reader that forgets to store its result shows. The death tests run their statement in a child
// process and check its exit code and error output, which leaves the variables of the test itself
// unchanged.
TEST(GetArg, SplitsOneArgumentIntoNameAndValue) {
    struct Case { std::string argument, name, value; } cases[] = {
        {"--pad", "-pad", ""},
        {"-d5", "d", "5"},
        {"-d", "d", ""},
        {"-same-chrom", "s", "ame-chrom"},  // one dash: a single letter with a value
        {"-1", "before", "-1"},             // a negative number is a value
        {"hg18", "before", "hg18"},
        {"-", "before", "-"},
        {"-a" + std::string(5000, 'x'), "a", std::string(5000, 'x')},
        {"--" + std::string(5000, 'y'), "-" + std::string(5000, 'y'), ""},
    };
    for (const Case& c : cases) {
        // Both strings start as markers. A plain word such as "hg18" must leave name at "before"
        // and land in value, while "-d" must set name and clear "stale" to an empty value.
        std::string name = "before";
        std::string value = "stale";
        searchValueOfOption(name, value, c.argument.c_str());
        EXPECT_EQ(name, c.name) << c.argument;
        EXPECT_EQ(value, c.value) << c.argument;
    }
}

// One dash takes one letter and treats the rest as its value, so "-ambiguity" read as "a" gives
// "mbiguity". The row with -o directly after the program name shows that the search already covers
// argv[1].
TEST(GetArg, ReadsTextValuesAttachedOrSeparate) {
    struct Case { std::vector<std::string> args; const char* name; std::string expected; } cases[] = {
        {{"q", "in.maf", "-a", "hg18"}, "a", "hg18"},
        {{"q", "in.maf", "-ahg18"}, "a", "hg18"},
        {{"q", "in.maf", "--a", "hg18"}, "a", "dflt"},        // --a is the long option "-a"
        {{"q", "in.maf", "--a", "hg18"}, "-a", "hg18"},
        {{"q", "in.maf", "-ambiguity"}, "a", "mbiguity"},
        {{"q", "in.maf", "-v", "2"}, "a", "dflt"},            // absent
        {{"q", "-o", "r.bed"}, "o", "r.bed"},
        {{"q", "in.maf", "-o", std::string(10000, 'r')}, "o", std::string(10000, 'r')},
    };
    for (const Case& c : cases) {
        TestArgv args(c.args);
        // Neither outcome may keep this text: a given option stores its value, an absent one
        // stores "dflt".
        std::string value = "stale";
        getArg(c.name, value, args.argc(), args.argv(), "dflt");
        EXPECT_EQ(value, c.expected) << c.args.back() << " as " << c.name;
    }
}

// With the last argument true there are three outcomes: the given value, the default when the
// option stands without one, and an empty string when it is absent. Without that argument, an
// absent option gives the default instead.
TEST(GetArg, OptionalModeTellsAbsentFromGivenWithoutValue) {
    TestArgv given{"q", "in.maf", "--check", "-v", "1"};
    TestArgv withValue{"q", "in.maf", "--check", "yes"};
    TestArgv absent{"q", "in.maf", "-v", "1"};
    // The three calls share this string and must take it from "dflt" to "yes" to empty, so a call
    // that stored nothing would leave the result of the one before.
    std::string value;
    getArg("-check", value, given.argc(), given.argv(), "dflt", true);
    EXPECT_EQ(value, "dflt");
    getArg("-check", value, withValue.argc(), withValue.argv(), "dflt", true);
    EXPECT_EQ(value, "yes");
    getArg("-check", value, absent.argc(), absent.argv(), "dflt", true);
    EXPECT_EQ(value, "");
}

TEST(GetArg, TypedReadersConvertOrKeepTheDefault) {
    // The "-1" after --strand2 has to be taken as its value, although it starts with a dash like
    // an option.
    TestArgv args{"q", "in.maf", "--strand2", "-1", "--prune", "12", "--density", "0.25"};
    int i = 0;
    getArg("-strand2", i, args.argc(), args.argv(), 1);
    EXPECT_EQ(i, -1);
    // "-strand" is only the beginning of "-strand2". A match by prefix would give -1 again instead
    // of the default 7.
    getArg("-strand", i, args.argc(), args.argv(), 7);
    EXPECT_EQ(i, 7);
    unsigned long ul = 0;
    getArg("-prune", ul, args.argc(), args.argv(), 3UL);
    EXPECT_EQ(ul, 12UL);
    getArg("-block-max", ul, args.argc(), args.argv(), 3UL);
    EXPECT_EQ(ul, 3UL);
    double d = 0.0;
    getArg("-density", d, args.argc(), args.argv(), 1.0);
    // 0.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(d, 0.25);
    getArg("-emax", d, args.argc(), args.argv(), -1.0);
    EXPECT_EQ(d, -1.0);
}

// A flag is true only when the next argument is no value: "--noself -a" counts as alone, "--noself
// yes" does not.
TEST(GetArg, FlagIsTrueOnlyWithoutValue) {
    TestArgv alone{"q", "in.maf", "--noself", "-a", "hg18"};
    TestArgv withValue{"q", "in.maf", "--noself", "yes"};
    TestArgv absent{"q", "in.maf", "-a", "hg18"};
    bool flag = false;
    getArg("-noself", flag, alone.argc(), alone.argv());
    EXPECT_TRUE(flag);
    // The flag is still true from the check above, so the false expected next has to be stored by
    // this call.
    getArg("-noself", flag, withValue.argc(), withValue.argv());
    EXPECT_FALSE(flag);
    // Set back to true, so that the call for the absent flag has to store false itself.
    flag = true;
    getArg("-noself", flag, absent.argc(), absent.argv());
    EXPECT_FALSE(flag);
}

TEST(GetArg, IsPresentMatchesWholeArgumentsOnly) {
    // The last argument is one letter longer than the name asked for below, which must therefore
    // not be found.
    TestArgv args{"-same-chrom", "in.maf", "--same-chrom", "--same-chrom", "-e", "--cluster-filter-onx"};
    EXPECT_TRUE(isPresent("-same-chrom", args.argc(), args.argv()));  // repeats are not counted
    EXPECT_TRUE(isPresent("e", args.argc(), args.argv()));
    EXPECT_FALSE(isPresent("-cluster-filter-on", args.argc(), args.argv()));
    TestArgv programOnly{"-same-chrom", "in.maf"};  // argv[0] is never an option
    EXPECT_FALSE(isPresent("-same-chrom", programOnly.argc(), programOnly.argv()));
}

TEST(GetArgDeathTest, RejectsRepeatsMissingValuesAndEmptyNames) {
    TestArgv twoValues{"q", "in.maf", "-v", "2", "3"};
    TestArgv twoOptions{"q", "in.maf", "-v", "1", "-v", "2"};
    TestArgv twoFlags{"q", "in.maf", "--opposite", "--opposite"};
    // Here -v is followed by another option, so it has no value. The default "1" passed below does
    // not help: a default stands in for an absent option, not for one left incomplete.
    TestArgv noValue{"q", "in.maf", "-v", "-a", "hg18"};
    std::string value;
    bool flag = false;
    EXPECT_EXIT(getArg("v", value, twoValues.argc(), twoValues.argv(), ""),
                ::testing::ExitedWithCode(1),
                "You have given too many input of the option \"v\"\nToo many options");
    EXPECT_EXIT(getArg("v", value, twoOptions.argc(), twoOptions.argv(), ""),
                ::testing::ExitedWithCode(1),
                "You have given too often the option \"v\"\nToo many options");
    EXPECT_EXIT(getArg("-opposite", flag, twoFlags.argc(), twoFlags.argv()),
                ::testing::ExitedWithCode(1), "too often the option \"-opposite\"");
    EXPECT_EXIT(getArg("v", value, noValue.argc(), noValue.argv(), "1"),
                ::testing::ExitedWithCode(1),
                "You have chosen the option \"v\" but havn't specified the value!\nMissing value");
    EXPECT_EXIT(isPresent("", noValue.argc(), noValue.argv()), ::testing::ExitedWithCode(1),
                "Empty string for option given.");
}

namespace {

// Reads what a small tool would: -a and -v with values, --cluster with a number, --noself and
// -p as flags, --same-chrom by presence; then refuses what no read took, from argv[2] on.
void readAndRefuse(const std::vector<std::string>& words) {
    TestArgv args(words);
    OptionReader reader(args.argc(), args.argv());
    // The values read are thrown away; what counts here is which arguments the reads take.
    std::string text;
    int number = 0;
    double cutoff = 0.0;
    bool flag = false;
    reader.read("a", text, std::string());
    reader.read("v", number, 1);
    reader.read("-cluster", cutoff, 40.0);
    reader.readFlag("-noself", flag);
    reader.readFlag("p", flag);
    // The answer is not used, but asking is what makes --same-chrom a known option for the check
    // below.
    reader.isPresent("-same-chrom");
    // This has to follow every read, since an option not yet asked for would be refused. Starting
    // at 2 skips the program name and the input file.
    reader.refuseUnread(2);
}

}  // namespace

TEST(GetArgDeathTest, OptionReaderTakesEveryArgumentOfItsReads) {
    const std::vector<std::string> cases[] = {
        {"q", "in.maf"},
        {"q", "in.maf", "-a", "hg18", "-v2", "--cluster", "-1", "--noself", "-p", "--same-chrom"},
        {"q", "in.maf", "-ahg18", "--cluster", "30", "-v", "-3"},  // negative numbers are values
        {"q", "-weird.maf", "-p"},  // the file name is never looked at
    };
    // EXPECT_EXIT needs a statement that ends its process. The exit with 0 is reached only if
    // nothing was refused, as a refusal exits with 1 before it.
    for (const std::vector<std::string>& words : cases)
        EXPECT_EXIT({ readAndRefuse(words); std::exit(0); }, ::testing::ExitedWithCode(0), "")
            << ::testing::PrintToString(words);
}

TEST(GetArgDeathTest, OptionReaderRefusesUnknownOptionsAndStrayArguments) {
    // The patterns are anchored at both ends, so the message must be all that is printed. "-1" is
    // reported as an argument and not as an option, because a negative number counts as a value;
    // after the flag -p, which takes none, "-2" is left over in the same way.
    struct Case { std::vector<std::string> words; std::string message; } cases[] = {
        {{"q", "in.maf", "--clustr", "30"}, "^Unknown option \"--clustr\"\n$"},
        {{"q", "in.maf", "-v", "2", "-x"}, "^Unknown option \"-x\"\n$"},
        {{"q", "in.maf", "-noself"}, "^Unknown option \"-noself\"\n$"},  // one dash: -n
        {{"q", "in.maf", "--"}, "^Unknown option \"--\"\n$"},
        {{"q", "in.maf", "-px"}, "^Unknown option \"-px\"\n$"},  // a flag with a value attached
        {{"q", "in.maf", "other.maf"}, "^Unexpected argument \"other.maf\"\n$"},
        {{"q", "in.maf", "-1"}, "^Unexpected argument \"-1\"\n$"},
        {{"q", "in.maf", "--noself", "x"}, "^Unexpected argument \"x\"\n$"},
        {{"q", "in.maf", "-p", "-2"}, "^Unexpected argument \"-2\"\n$"},
        {{"q", "in.maf", "--same-chrom", "x", "-a", "hg18"}, "^Unexpected argument \"x\"\n$"},
        {{"q", "-weird.maf", "x"}, "^Unexpected argument \"x\"\n$"},  // not a value of -w
    };
    for (const Case& c : cases)
        EXPECT_EXIT(readAndRefuse(c.words), ::testing::ExitedWithCode(1), c.message)
            << ::testing::PrintToString(c.words);
}

// The C library's strtod accepts "nan", so a successful conversion alone does not prove a usable
// number. The pattern asks only for the quoted word, which fits a message from either place.
TEST(GetArgDeathTest, NumberReaderRefusesWhatIsNoNumber) {
    TestArgv args{"q", "in.maf", "--emax", "nan"};
    double value = 0.0;
    // Refused by the conversion or, should that ever take it, by the reader.
    EXPECT_EXIT(getArg("-emax", value, args.argc(), args.argv(), -1.0),
                ::testing::ExitedWithCode(1), "\"nan\"");
}
