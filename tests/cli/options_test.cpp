// lumaqc's command line read by the library itself: argument orders and the values they give.
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumaqc::ParseCommandLine;
using lumaqc::ParsedCommandLine;

struct Order {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> inputs;
    std::string output;
};

TEST(LumaqcOptions, OptionsGoBeforeBetweenOrAfterTheInputs) {
    const std::vector<Order> orders = {
        {"options first", {"-t", "4", "-o", "brin.s", "brin.png"}, {"brin.png"}, "brin.s"},
        {"options after the input",
         {"brin.png", "-t", "4", "-o", "brin.s"},
         {"brin.png"},
         "brin.s"},
        {"a Makefile's rule", {"-t", "4", "brin.png", "-f", "s"}, {"brin.png"}, ""},
        {"between inputs", {"a.png", "-o", "out/", "b.png", "-f", "c"}, {"a.png", "b.png"}, "out/"},
        {"long options with '='", {"a.png", "--output=x.c", "--tiles=8"}, {"a.png"}, "x.c"},
        {"'--' ends the options", {"-f", "c", "--", "-o", "a.png"}, {"-o", "a.png"}, ""},
        {"standard input among options", {"-f", "c", "-", "-o", "x.c"}, {"-"}, "x.c"},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        std::vector<std::string> arguments{"lumaqc"};
        arguments.insert(arguments.end(), order.arguments.begin(), order.arguments.end());
        const ParsedCommandLine parsed = ParseCommandLine(arguments);
        ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
        EXPECT_EQ(parsed.options.inputs, order.inputs);
        EXPECT_EQ(parsed.options.output.path, order.output);
    }
}

TEST(LumaqcOptions, AnErrorNamesTheWordAsGivenWhereverItStands) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"lumaqc", "a.png", "b.png", "-m"}, "Missing value after '-m'."},
        {{"lumaqc", "a.png", "-f", "c", "--bogus"}, "Unknown option 'bogus'."},
        {{"lumaqc", "a.png", "b.png", "-Q"}, "Unknown option 'Q'."},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const ParsedCommandLine parsed = ParseCommandLine(arguments);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::UsageError);
        EXPECT_EQ(parsed.text, message);
    }
}

} // namespace
