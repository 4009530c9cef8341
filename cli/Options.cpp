// What one run of lumaqc is asked to do, read from its command line.
#include "Options.h"

#include "GbaFormats.h"
#include "PictureFile.h"
#include "TiledGraphics.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace lumaqc {
namespace {

constexpr int AdjustmentLimit = 16;

struct Choice {
    const char* word;
    int value;
};

constexpr std::array<Choice, 3> Modes{
    {{"3", lumaq::Mode3Index}, {"4", lumaq::Mode4Index}, {"5", lumaq::Mode5Index}}};
constexpr std::array<Choice, 3> DitherLevels{
    {{"none", lumaq::DitherNone}, {"smooth", lumaq::DitherSmooth}, {"rough", lumaq::DitherRough}}};
constexpr std::array<Choice, 4> Formats{{{"bin", int(OutputFormat::Binary)},
                                         {"asm", int(OutputFormat::Assembler)},
                                         {"c", int(OutputFormat::C)},
                                         {"s", int(OutputFormat::GnuAssembler)}}};
constexpr std::array<Choice, 4> Compressions{{{"none", int(CompressionChoice::None)},
                                              {"lz77", int(CompressionChoice::Lz77)},
                                              {"rl", int(CompressionChoice::Rl)},
                                              {"auto", int(CompressionChoice::Auto)}}};
constexpr std::array<Choice, 2> TileDepths{{{"4", 4}, {"8", 8}}};
constexpr std::array<Choice, 3> MapLayouts{{{"regular", int(MapLayout::Regular)},
                                            {"affine", int(MapLayout::Affine)},
                                            {"none", int(MapLayout::None)}}};

// Thrown by the checks below and turned into the usage error at the top.
struct UsageError {
    std::string message;
};

// The option values as given, before they are checked; an option given twice keeps its last.
struct Given {
    std::vector<std::string> inputs;
    std::optional<std::string> mode, brightness, contrast, saturation, dither, seed, format, output,
        name, preview, compress, tiles, map, sprite, transparent, paletteOffset;
    bool quiet = false, verbose = false, help = false, version = false, header = false,
         windowC = false;
};

enum LongOnly : int {
    SeedOption = 256,
    PreviewOption,
    VersionOption,
    WindowCOption,
    MapOption,
    SpriteOption,
    TransparentOption,
    PaletteOffsetOption,
};

constexpr option LongOptions[] = {
    {"mode", required_argument, nullptr, 'm'},
    {"brightness", required_argument, nullptr, 'b'},
    {"contrast", required_argument, nullptr, 'c'},
    {"saturation", required_argument, nullptr, 's'},
    {"dither", required_argument, nullptr, 'd'},
    {"seed", required_argument, nullptr, SeedOption},
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"name", required_argument, nullptr, 'n'},
    {"preview", required_argument, nullptr, PreviewOption},
    {"compress", required_argument, nullptr, 'z'},
    {"header", no_argument, nullptr, 'H'},
    {"window-c", no_argument, nullptr, WindowCOption},
    {"tiles", required_argument, nullptr, 't'},
    {"map", required_argument, nullptr, MapOption},
    {"sprite", required_argument, nullptr, SpriteOption},
    {"transparent", required_argument, nullptr, TransparentOption},
    {"palette-offset", required_argument, nullptr, PaletteOffsetOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' : a missing value is told apart from an unknown option, and getopt prints nothing.
constexpr const char* ShortOptions = ":m:b:c:s:d:f:o:n:z:Ht:qvh";

std::string OptionWord(std::string_view argument) {
    argument.remove_prefix(std::min(argument.find_first_not_of('-'), argument.size()));
    return std::string(argument.substr(0, argument.find('=')));
}

Given ReadArguments(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::vector<std::string> words(arguments);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Given given;
    optind = 0; // a full restart of getopt's scan
    opterr = 0;
    for (;;) {
        const int option = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr);
        if (option == -1)
            break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (option) {
        case 'm':
            given.mode = value;
            break;
        case 'b':
            given.brightness = value;
            break;
        case 'c':
            given.contrast = value;
            break;
        case 's':
            given.saturation = value;
            break;
        case 'd':
            given.dither = value;
            break;
        case SeedOption:
            given.seed = value;
            break;
        case 'f':
            given.format = value;
            break;
        case 'o':
            given.output = value;
            break;
        case 'n':
            given.name = value;
            break;
        case PreviewOption:
            given.preview = value;
            break;
        case 'z':
            given.compress = value;
            break;
        case 'H':
            given.header = true;
            break;
        case WindowCOption:
            given.windowC = true;
            break;
        case 't':
            given.tiles = value;
            break;
        case MapOption:
            given.map = value;
            break;
        case SpriteOption:
            given.sprite = value;
            break;
        case TransparentOption:
            given.transparent = value;
            break;
        case PaletteOffsetOption:
            given.paletteOffset = value;
            break;
        case 'q':
            given.quiet = true;
            break;
        case 'v':
            given.verbose = true;
            break;
        case 'h':
            given.help = true;
            break;
        case VersionOption:
            given.version = true;
            break;
        case ':':
            throw UsageError{"missing value after '" + words[std::size_t(optind - 1)] + "'"};
        default: {
            const std::string word = words[std::size_t(optind - 1)];
            if (optopt != 0 && word.starts_with("--") && word.find('=') != std::string::npos)
                throw UsageError{"unexpected value after '--" + OptionWord(word) + "'"};
            if (optopt != 0 && !word.starts_with("--"))
                throw UsageError{"unknown option '-" + std::string(1, char(optopt)) + "'"};
            const std::string typed = OptionWord(word);
            std::string possibilities;
            int matches = 0;
            for (const ::option& candidate : LongOptions)
                if (candidate.name != nullptr &&
                    std::string_view(candidate.name).starts_with(typed)) {
                    possibilities += " '--" + std::string(candidate.name) + "'";
                    ++matches;
                }
            if (matches > 1)
                throw UsageError{"option '--" + typed +
                                 "' is ambiguous; possibilities:" + possibilities};
            throw UsageError{"unknown option '--" + typed + "'"};
        }
        }
    }
    for (int i = optind; i < argc; ++i)
        given.inputs.push_back(words[std::size_t(i)]);
    return given;
}

template <std::size_t N>
int Choose(const std::array<Choice, N>& choices, const std::string& word, const char* option) {
    std::string words;
    for (const Choice& choice : choices) {
        if (word == choice.word)
            return choice.value;
        words += (words.empty() ? "" : ", ") + std::string(choice.word);
    }
    throw UsageError{"invalid value '" + word + "' for --" + option + " (choose " + words + ")"};
}

// A whole decimal number as the text gives it, nothing around it; nothing when it is not one.
std::optional<long long> WholeNumber(const std::string& text) {
    if (text.empty() || (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9')))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

std::int32_t Adjustment(const std::optional<std::string>& text, const char* option) {
    if (!text)
        return 0;
    const std::optional<long long> value = WholeNumber(*text);
    if (!value || *value < -AdjustmentLimit || *value > AdjustmentLimit)
        throw UsageError{"invalid value '" + *text + "' for --" + option +
                         " (a whole number from -16 to 16)"};
    return static_cast<std::int32_t>(*value);
}

std::uint64_t Seed(const std::string& text) {
    const auto invalid = [&text] {
        return UsageError{"invalid value '" + text +
                          "' for --seed (a whole number from 0 to 18446744073709551615)"};
    };
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw invalid();
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0)
        throw invalid();
    return value;
}

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// A file for one input, a folder for several, or a folder when the path says so itself.
Destination DestinationOf(const std::optional<std::string>& given, const char* option,
                          std::size_t inputs) {
    if (!given)
        return {};
    Destination destination{*given, false};
    if (destination.path.empty())
        throw UsageError{std::string("--") + option + " needs a path"};
    if (destination.path == "-") {
        if (inputs > 1)
            throw UsageError{std::string("--") + option +
                             " - (standard output) takes one input only"};
        return destination;
    }
    destination.folder = inputs > 1 || destination.path.back() == '/' || IsFolder(destination.path);
    return destination;
}

// The format that an output file's extension names, regardless of case.
OutputFormat FormatOfOutput(const Destination& output) {
    if (!output.path.empty() && !output.folder) {
        std::string word = std::filesystem::path(output.path).extension().string();
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const Choice& choice : Formats)
            if (word.size() > 1 && word[0] == '.' && word.substr(1) == choice.word)
                return OutputFormat(choice.value);
    }
    throw UsageError{"no output format: give --format, or an --output file ending in .bin, .asm, "
                     ".c or .s"};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Plain ASCII: the identifiers go into assembler and C sources.
bool IsIdentifierCharacter(char c) {
    return c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifier(const std::string& name) {
    return !name.empty() && !IsDigit(name[0]) &&
           std::all_of(name.begin(), name.end(), IsIdentifierCharacter);
}

std::uint32_t TransparentColour(const std::string& text) {
    const std::string digits = text.starts_with("#") ? text.substr(1) : text;
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        throw UsageError{"invalid value '" + text +
                         "' for --transparent (a colour as six hexadecimal digits, RRGGBB)"};
    return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// One of the object sizes the hardware draws, written WxH.
void SpriteSize(const std::string& text, TileOptions& tiles) {
    std::string sizes;
    for (const lumaq::ObjectSize& size : lumaq::ObjectSizes) {
        const std::string word = std::to_string(size.width) + "x" + std::to_string(size.height);
        if (text == word) {
            tiles.spriteWidth = size.width;
            tiles.spriteHeight = size.height;
            return;
        }
        sizes += (sizes.empty() ? "" : ", ") + word;
    }
    throw UsageError{"invalid value '" + text +
                     "' for --sprite (a size the hardware draws: " + sizes + ")"};
}

TileOptions CheckTiles(const Given& given, const Options& options) {
    TileOptions tiles;
    tiles.bitsPerPixel = Choose(TileDepths, *given.tiles, "tiles");
    if (given.mode)
        throw UsageError{"--mode is for bitmaps; tiles (--tiles) have no mode"};
    if (options.format == OutputFormat::Assembler || options.format == OutputFormat::WindowC)
        throw UsageError{"tiles are written as bin, c or s; the window's asm and C forms hold "
                         "bitmaps only"};
    if (given.map)
        tiles.map = MapLayout(Choose(MapLayouts, *given.map, "map"));
    if (given.sprite) {
        if (given.map)
            throw UsageError{"--sprite makes a sprite sheet, which has no map: leave out --map"};
        SpriteSize(*given.sprite, tiles);
        tiles.map = MapLayout::None;
    }
    if (tiles.map == MapLayout::Affine && tiles.bitsPerPixel != 8)
        throw UsageError{"--map affine needs --tiles 8: affine backgrounds have 8 bits a pixel"};
    if (given.transparent)
        tiles.transparent = TransparentColour(*given.transparent);
    if (given.paletteOffset) {
        const int last = tiles.bitsPerPixel == 4 ? 15 : 255;
        const std::optional<long long> value = WholeNumber(*given.paletteOffset);
        if (!value || *value < 0 || *value > last)
            throw UsageError{"invalid value '" + *given.paletteOffset +
                             "' for --palette-offset (a " +
                             (tiles.bitsPerPixel == 4 ? "bank" : "palette index") +
                             ", a whole number from 0 to " + std::to_string(last) + ")"};
        tiles.paletteOffset = static_cast<int>(*value);
    }
    return tiles;
}

std::string HelpText() {
    std::string formats;
    for (const std::string& format : lumaq::PictureFormats())
        formats += (formats.empty() ? "" : ", ") + format;
    return R"(Usage: lumaqc [options] INPUT...
Converts pictures into Game Boy Advance data: bitmaps of 240x160 and 160x128 for
Modes 3, 4 and 5, byte for byte as the lumaq window exports them, or tiles, maps
and sprites; as raw binary, GNU assembler or C source with a header.

Bitmaps:
  -m, --mode <3|4|5>              GBA mode. Default: 5 for a 160x128 picture, 3
                                  for a 240x160 one.
  -b, --brightness <N>            Brightness, -16..16 (default 0).
  -c, --contrast <N>              Contrast, -16..16 (default 0).
  -s, --saturation <N>            Saturation, -16..16 (default 0).
  -d, --dither <none|smooth|rough>
                                  Noise dithering (default none); not in Mode 4.
  --seed <N>                      Seed of the dithering noise, 0..2^64-1; the
                                  default is fixed, so the same inputs and
                                  options always give the same bytes.
Tiles (instead of a bitmap; the adjustments above apply too):
  -t, --tiles <4|8>               8x8 tiles of 4 or 8 bits a pixel; any picture
                                  whose sides are multiples of 8, up to
                                  1024x1024.
  --map <regular|affine|none>     The map: regular (default; tiles deduplicated
                                  with flips, 32x32-entry screenblocks), affine
                                  (8-bit entries, --tiles 8, square maps), or
                                  none (tiles in reading order).
  --sprite <WxH>                  A sprite sheet of WxH frames (8x8 to 64x64),
                                  tiles in 1D mapping order, no map.
  --transparent <RRGGBB>          The colour of index 0. Default: the colour of
                                  the top-left pixel.
  --palette-offset <N>            The first palette bank (4 bits a pixel) or
                                  index (8) to use (default 0).
Output:
  -f, --format <bin|asm|c|s>      bin: raw binary; asm: the window's assembler
                                  source; c: C for today's compilers (const, in
                                  ROM); s: GNU assembler. Default: from the
                                  --output file's extension.
  --window-c                      C source exactly as the window exports it.
  -H, --header                    Also write NAME.h beside each .c or .s output.
  -z, --compress <none|lz77|rl|auto>
                                  Compress bitmaps, tiles and maps in the BIOS's
                                  LZ77 or RL format; auto keeps the smallest
                                  (default none). Palettes stay as they are.
  -o, --output <PATH>             The output file for one input ('-': standard
                                  output); the folder for all outputs with
                                  several inputs, or when PATH is a folder or
                                  ends in '/'. Default: beside each input.
  -n, --name <NAME>               Base name of the labels and arrays (one input
                                  only). Default: the input's name made a C
                                  identifier.
  --preview <PATH>                Also write what the GBA shows as PNG: a file
                                  for one input, else a folder.
  -q, --quiet                     Show no warnings and no progress.
  -v, --verbose                   Show one line per output written.
  -h, --help                      Show this help and exit.
  --version                       Show the version and exit.

Arguments:
  INPUT...                        Pictures to convert ('-': standard input).

Inputs: pictures in these formats, told by their content:
  )" + formats +
           R"(.

Outputs are named after the input's name without its extension, plus .bin,
.asm, .c or .s (tiles as .bin: NAME.img.bin, NAME.map.bin, NAME.pal.bin); each
is written to a temporary file beside it and renamed over it once complete.

Exit status: 0 when every input was converted, 1 when any input failed (the
others are still converted), 2 for a usage error (nothing is converted).
)";
}

Options Check(const Given& given) {
    Options options;
    options.inputs = given.inputs;
    if (options.inputs.empty())
        throw UsageError{"no input files"};
    const std::size_t inputs = options.inputs.size();
    if (inputs > 1 &&
        std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
        throw UsageError{"- (standard input) takes one input only"};

    if (given.mode)
        options.mode = Choose(Modes, *given.mode, "mode");
    if (given.dither)
        options.dither = Choose(DitherLevels, *given.dither, "dither");
    options.brightness = Adjustment(given.brightness, "brightness");
    options.contrast = Adjustment(given.contrast, "contrast");
    options.saturation = Adjustment(given.saturation, "saturation");
    if (given.seed)
        options.seed = Seed(*given.seed);

    options.output = DestinationOf(given.output, "output", inputs);
    options.preview = DestinationOf(given.preview, "preview", inputs);
    if (given.format)
        options.format = OutputFormat(Choose(Formats, *given.format, "format"));
    if (given.windowC) {
        if (given.format && options.format != OutputFormat::C)
            throw UsageError{"--window-c writes C source; it takes no --format but c"};
        options.format = OutputFormat::WindowC;
    } else if (!given.format) {
        options.format = FormatOfOutput(options.output);
    }
    if (options.inputs.front() == "-" && options.output.path.empty())
        throw UsageError{"- (standard input) needs --output"};

    if (given.compress) {
        options.compression = CompressionChoice(Choose(Compressions, *given.compress, "compress"));
        if (options.format == OutputFormat::Assembler || options.format == OutputFormat::WindowC)
            throw UsageError{"--compress does not go with the window's own forms (-f asm, "
                             "--window-c), which stay exactly as the window writes them"};
    }
    options.header = given.header;
    if (options.header && options.format != OutputFormat::C &&
        options.format != OutputFormat::GnuAssembler)
        throw UsageError{"--header goes with C or GNU assembler output (-f c or -f s)"};
    if (options.header && options.output.path == "-")
        throw UsageError{"--header needs a file to write beside: give --output a file name"};

    if (given.tiles) {
        options.tiles = CheckTiles(given, options);
    } else {
        for (const auto& [value, option] : {std::pair{&given.map, "map"},
                                            {&given.sprite, "sprite"},
                                            {&given.transparent, "transparent"},
                                            {&given.paletteOffset, "palette-offset"}})
            if (*value)
                throw UsageError{std::string("--") + option + " needs --tiles"};
    }

    if (given.name) {
        if (inputs > 1)
            throw UsageError{"--name takes one input only"};
        options.name = *given.name;
        if (!IsIdentifier(options.name))
            throw UsageError{"invalid value '" + options.name +
                             "' for --name (a C identifier: letters, digits and '_', not "
                             "starting with a digit)"};
    }
    options.quiet = given.quiet;
    options.verbose = given.verbose;
    return options;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    try {
        const Given given = ReadArguments(arguments);
        if (given.help) {
            parsed.action = ParsedCommandLine::Action::Help;
            parsed.text = HelpText();
        } else if (given.version) {
            parsed.action = ParsedCommandLine::Action::Version;
            parsed.text = "lumaqc " GBAKIT_VERSION "\n";
        } else {
            parsed.options = Check(given);
        }
    } catch (const UsageError& error) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = error.message;
    }
    return parsed;
}

std::string IdentifierFrom(const std::string& baseName) {
    if (baseName.empty())
        return "image";
    std::string name = IsDigit(baseName[0]) ? "_" : "";
    for (const char c : baseName)
        name += IsIdentifierCharacter(c) ? c : '_';
    // '_' and a capital, or two '_', start the names that C keeps for the compiler; every name
    // made from the label adds a capital after it.
    if (name[0] == '_' &&
        (name.size() == 1 || name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z')))
        name = "n" + name;
    return name;
}

const char* ExtensionOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Assembler:
        return ".asm";
    case OutputFormat::WindowC:
    case OutputFormat::C:
        return ".c";
    case OutputFormat::GnuAssembler:
        return ".s";
    case OutputFormat::Binary:
        break;
    }
    return ".bin";
}

} // namespace lumaqc
