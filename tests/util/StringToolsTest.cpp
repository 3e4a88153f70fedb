// tests/util/StringToolsTest.cpp
#include <gtest/gtest.h>

#include <sstream>

#include "util/StringTools.h"

TEST(StringTools, TokenizingKeepsEmptyTokensOnlyOnRequest) {
    EXPECT_EQ(getTokens("a,,b,", ",", true), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(getTokens("a,,b,", ",", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(getTokens(",a", ",", true), (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(getTokens("", ",", true).empty());
}
