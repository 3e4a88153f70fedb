// tests/util/StringToolsTest.cpp
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "util/StringTools.h"

// With true, empty tokens at the start or between separators are kept, but a separator at the end
// adds none: "a,,b," gives three tokens, not four. An empty text gives no token even then.
TEST(StringTools, TokenizingKeepsEmptyTokensOnlyOnRequest) {
    EXPECT_EQ(getTokens("a,,b,", ",", true), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(getTokens("a,,b,", ",", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(getTokens(",a", ",", true), (std::vector<std::string>{"", "a"}));
    // The separator argument is a set of characters, so ',' and ';' each split on their own.
    EXPECT_EQ(getTokens("a;b,c", ",;", false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(getTokens("abc", ",", true), (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(getTokens("", ",", true).empty());
    // Without further arguments the text splits at blanks, tabs and line ends, and runs of them
    // leave no empty tokens.
    EXPECT_EQ(getTokens("  s hg18.chr1\t100 \n"),
              (std::vector<std::string>{"s", "hg18.chr1", "100"}));
    EXPECT_TRUE(getTokens(" \t ").empty());
}

TEST(StringTools, LineReadersKeepCarriageReturnsAndDropEmptyLines) {
    std::istringstream one("a b\r\n\nlast");
    EXPECT_EQ(getLine(one), "a b\r");
    // getLine returns the empty string for an empty line and again at the end of the stream, so
    // the result alone does not tell a caller that the input is used up.
    EXPECT_EQ(getLine(one), "");
    EXPECT_EQ(getLine(one), "last");  // no line end before the end of the stream
    EXPECT_EQ(getLine(one), "");
    std::istringstream all("x\n\n\ny\nz");
    EXPECT_EQ(getLines(all), (std::vector<std::string>{"x", "y", "z"}));
    std::istringstream longLine(std::string(100000, 'A') + "\nB");
    EXPECT_EQ(getLines(longLine).front().size(), 100000u);
}

TEST(StringTools, StrictConversionsAcceptWholeNumbers) {
    EXPECT_EQ(::stoi("42"), 42);
    EXPECT_EQ(::stoi("-5"), -5);
    EXPECT_EQ(::stoi("+5"), 5);
    // A fraction or an exponent is accepted as long as the value is whole: 1e3 is 1000, while 2.5
    // is refused in the death test below.
    EXPECT_EQ(::stoi("3.0"), 3);
    EXPECT_EQ(::stoi("1e3"), 1000);
    EXPECT_EQ(::stoi("2147483647"), INT_MAX);
    EXPECT_EQ(::stoi("-2147483648"), INT_MIN);
    EXPECT_EQ(::stol("9000000000"), 9000000000L);
    EXPECT_EQ(::stol("-12"), -12L);
    EXPECT_EQ(::stol("999999999999999999"), 999999999999999999L);  // the longest plain form
    EXPECT_EQ(::stol("-9223372036854775808"), LONG_MIN);
    EXPECT_EQ(::stoul("18446744073709551615"), ULONG_MAX);
    EXPECT_EQ(::stoul("0"), 0UL);
    EXPECT_EQ(::stod("2.5"), 2.5);
    EXPECT_EQ(::stod("-1e-3"), -0.001);
}

// The non-fatal forms follow the same rule: a number with anything before or after it is none.
TEST(StringTools, ParseFormsRefuseTrailingAndLeadingText) {
    struct Case { std::string text; bool isInt, isLong, isULong, isDouble; } cases[] = {
        {"12", true, true, true, true},
        {"12x", false, false, false, false},  // ::stoi once read this as 12
        {"12 ", false, false, false, false},
        {" 12", false, false, false, false},
        {"12\r", false, false, false, false},  // a carriage return left on a line
        {"1.5", false, false, false, true},
        {"2.5abc", false, false, false, false},
        {"-1", true, true, false, true},
        {"3000000000", false, true, true, true},
        {"1e3", true, true, true, true},
        {"0x10", false, false, false, false},
        {"", false, false, false, false},
        {"-", false, false, false, false},
        {"nan", false, false, false, false},
    };
    // Every text goes through all four forms, since the answer depends on range and sign too:
    // 3000000000 is above INT_MAX but fits a long, and -1 fits all but the unsigned form. This
    // loop checks the returned flag, not the stored number.
    for (const Case& c : cases) {
        int i = 0;
        long l = 0;
        unsigned long u = 0;
        double d = 0;
        EXPECT_EQ(parseInt(c.text, i), c.isInt) << '"' << c.text << '"';
        EXPECT_EQ(parseLong(c.text, l), c.isLong) << '"' << c.text << '"';
        EXPECT_EQ(parseULong(c.text, u), c.isULong) << '"' << c.text << '"';
        EXPECT_EQ(parseDouble(c.text, d), c.isDouble) << '"' << c.text << '"';
    }
    long value = 0;
    EXPECT_TRUE(parseLong("-2147483649", value));
    EXPECT_EQ(value, -2147483649L);
}

TEST(StringToolsDeathTest, StrictConversionsRejectWithTheirMessages) {
    struct Case { std::string text; int (*convert)(const std::string&); std::string message; };
    // Each conversion is wrapped so that one table holds all four result types.
    int (*toInt)(const std::string&) = [](const std::string& t) { return ::stoi(t); };
    // The comparison with 0 only turns the result into an int; the conversion is expected to exit
    // before it is made.
    int (*toLong)(const std::string&) = [](const std::string& t) { return int(::stol(t) != 0); };
    int (*toULong)(const std::string&) = [](const std::string& t) { return int(::stoul(t) != 0); };
    int (*toDouble)(const std::string&) = [](const std::string& t) { return int(::stod(t) != 0); };
    Case cases[] = {
        {"2.5", toInt, "\"2.5\" is no integer!!\nWrong format"},
        {"abc", toInt, "\"abc\" is no integer!!\nInteger expected"},
        {"", toInt, "\"\" is no integer!!\nInteger expected"},
        {"3000000000", toInt, "\"3000000000\" is no integer!!\nWrong format"},
        {"-2147483649", toInt, "is no integer!!\nWrong format"},
        {"x1", toLong, "\"x1\" is no long integer!!\nLong expected"},
        {"1.5", toLong, "\"1.5\" is no long integer!!\nWrong format"},
        {"9223372036854775808", toLong, "is no long integer!!\nWrong format"},
        {"-1", toULong, "\"-1\" is no long integer!!\nWrong format"},
        {"18446744073709551616", toULong, "is no long integer!!\nWrong format"},
        {"many", toULong, "\"many\" is no long integer!!\nLong expected"},
        {"7x", toInt, "\"7x\" is no integer!!\nWrong format"},
        {" 42", toInt, "\" 42\" is no integer!!\nInteger expected"},
        {"12 ", toLong, "\"12 \" is no long integer!!\nWrong format"},
        {"5k", toULong, "\"5k\" is no long integer!!\nWrong format"},
        {"2.5abc", toDouble, "\"2.5abc\" is no double!!\nWrong format"},
        {"abc", toDouble, "\"abc\" is no double!!\nWrong format"},
        {"1e999", toDouble, "\"1e999\" is no double!!\nWrong format"},
    };
    // Each conversion runs in a child process, so its exit leaves the other cases to run. The
    // message is a regular expression searched for in the error output, which is why some rows can
    // give only a part of it.
    for (const Case& c : cases)
        EXPECT_EXIT(c.convert(c.text), ::testing::ExitedWithCode(1), c.message) << c.text;
}

TEST(StringTools, NumbersPrintAsAStreamWritesThem) {
    EXPECT_EQ(itos(-42), "-42");
    EXPECT_EQ(itos(0), "0");
    EXPECT_EQ(ltos(LONG_MAX), "9223372036854775807");
    EXPECT_EQ(ltos(-3000000000L), "-3000000000");
    // The cluster table and names write these without a stream: the text must stay the same.
    const long values[] = {0,       1,         -1,        9,          10,       -10,
                           99999,   100000,    INT_MAX,   INT_MIN,    INT_MAX + 1L,
                           LONG_MAX, LONG_MIN, 1234567890123L};
    for (long value : values) {
        std::ostringstream stream;
        stream << value;
        EXPECT_EQ(ltos(value), stream.str());
        std::string appended = "x";
        // The text starts as "x" to show that appendNumber adds to what is there and does not
        // replace it.
        appendNumber(appended, value);
        EXPECT_EQ(appended, "x" + stream.str());
        // Only values that the narrower types can hold go on: 2147483648 cast to int, or -1 cast
        // to size_t, would print as another number than the stream's.
        if (value < INT_MIN || value > INT_MAX) continue;
        EXPECT_EQ(itos(static_cast<int>(value)), stream.str());
        if (value < 0) continue;
        appended.clear();
        appendNumber(appended, static_cast<size_t>(value));
        EXPECT_EQ(appended, stream.str()) << "size_t";
        appended.clear();
        appendNumber(appended, static_cast<unsigned int>(value));
        EXPECT_EQ(appended, stream.str()) << "unsigned int";
    }
    std::ostringstream largest;
    largest << ULONG_MAX;
    std::string appended;
    // ULONG_MAX is beyond LONG_MAX, so a detour through a signed long would print -1.
    appendNumber(appended, ULONG_MAX);
    EXPECT_EQ(appended, largest.str());
}

TEST(StringTools, CharacterRemovalAndReplacement) {
    EXPECT_EQ(removeFromString("A-C--G", '-'), "ACG");
    // The string is a set of characters to drop, not a sequence: "-." as such does not occur in
    // the text.
    EXPECT_EQ(removeFromString("A-C.G", std::string("-.")), "ACG");
    EXPECT_EQ(removeFromString("", '-'), "");
    EXPECT_EQ(removeWhiteSpaceFromString(" A\tC\nG\rT "), "ACGT");
    EXPECT_EQ(translate("ACUGU", 'U', 'T'), "ACTGT");
    std::string text = "acgT-n.";
    upperCase(text);
    EXPECT_EQ(text, "ACGT-N.");
    EXPECT_EQ(findPositions("a-b--", '-'), (std::vector<unsigned int>{1, 3, 4}));
    EXPECT_TRUE(findPositions("abc", '-').empty());
}

TEST(StringTools, VectorOfIntsPrintsCountThenElements) {
    // The count is followed by three spaces, each element by one space, and a newline ends the
    // vector, so an empty one still prints its count of 0 and a line end.
    std::ostringstream os;
    os << Vec<int>{3, -1, 7} << Vec<int>();
    EXPECT_EQ(os.str(), "3   3 -1 7 \n0   \n");
}
