// lumaqc's command line read by the library itself: argument orders and the values they give.
#include "cli/options/Options.h"

#include "engine/ConversionWorkspace.h"
#include "engine/GbaFormats.h"
#include "engine/tiles/TiledGraphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using lumaqc::ParseCommandLine;
using lumaqc::ParsedCommandLine;

// One order case: the words after the program's name, the inputs the parser should keep in their
// order, and the output path it should give, empty where no -o or --output is given.
struct Order {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> inputs;
    std::string output;
};

// Options may sit anywhere among the inputs; '--' turns each later word into an input, so the "-o"
// after it is kept as a file name, and a lone "-" is an input (standard input), not an option.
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
        // ParseCommandLine takes the whole argument list with the program's name first, as argv
        // gives it, so each case is prefixed with "lumaqc".
        std::vector<std::string> arguments{"lumaqc"};
        arguments.insert(arguments.end(), order.arguments.begin(), order.arguments.end());
        const ParsedCommandLine parsed = ParseCommandLine(arguments);
        // On anything but Run the parser's text, a usage error, is printed to show why the case
        // failed.
        ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
        EXPECT_EQ(parsed.options.inputs, order.inputs);
        EXPECT_EQ(parsed.options.output.path, order.output);
    }
}

// The message quotes the word exactly as typed, so "-m" stays "-m" rather than its long name, even
// when the word comes last after several inputs.
TEST(LumaqcOptions, AnErrorNamesTheWordAsGivenWhereverItStands) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"lumaqc", "a.png", "b.png", "-m"}, "missing value after '-m'"},
        {{"lumaqc", "a.png", "-f", "c", "--bogus"}, "unknown option '--bogus'"},
        {{"lumaqc", "a.png", "b.png", "-Q"}, "unknown option '-Q'"},
    };
    // These lists already hold the program's name, so they go to ParseCommandLine unchanged.
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const ParsedCommandLine parsed = ParseCommandLine(arguments);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::UsageError);
        EXPECT_EQ(parsed.text, message);
    }
}

// The options of `arguments` after the program's name and one input.
ParsedCommandLine Parsed(std::vector<std::string> arguments) {
    // The program's name goes first and one input last, so a case lists only its options and the
    // parse still has a picture to run on.
    arguments.insert(arguments.begin(), "lumaqc");
    arguments.push_back("a.png");
    return ParseCommandLine(arguments);
}

// One value case: its name, the option words, and a predicate that is true when the parsed Options
// hold what those words should set.
struct Value {
    const char* what;
    std::vector<std::string> arguments;
    std::function<bool(const lumaqc::Options&)> holds;
};

// Each case checks one value reaching the engine's own type, including the defaults when an option
// is left out, such as no mode and no dithering.
TEST(LumaqcOptions, EachValueBecomesTheEnginesOwn) {
    using lumaq::GbaMode, lumaq::NoiseDithering, lumaq::TileMap, lumaqc::Options;
    const std::vector<Value> values = {
        {"no mode: the picture's size chooses",
         {"-f", "c"},
         [](const Options& o) { return !o.mode.has_value(); }},
        {"mode 3",
         {"-f", "c", "-m", "3"},
         [](const Options& o) { return o.mode == GbaMode::Mode3; }},
        {"mode 4",
         {"-f", "c", "-m", "4"},
         [](const Options& o) { return o.mode == GbaMode::Mode4; }},
        {"mode 5",
         {"-f", "c", "-m", "5"},
         [](const Options& o) { return o.mode == GbaMode::Mode5; }},
        {"no dithering",
         {"-f", "c"},
         [](const Options& o) { return o.dither == NoiseDithering::None; }},
        {"smooth",
         {"-f", "c", "-d", "smooth"},
         [](const Options& o) { return o.dither == NoiseDithering::Smooth; }},
        {"rough",
         {"-f", "c", "-d", "rough"},
         [](const Options& o) { return o.dither == NoiseDithering::Rough; }},
        {"the adjustments' ends",
         {"-f", "c", "-b", std::to_string(lumaq::AdjustmentMin), "-c",
          std::to_string(lumaq::AdjustmentMax), "-s", "0"},
         [](const Options& o) {
             // Both ends of the adjustment range are accepted as given, so the limits are
             // inclusive; saturation 0 is set explicitly to check that it is read as a value.
             return o.brightness == lumaq::AdjustmentMin && o.contrast == lumaq::AdjustmentMax &&
                    o.saturation == 0;
         }},
        {"a regular map",
         {"-f", "c", "-t", "4"},
         [](const Options& o) { return o.tiles && o.tiles->map == TileMap::Regular; }},
        {"an affine map",
         {"-f", "c", "-t", "8", "--map", "affine"},
         [](const Options& o) { return o.tiles && o.tiles->map == TileMap::Affine; }},
        {"no map",
         {"-f", "c", "-t", "4", "--map", "none"},
         [](const Options& o) { return o.tiles && o.tiles->map == TileMap::None; }},
        {"the last bank at 4bpp",
         {"-f", "c", "-t", "4", "--palette-offset", std::to_string(lumaq::LargestPaletteOffset(4))},
         [](const Options& o) {
             // At 4bpp the offset counts banks, so the largest accepted offset is the last bank,
             // PaletteBankCount - 1.
             return o.tiles && o.tiles->paletteOffset == lumaq::PaletteBankCount - 1;
         }},
        {"the last index at 8bpp",
         {"-f", "c", "-t", "8", "--palette-offset", std::to_string(lumaq::LargestPaletteOffset(8))},
         [](const Options& o) {
             return o.tiles && o.tiles->paletteOffset == lumaq::IndexedColors;
         }},
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.what);
        const ParsedCommandLine parsed = Parsed(value.arguments);
        ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
        EXPECT_TRUE(value.holds(parsed.options));
    }
}

// Each value is one step outside its range: 6 above mode 5, -17 below -16, 16 past bank 15, 256
// past index 255, a width of 1025 over 1024, a height of 0 under 1. The message names the long
// option and the range it accepts.
TEST(LumaqcOptions, AValueJustPastALimitIsRefusedWithTheLimit) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-m", "6"}, "invalid value '6' for --mode (choose 3, 4, 5)"},
        {{"-b", "-17"}, "invalid value '-17' for --brightness (a whole number from -16 to 16)"},
        {{"-s", "17"}, "invalid value '17' for --saturation (a whole number from -16 to 16)"},
        {{"-t", "4", "--palette-offset", "16"},
         "invalid value '16' for --palette-offset (a bank, a whole number from 0 to 15)"},
        {{"-t", "8", "--palette-offset", "256"},
         "invalid value '256' for --palette-offset (a palette index, a whole number from 0 to "
         "255)"},
        {{"-t", "4", "--area", "0,0,1025,8"},
         "invalid value '0,0,1025,8' for --area (X,Y,W,H: a rectangle of 1x1 to 1024x1024 "
         "pixels within 4096x4096)"},
        {{"-t", "4", "--area", "0,0,8,0"},
         "invalid value '0,0,8,0' for --area (X,Y,W,H: a rectangle of 1x1 to 1024x1024 "
         "pixels within 4096x4096)"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        // "-f c" goes first as in the accepted cases, so the value under test is the only thing
        // that can make the parse fail.
        std::vector<std::string> line{"-f", "c"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        // Parsed appends "a.png" after the case's words, so a missing input cannot be the cause of
        // the error.
        const ParsedCommandLine parsed = Parsed(line);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::UsageError);
        EXPECT_EQ(parsed.text, message);
    }
}

} // namespace
