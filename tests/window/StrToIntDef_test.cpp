// Tests of reading an adjustment edit's text as a number.
#include "window/StrToIntDef.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(StrToIntDef, ReadsWholeNumbersAndFallsBackOtherwise) {
    struct Case {
        const char* text;
        int expected;
    };
    // No case expects -7, so a fallback can never pass as a parsed value.
    constexpr int Default = -7;
    // Leading blanks and a sign are accepted, "$", "x" and "0x" in either case start hex, trailing
    // text fails, and results must fit an int; the smallest int is written as -2147483647 - 1
    // because 2147483648 alone is not an int literal.
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"+5", 5},
        {" 5", 5},
        {"  -12", -12},
        {"$10", 16},
        {"x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"2147483648", Default},
        {"-2147483649", Default},
        {"$80000000", Default},
        {"99999999999999999999", Default},
        {"", Default},
        {" ", Default},
        {"-", Default},
        {"+", Default},
        {"$", Default},
        {"0x", Default},
        {"5 ", Default},
        {"ab", Default},
        {"1a", Default},
        {"- 5", Default},
        {"--5", Default},
        {"$g", Default},
        {"1.5", Default},
        {"\xd9\xa3", Default}, // an Arabic-Indic digit is no decimal digit here
    };
    for (const Case& c : cases) {
        // Labels each failure with the input text.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lumaq::StrToIntDef(QString::fromUtf8(c.text), Default), c.expected);
    }
}

} // namespace
