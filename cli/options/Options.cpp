// What one run of lumaqc is asked to do, read from its command line.
#include "cli/options/Options.h"

#include "engine/ConversionWorkspace.h"
#include "engine/GbaFormats.h"
#include "engine/tiles/TileLayouts.h"
#include "engine/tiles/TiledGraphics.h"
#include "picture/PictureFile.h"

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

// Pairs the word a user types with the value it selects. Choose scans a table in its stored order
// and, when nothing matches, lists the words in that same order in its error, so each table's
// order is also the order its message offers.
template <typename T> struct Choice {
    const char* word;
    T value;
};

// The noise levels of -d. "ordered" and "diffuse" are not here: CheckColors skips those two words,
// and CheckReduction turns them into the reduction's dithering instead.
constexpr std::array<Choice<lumaq::NoiseDithering>, 3> DitherLevels{
    {{"none", lumaq::NoiseDithering::None},
     {"smooth", lumaq::NoiseDithering::Smooth},
     {"rough", lumaq::NoiseDithering::Rough}}};
// Read both for -f and by FormatOfOutput, which matches an --output file's lower-cased extension
// against these words. So "pic.S" selects GNU assembler just as "-f s" does.
constexpr std::array<Choice<OutputFormat>, 4> Formats{{{"bin", OutputFormat::Binary},
                                                       {"asm", OutputFormat::Assembler},
                                                       {"c", OutputFormat::C},
                                                       {"s", OutputFormat::GnuAssembler}}};
// Shared by -z and the three per-array compression options. CheckCompression applies -z first and
// then lays each per-array choice over it.
constexpr std::array<Choice<CompressionChoice>, 5> Compressions{
    {{"none", CompressionChoice::None},
     {"lz77", CompressionChoice::Lz77},
     {"rl", CompressionChoice::Rl},
     {"huffman", CompressionChoice::Huffman},
     {"auto", CompressionChoice::Auto}}};
constexpr std::array<Choice<PaletteChoice>, 2> Palettes{
    {{"file", PaletteChoice::File}, {"used", PaletteChoice::Used}}};
constexpr std::array<Choice<ColorLevels>, 2> Levels{
    {{"round", ColorLevels::Round}, {"truncate", ColorLevels::Truncate}}};
constexpr std::array<Choice<lumaq::MapArrangement>, 2> Arrangements{
    {{"screenblocks", lumaq::MapArrangement::Screenblocks}, {"flat", lumaq::MapArrangement::Flat}}};
constexpr std::array<Choice<lumaq::TileReduction>, 3> Reductions{
    {{"none", lumaq::TileReduction::None},
     {"tiles", lumaq::TileReduction::Tiles},
     {"flips", lumaq::TileReduction::Flips}}};
// The value becomes TileOptions::columnMajor: "columns" sets it and "rows" clears it.
constexpr std::array<Choice<bool>, 2> TileOrders{{{"rows", false}, {"columns", true}}};
// The value is the element's size in bytes: "8" gives 1, "16" gives 2 and "32" gives 4.
constexpr std::array<Choice<int>, 3> Words{{{"8", 1}, {"16", 2}, {"32", 4}}};
// Map elements come only as bytes or halfwords, so "32" is not offered for --map-word.
constexpr std::array<Choice<int>, 2> MapWords{{{"8", 1}, {"16", 2}}};
// The value is the number of bits per pixel itself.
constexpr std::array<Choice<int>, 2> TileDepths{{{"4", 4}, {"8", 8}}};
constexpr std::array<Choice<lumaq::TileMap>, 3> TileMaps{{{"regular", lumaq::TileMap::Regular},
                                                          {"affine", lumaq::TileMap::Affine},
                                                          {"none", lumaq::TileMap::None}}};

// Thrown by the checks below and turned into the usage error at the top.
class UsageError : public Failure {
public:
    using Failure::Failure;
};

// The option values as given, before they are checked; an option given twice keeps its last.
struct Given {
    // The operands that getopt_long leaves after the options, in the order they were typed.
    std::vector<std::string> inputs;
    // Each holds the option's text exactly as given. nullopt means the option was not given, while
    // an empty string means it was given empty, as with "--output=", which DestinationOf refuses.
    std::optional<std::string> mode, brightness, contrast, saturation, dither, seed, format, output,
        name, preview, compress, tiles, map, sprite, metatile, transparent, transparentIndex,
        paletteOffset, palette, paletteRange, word, compressTiles, compressMap, compressPalette,
        mapLayout, reduce, tileOffset, mapBank, area, tileOrder, mapWord, colorLevels;
    // Colour reduction and tile merging.
    bool quantize = false;
    // Giving colors or banks turns quantizing on in CheckReduction, just as the quantize switch
    // does.
    std::optional<std::string> colors, banks, maxTiles, backdrop;
    // ReadArguments sets a switch to true and never sets it back, so giving one twice is the same
    // as giving it once.
    bool quiet = false, verbose = false, help = false, version = false, header = false,
         windowC = false, window = false, paletteOnly = false, sharedPalette = false,
         noPalette = false, blankFirstTile = false, wholePalette = false, splitBinary = false;
    // Filled by ReadDependencyFlag rather than through a row's member pointer, and copied whole
    // into Options at the end of Check.
    DependencyOptions dependencies; // GCC's -MD, -MF, -MT, -MQ, -MP
    // Both need --tiles: CheckTilesOrBitmap refuses either one for a bitmap.
    bool foldBanks = false, gritOrder = false;
    // CheckArrays copies these straight into Options, with no check of their own.
    bool ownSize = false, gritSummary = false;
};

// The headings of --help, in the order it shows them.
enum class Group { Bitmaps, Tiles, Reduction, Palettes, Output };

// OptionHelp walks this array, not the enum, so the array's order is the order of the headings in
// --help. A group missing from the array would have none of its rows shown.
constexpr std::array<std::pair<Group, const char*>, 5> GroupHeadings{
    {{Group::Bitmaps, "Bitmaps:"},
     {Group::Tiles, "Tiles (instead of a bitmap; the adjustments above apply too):"},
     {Group::Reduction, "Colour reduction:"},
     {Group::Palettes, "Palettes:"},
     {Group::Output, "Output:"}}};

// What reading an option does besides keeping its word or noting it.
enum class Reader { Field, DependencyFlag, GritFront };

// One option: its names for getopt, where its value lands, and its entry in --help.
struct OptionRow {
    // Rows of one group are shown together under that group's heading, wherever they sit in the
    // table.
    Group group;
    // Also the code getopt_long returns for the row. A row without a short name gets a code beyond
    // every character from OptionCode.
    char shortName;          // '\0' for a long option only
    // Dependency rows keep no long option of their own. Getopt leaves them out, so getopt reads
    // them as the short option 'M' with the rest of the word as its value.
    const char* longName;    // for GCC's dependency flags, the spelling after '-'
    // Does not decide whether the option takes a value; Getopt decides that from `value` and
    // `reader`.
    const char* placeholder; // the value's name in --help; "" for a switch
    // A non-null `value` makes getopt require an argument, and the member receives the last one
    // given. Value rows set `value`, Switch rows set `flag` instead, and the dependency and grit
    // rows set neither.
    std::optional<std::string> Given::*value = nullptr;
    // Read only for Reader::Field rows whose `value` is null.
    bool Given::*flag = nullptr;
    Reader reader = Reader::Field;
    // Each line is shown as written, after the label's column. OptionNames also marks a row with
    // empty help as Unlisted.
    std::string help; // lines as --help wraps them; empty: not listed
};

// A row for an option that takes a value, kept as text in the Given member until Check reads it.
OptionRow Value(Group group, char shortName, const char* longName, const char* placeholder,
                std::optional<std::string> Given::*value, std::string help) {
    return {.group = group,
            .shortName = shortName,
            .longName = longName,
            .placeholder = placeholder,
            .value = value,
            .help = std::move(help)};
}

// A row for an option that takes no value. Its placeholder is "", so HelpLabel adds nothing after
// the name.
OptionRow Switch(Group group, char shortName, const char* longName, bool Given::*flag,
                 std::string help) {
    return {.group = group,
            .shortName = shortName,
            .longName = longName,
            .placeholder = "",
            .flag = flag,
            .help = std::move(help)};
}

// GCC's -MD, -MF FILE, -MT TARGET, -MQ TARGET, -MP: all read through getopt's 'M'.
OptionRow Dependency(const char* spelling, const char* placeholder, std::string help) {
    // Every dependency row shares the short name 'M'. Getopt adds "M:" only once, and RowOf
    // returns the first of these rows, the MD row, for each of them. ReadDependencyFlag then tells
    // them apart by the letters after 'M', which arrive as the value.
    return {.group = Group::Output,
            .shortName = 'M',
            .longName = spelling,
            .placeholder = placeholder,
            .reader = Reader::DependencyFlag,
            .help = std::move(help)};
}

// For example, a size of {8, 8} gives "8x8".
std::string SizeText(const lumaq::ObjectSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Built from lumaq's bounds, so the help of -b, -c and -s always shows the range that Adjustment
// enforces.
std::string AdjustmentRange() {
    return std::to_string(lumaq::AdjustmentMin) + ".." + std::to_string(lumaq::AdjustmentMax);
}

// Compares sizes by area, so the help names the smallest and the largest object size. With ties,
// minmax_element gives the first smallest and the last largest in ObjectSizes' order.
std::string SpriteSizeRange() {
    const auto [smallest, largest] =
        std::ranges::minmax_element(lumaq::ObjectSizes, {}, [](const lumaq::ObjectSize& size) {
            return size.width * size.height;
        });
    return SizeText(*smallest) + " to " + SizeText(*largest);
}

// Every option lumaqc reads. --help shows the rows group by group, in this order within each; an
// ambiguous abbreviation lists its possibilities in this order.
std::vector<OptionRow> MakeOptionTable() {
    using G = Given;
    // Short local names for the groups, so the rows below fit on their lines.
    const Group bitmaps = Group::Bitmaps, tiles = Group::Tiles, reduction = Group::Reduction,
                palettes = Group::Palettes, output = Group::Output;
    // The order of these rows sets the order within each heading in --help. It also sets the order
    // of the possibilities listed for an ambiguous abbreviation, because Getopt copies it into
    // longOptions.
    return {
        Value(bitmaps, 'm', "mode", "<3|4|5>", &G::mode,
              "GBA mode. Default: 5 for a 160x128 picture, 3\n"
              "for a 240x160 one; given, a picture of any\n"
              "other size gives a bitmap of its own size."),
        Value(bitmaps, 'b', "brightness", "<N>", &G::brightness,
              "Brightness, " + AdjustmentRange() + " (default 0)."),
        Value(bitmaps, 'c', "contrast", "<N>", &G::contrast,
              "Contrast, " + AdjustmentRange() + " (default 0)."),
        Value(bitmaps, 's', "saturation", "<N>", &G::saturation,
              "Saturation, " + AdjustmentRange() + " (default 0)."),
        Value(bitmaps, 'd', "dither", "<none|smooth|rough|ordered|diffuse>", &G::dither,
              "Noise dithering (default none); not in Mode 4.\n"
              "ordered (4x4 Bayer on the 15-bit grid) and\n"
              "diffuse (error diffusion) dither reduced\n"
              "colours (--quantize)."),
        Value(bitmaps, 0, "seed", "<N>", &G::seed,
              "Seed of the dithering noise, 0..2^64-1; the\n"
              "default is fixed, so the same inputs and\n"
              "options always give the same bytes."),

        Value(output, 'f', "format", "<bin|asm|c|s>", &G::format,
              "bin: raw binary; asm: the window's assembler\n"
              "source; c: C for today's compilers (const, in\n"
              "ROM); s: GNU assembler. Default: from the\n"
              "--output file's extension; with neither, s\n"
              "and its header beside the input."),
        Switch(output, 0, "window", &G::window,
               "bin, asm and c exactly as the window exports\n"
               "them (its Mode 4 palette in order of first\n"
               "appearance, each channel truncated)."),
        Switch(output, 0, "window-c", &G::windowC, "The same as --window -f c."),
        Value(output, 0, "color-levels", "<round|truncate>", &G::colorLevels,
              "Each 8-bit channel to the nearest of the\n"
              "console's 32 levels (round, default) or its\n"
              "top five bits kept (truncate, as grit and the\n"
              "window do). -b, -c, -s and noise dithering\n"
              "keep the window's arithmetic, which truncates."),
        Switch(output, 'H', "header", &G::header, "Also write NAME.h beside each .c or .s output."),
        Value(output, 0, "word", "<8|16|32>", &G::word,
              "The element of bitmap and tile arrays in c\n"
              "and s (default 32)."),
        Value(output, 'z', "compress", "<none|lz77|rl|huffman|auto>", &G::compress,
              "Compress bitmaps, tiles and maps in the BIOS's\n"
              "LZ77, RL or Huffman format (4- or 8-bit\n"
              "symbols, the shorter); auto keeps the smallest\n"
              "(default none)."),
        Value(output, 0, "compress-tiles", "<none|lz77|rl|huffman|auto>", &G::compressTiles,
              "The bitmap's or the tiles' own compression."),
        Value(output, 0, "compress-map", "<none|lz77|rl|huffman|auto>", &G::compressMap,
              "The map's own compression."),
        Value(output, 0, "compress-palette", "<none|lz77|rl|huffman|auto>", &G::compressPalette,
              "The palette's (never compressed otherwise)."),
        Value(output, 0, "area", "<X,Y,W,H>", &G::area,
              "Convert only this rectangle of the picture."),
        Value(output, 'o', "output", "<PATH>", &G::output,
              "The output file for one input ('-': standard\n"
              "output); the folder for all outputs with\n"
              "several inputs, or when PATH is a folder or\n"
              "ends in '/'. Missing folders are made."),
        Value(output, 'n', "name", "<NAME>", &G::name,
              "Base name of the labels and arrays (one input\n"
              "only). Default: the input's name made a C\n"
              "identifier."),
        Value(output, 0, "preview", "<PATH>", &G::preview,
              "Also write what the GBA shows as PNG: a file\n"
              "for one input, else a folder."),
        Switch(output, 'q', "quiet", &G::quiet, "Show no warnings and no progress."),
        Switch(output, 'v', "verbose", &G::verbose,
               "Show one line per output written, and the\n"
               "PSNR of each reduced picture."),
        Dependency("MD", "",
                   "Also write a dependency file for make and\n"
                   "ninja: NAME.d beside the first output."),
        Dependency("MF", "<FILE>", "Write the dependency file to FILE."),
        Dependency("MT", "<TARGET>", "Its target, as given (default: every output)."),
        Dependency("MQ", "<TARGET>", "Its target, quoted for make."),
        Dependency("MP", "", "Add an empty rule for each file read."),
        Switch(output, 'h', "help", &G::help, "Show this help and exit."),
        Switch(output, 0, "version", &G::version, "Show the version and exit."),

        Value(palettes, 0, "palette", "<file|used>", &G::palette,
              "An indexed picture (PNG, BMP, GIF) keeps its\n"
              "file's palette, in its order, when it fits;\n"
              "file: or fails; used: only the colours its\n"
              "pixels show, in ascending order, as for\n"
              "other pictures."),
        Value(palettes, 0, "palette-range", "<START:END>", &G::paletteRange,
              "Write only palette entries START..END."),
        Switch(palettes, 0, "split-bin", &G::splitBinary,
               "A bitmap as bin in NAME.img.bin and, for\n"
               "Mode 4, NAME.pal.bin (as tiles are), not\n"
               "the window's single file."),
        Value(palettes, 0, "map-word", "<8|16>", &G::mapWord,
              "Element of map arrays in c and s: bytes or\n"
              "halfwords. Default: bytes for an affine map,\n"
              "halfwords otherwise."),
        Switch(palettes, 0, "palette-only", &G::paletteOnly, "Write only the palette, NAMEPal."),
        Switch(palettes, 0, "no-palette", &G::noPalette,
               "Write no palette (tiles or a Mode 4 bitmap)."),
        Switch(palettes, 0, "whole-palette", &G::wholePalette,
               "A file palette kept is written with all its\n"
               "depth addresses, as grit writes it: " +
                   std::to_string(lumaq::BankEntries) +
                   " for\n"
                   "a 4-bit file (black past the file's), " +
                   std::to_string(lumaq::PaletteEntries) +
                   "\n"
                   "for an 8-bit one (a grey ramp past them)."),
        Switch(palettes, 0, "own-size", &G::ownSize,
               "A bitmap of the picture's own size also for\n"
               "a 160x128 picture in Mode 3 or 4 (grit's\n"
               "-gb), not framed in 240x160."),
        Switch(palettes, 0, "summary", &G::gritSummary,
               "Sources and headers start with grit's\n"
               "summary comment lines (its arrays, their\n"
               "sizes and total), which butano's tool reads."),
        Switch(palettes, 0, "shared-palette", &G::sharedPalette,
               "One palette for all inputs (-m 4 or -t),\n"
               "NAMEPal in NAME.s (or .c, .pal.bin) of its\n"
               "own, named by --name; the pictures' outputs\n"
               "hold none."),

        Value(tiles, 't', "tiles", "<4|8>", &G::tiles,
              SizeText({lumaq::TileSide, lumaq::TileSide}) +
                  " tiles of 4 or 8 bits a pixel; any picture\n"
                  "whose sides are multiples of " +
                  std::to_string(lumaq::TileSide) + ", up to\n" + lumaq::LargestTiledSizeText() +
                  "."),
        Value(tiles, 0, "map", "<regular|affine|none>", &G::map,
              "The map: regular (default; 16-bit entries),\n"
              "affine (8-bit entries, --tiles 8, square\n"
              "maps), or none (tiles in reading order)."),
        Value(tiles, 0, "map-layout", "<screenblocks|flat>", &G::mapLayout,
              "A regular map in " + std::to_string(lumaq::ScreenblockSide) + "x" +
                  std::to_string(lumaq::ScreenblockSide) +
                  "-entry screenblocks\n"
                  "(default) or row by row, as wide as the\n"
                  "picture."),
        Value(tiles, 0, "reduce", "<none|tiles|flips>", &G::reduce,
              "Tiles a map shares: those equal as they are or\n"
              "flipped (flips, default), only as they are\n"
              "(tiles), or none (every tile kept)."),
        Switch(tiles, 0, "blank-first-tile", &G::blankFirstTile,
               "A map's tile 0 is blank, whether or not the\n"
               "picture has a blank tile (grit's reduction)."),
        Value(tiles, 0, "tile-offset", "<N>", &G::tileOffset,
              "Added to every map entry's tile index."),
        Value(tiles, 0, "map-bank", "<N>", &G::mapBank,
              "The palette bank of every regular map entry."),
        Switch(tiles, 0, "fold-banks", &G::foldBanks,
               "An indexed picture's 4bpp tiles keep their\n"
               "indices' low four bits and leave the bank to\n"
               "the program, as grit without -mRp: map entries\n"
               "in bank 0 (or --map-bank), no NAMETileBanks."),
        Switch(tiles, 0, "grit-order", &G::gritOrder,
               "A regular map's tiles numbered as grit numbers\n"
               "them (screenblock by screenblock), symmetric\n"
               "tiles flipped as grit flips them."),
        // Named so that "--grit" out of place is told where it goes, not taken for "--grit-order".
        {.group = tiles,
         .shortName = 0,
         .longName = "grit",
         .placeholder = "",
         .reader = Reader::GritFront,
         .help = ""},
        Value(tiles, 0, "sprite", "<WxH>", &G::sprite,
              "A sprite sheet of WxH frames (" + SpriteSizeRange() +
                  "),\n"
                  "tiles in 1D mapping order, no map."),
        Value(tiles, 0, "metatile", "<WxH>", &G::metatile,
              "Tiles in blocks of WxH tiles of any size,\n"
              "each block's tiles together, no map (grit's\n"
              "-Mw, -Mh); with --map regular, a map of\n"
              "metatiles: NAMEMetaTiles (each distinct\n"
              "block's entries) and NAMEMetaMap."),
        Value(tiles, 0, "tile-order", "<rows|columns>", &G::tileOrder,
              "Tiles, blocks and map entries taken row by\n"
              "row (default) or column by column (grit's\n"
              "-tc); columns with a flat or affine map."),
        Value(tiles, 0, "transparent", "<RRGGBB>", &G::transparent,
              "The colour of index 0. Default: the file's\n"
              "entry 0, or the colour of the top-left pixel."),
        Value(tiles, 0, "transparent-index", "<N>", &G::transparentIndex,
              "The file palette's entry N trades places with\n"
              "entry 0, in the palette and the pixels\n"
              "(grit's -pT)."),
        Value(tiles, 0, "palette-offset", "<N>", &G::paletteOffset,
              "The first palette bank (4 bits a pixel) or\n"
              "index (8) to use (default 0)."),

        Switch(reduction, 0, "quantize", &G::quantize,
               "Reduce the colours of a picture that has too\n"
               "many for -m 4 or --tiles, instead of refusing\n"
               "it: " +
                   std::to_string(lumaq::IndexedColors) +
                   " in Mode 4 and at 8bpp, at 4bpp up to\n" +
                   std::to_string(lumaq::PaletteBankCount) + " banks of " +
                   std::to_string(lumaq::BankColors) +
                   " chosen per tile (per frame for\n"
                   "--sprite; one bank for --map none unless\n"
                   "--banks); no opaque pixel takes index 0. A map\n"
                   "that cannot address every tile gets the most\n"
                   "alike merged. A picture that fits is converted\n"
                   "as without it."),
        Value(reduction, 0, "colors", "<N>", &G::colors,
              "At most N palette colours (Mode 4, 8bpp, or a\n"
              "4bpp bank); implies --quantize."),
        Value(reduction, 0, "banks", "<N>", &G::banks,
              "At most N 4bpp palette banks; implies\n"
              "--quantize. Unmapped tiles and sprites name\n"
              "each tile's bank in NAMETileBanks."),
        Value(reduction, 0, "backdrop", "<RRGGBB>", &G::backdrop,
              "Every palette's and bank's entry 0 is this\n"
              "colour, and the reduction may show it too:\n"
              "right only for the bottom layer, over which\n"
              "index 0 shows the backdrop."),
        Value(reduction, 0, "max-tiles", "<N>", &G::maxTiles,
              "Merge the most alike tiles until the map uses\n"
              "at most N (a regular map takes " +
                  std::to_string(lumaq::RegularTileLimit) + ")."),
    };
}

// Built on the first call and then kept. The help texts are made with std::string arithmetic, so
// they cannot be constexpr, and the row indexes must stay fixed for OptionCode and RowOf to agree.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = MakeOptionTable();
    return table;
}

// What getopt_long returns for a row: its short name, or a number past every character.
int OptionCode(std::size_t row) {
    const OptionRow& option = OptionTable()[row];
    // Starting at 256 keeps these codes apart from every short name and from the '?' and ':' that
    // getopt_long returns for errors. The seed row, sixth in the table and without a short name,
    // gets 256 + 5 = 261.
    return option.shortName != '\0' ? option.shortName : 256 + int(row);
}

// The two arrays that getopt_long takes, built once from OptionTable.
struct GetoptTables {
    std::vector<option> longOptions;
    std::string shortOptions;
};

// The tables must stay alive while getopt_long scans, since longOptions points at the rows'
// longName texts; the static keeps them for the whole run.
const GetoptTables& Getopt() {
    static const GetoptTables tables = [] {
        GetoptTables made;
        // Leading ':' : a missing value is told apart from an unknown option, and getopt prints
        // nothing.
        made.shortOptions = ":";
        const std::vector<OptionRow>& table = OptionTable();
        for (std::size_t row = 0; row < table.size(); ++row) {
            const OptionRow& entry = table[row];
            // Dependency rows have no value member but still take a value: the letters after 'M',
            // such as "F" in "-MF".
            const bool takesValue =
                entry.value != nullptr || entry.reader == Reader::DependencyFlag;
            // A letter that is already present is not added again, so the five dependency rows
            // give a single "M:".
            if (entry.shortName != '\0' &&
                made.shortOptions.find(entry.shortName) == std::string::npos)
                made.shortOptions += std::string(1, entry.shortName) + (takesValue ? ":" : "");
            // Dependency spellings start with one dash, so getopt does not treat them as long
            // options; only the short 'M' reads them.
            if (entry.reader != Reader::DependencyFlag)
                made.longOptions.push_back({entry.longName,
                                            takesValue ? required_argument : no_argument, nullptr,
                                            OptionCode(row)});
        }
        // getopt_long stops at an entry whose name is null.
        made.longOptions.push_back({nullptr, 0, nullptr, 0});
        return made;
    }();
    return tables;
}

// The option's name as typed, without its dashes or any "=value". For example, "--out=x" gives
// "out" and "-z" gives "z".
std::string OptionWord(std::string_view argument) {
    // For a word made only of dashes, find_first_not_of gives npos. min clamps it, so the whole
    // word is removed and the name is empty.
    argument.remove_prefix(std::min(argument.find_first_not_of('-'), argument.size()));
    return std::string(argument.substr(0, argument.find('=')));
}

// The row getopt_long answered `code` for.
const OptionRow* RowOf(int code) {
    // A linear search by code. It returns nullptr for the '?' and ':' that getopt_long returns on
    // errors, since no row has either as its short name. For 'M' it returns the first dependency
    // row.
    const std::vector<OptionRow>& table = OptionTable();
    for (std::size_t row = 0; row < table.size(); ++row)
        if (OptionCode(row) == code)
            return &table[row];
    return nullptr;
}

// How --help names a row: "-m, --mode <3|4|5>", "--seed <N>", "-MF <FILE>".
std::string HelpLabel(const OptionRow& row) {
    // Dependency rows show their GCC spelling after a single dash, with no short name. Other rows
    // show "-x, --" when they have a short name, and "--" otherwise.
    std::string label = "-";
    if (row.reader != Reader::DependencyFlag) {
        if (row.shortName != '\0')
            label += std::string(1, row.shortName) + ", -";
        label += "-";
    }
    label += row.longName;
    // A switch's placeholder is "", so nothing follows its name.
    if (*row.placeholder != '\0')
        label += std::string(" ") + row.placeholder;
    return label;
}

// The options' part of --help: a heading for each group, and under it each row's name with its
// text in a column of its own (below the name when the name reaches into it).
std::string OptionHelp() {
    // The column where each option's text starts. A label that reaches this column pushes the text
    // to the next line, indented to the column.
    constexpr std::size_t column = 34;
    const std::string indent(column, ' ');
    std::string text;
    for (const auto& [group, heading] : GroupHeadings) {
        text += std::string(heading) + "\n";
        for (const OptionRow& row : OptionTable()) {
            if (row.group != group || row.help.empty())
                continue;
            // For example, "  -m, --mode <3|4|5>" is 20 characters long, so it is padded with 14
            // spaces to reach column 34.
            std::string line = "  " + HelpLabel(row);
            line += line.size() < column ? std::string(column - line.size(), ' ') : "\n" + indent;
            std::size_t start = 0;
            // Walks the help text from one '\n' to the next. The first line follows the label and
            // each later line follows the indent. When find returns npos, the rest of the text is
            // the last line and the loop ends.
            for (;;) {
                const std::size_t end = row.help.find('\n', start);
                // With end equal to npos, substr clamps the huge count to the text's end, so the
                // last line needs no special case.
                text += (start == 0 ? line : indent) + row.help.substr(start, end - start) + "\n";
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
    }
    return text;
}

// Reads the command line into Given without checking any value. An unknown option, a missing value
// or a misplaced --grit throws UsageError. The first argument is the program name, which getopt
// skips.
Given ReadArguments(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // getopt_long takes char* and may reorder its argv, so the words are copied and argv points
    // into the copies' buffers. `words` must therefore outlive the scan.
    std::vector<std::string> words(arguments);
    for (std::string& word : words)
        argv.push_back(word.data());
    // Like main's argv, the argv given to getopt_long ends with a null pointer.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Given given;
    optind = 0; // a full restart of getopt's scan
    // getopt_long prints nothing itself; every error is raised here as a UsageError, which main
    // prints as its usage message.
    opterr = 0;
    for (;;) {
        // Returns -1 once the options run out or at "--"; the operands are then collected after
        // the loop.
        const int option = getopt_long(argc, argv.data(), Getopt().shortOptions.c_str(),
                                       Getopt().longOptions.data(), nullptr);
        if (option == -1)
            break;
        // Switches get no optarg, so they are given "" here.
        const std::string value = optarg != nullptr ? optarg : "";
        if (const OptionRow* row = RowOf(option)) {
            switch (row->reader) {
            case Reader::Field:
                // A Value row stores the text, replacing any earlier one, so the last occurrence
                // wins. A Switch row is set to true.
                if (row->value != nullptr)
                    given.*(row->value) = value;
                else
                    given.*(row->flag) = true;
                break;
            // ReadDependencyFlag receives the letters after 'M' and the word after them. Its
            // result less one is added to optind, so a result of 1 leaves the scan where getopt
            // left it, and 2 also skips that next word.
            case Reader::DependencyFlag:
                // GCC's spelling: "-MF FILE" takes the word after it, as getopt cannot.
                optind +=
                    ReadDependencyFlag(value, optind < argc ? argv[std::size_t(optind)] : nullptr,
                                       given.dependencies) -
                    1;
                break;
            // main hands the rest of the line to the grit front only when --grit is the first
            // argument, so reaching this row means it came later.
            case Reader::GritFront:
                throw UsageError{"--grit comes first: lumaqc --grit PICTURE... [FLAGS]"};
            }
            continue;
        }
        switch (option) {
        // Because shortOptions starts with ':', getopt_long returns ':' when an option that needs
        // a value ends the line. optind has already moved past that word, so the word is
        // argv[optind - 1].
        case ':':
            throw UsageError{"missing value after '" + std::string(argv[std::size_t(optind - 1)]) +
                             "'"};
        // '?' and any other code without a row: an unknown option, a value given to a switch, or
        // an abbreviation getopt_long could not settle.
        default: {
            const std::string word = argv[std::size_t(optind - 1)];
            // When optopt is set, a long word holding '=' is a switch given a value, so
            // "--quiet=1" is reported as an unexpected value.
            if (optopt != 0 && word.starts_with("--") && word.find('=') != std::string::npos)
                throw UsageError{"unexpected value after '--" + OptionWord(word) + "'"};
            // When optopt is set for a word without "--", the short option letter itself is
            // unknown.
            if (optopt != 0 && !word.starts_with("--"))
                throw UsageError{"unknown option '-" + std::string(1, char(optopt)) + "'"};
            // What remains is an unknown or an ambiguous long option. The long table is searched
            // again to tell the two apart and to list the candidates.
            const std::string typed = OptionWord(word);
            std::string possibilities;
            int matches = 0;
            // Every long name that starts with the typed text counts. "--comp" matches compress,
            // compress-tiles, compress-map and compress-palette, which are listed in table order.
            for (const ::option& candidate : Getopt().longOptions)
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
    // getopt_long moves the inputs behind the options as it scans, in `argv` but not in `words`.
    for (int i = optind; i < argc; ++i)
        given.inputs.push_back(argv[std::size_t(i)]);
    return given;
}

// Returns the value of the first choice whose word is exactly `word`. The match is case-sensitive,
// so "LZ77" is refused for --compress.
template <typename T, std::size_t N>
T Choose(const std::array<Choice<T>, N>& choices, const std::string& word, const char* option) {
    std::string words;
    for (const Choice<T>& choice : choices) {
        if (word == choice.word)
            return choice.value;
        words += (words.empty() ? "" : ", ") + std::string(choice.word);
    }
    throw UsageError{"invalid value '" + word + "' for --" + option + " (choose " + words + ")"};
}

// "3", "4" or "5": the mode the hardware numbers so.
lumaq::GbaMode ModeFrom(const std::string& word) {
    // The accepted words are built from GbaModes itself, so the error lists exactly the numbers
    // that would have matched.
    std::string words;
    for (const lumaq::GbaMode mode : lumaq::GbaModes) {
        const std::string number = std::to_string(lumaq::ModeNumber(mode));
        if (word == number)
            return mode;
        words += (words.empty() ? "" : ", ") + number;
    }
    throw UsageError{"invalid value '" + word + "' for --mode (choose " + words + ")"};
}

// A whole decimal number as the text gives it, nothing around it; nothing when it is not one.
std::optional<long long> WholeNumber(const std::string& text) {
    // Refuses text that does not start with a sign or a digit, because strtoll would skip leading
    // white space: " 5" fails here, although strtoll alone would read 5.
    if (text.empty() || (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9')))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // errno catches values outside long long. A non-null *end catches trailing characters, as in
    // "5x", and a lone sign, where strtoll consumes nothing.
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

// An option that was not given means 0. Anything that is not a whole number within
// AdjustmentMin..AdjustmentMax is refused, and the message names the range.
std::int32_t Adjustment(const std::optional<std::string>& text, const char* option) {
    if (!text)
        return 0;
    const std::optional<long long> value = WholeNumber(*text);
    if (!value || *value < lumaq::AdjustmentMin || *value > lumaq::AdjustmentMax)
        throw UsageError{"invalid value '" + *text + "' for --" + option +
                         " (a whole number from " + std::to_string(lumaq::AdjustmentMin) + " to " +
                         std::to_string(lumaq::AdjustmentMax) + ")"};
    return static_cast<std::int32_t>(*value);
}

std::uint64_t Seed(const std::string& text) {
    const auto invalid = [&text] {
        return UsageError{"invalid value '" + text +
                          "' for --seed (a whole number from 0 to 18446744073709551615)"};
    };
    // Digits only, because strtoull would accept "-1" and wrap it to the largest value. Signs and
    // spaces never reach strtoull.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw invalid();
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // strtoull sets ERANGE when the digits exceed the type, so "18446744073709551616" is refused
    // here.
    if (errno != 0)
        throw invalid();
    return value;
}

bool IsFolder(const std::string& path) {
    // The error_code overload does not throw, so a path that cannot be examined counts as not
    // being a folder.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// A file for one input, a folder for several, or a folder when the path says so itself.
Destination DestinationOf(const std::optional<std::string>& given, const char* option,
                          std::size_t inputs) {
    // When the option was not given, the result is a default Destination; later checks read its
    // empty path as "no such option".
    if (!given)
        return {};
    Destination destination{*given, false};
    // "--output=" reaches this check as an empty path.
    if (destination.path.empty())
        throw UsageError{std::string("--") + option + " needs a path"};
    // "-" is never a folder: it names standard output, which only a single input may write to.
    if (destination.path == "-") {
        if (inputs > 1)
            throw UsageError{std::string("--") + option +
                             " - (standard output) takes one input only"};
        return destination;
    }
    // With two inputs, "-o out" makes "out" a folder whether or not it exists yet. With one input,
    // the path is a folder only if it ends in '/' or an existing folder has that name.
    destination.folder = inputs > 1 || destination.path.back() == '/' || IsFolder(destination.path);
    return destination;
}

// The format that an output file's extension names, regardless of case.
OutputFormat FormatOfOutput(const Destination& output) {
    // Only a single output file can name a format; a folder, or no --output at all, falls through
    // to the error.
    if (!output.path.empty() && !output.folder) {
        std::string word = std::filesystem::path(output.path).extension().string();
        // Lower-cased, so "PIC.BIN" counts as bin.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // The extension keeps its leading dot, so ".c" is compared as "c". An extension that is
        // only "." or is empty fails the size check.
        for (const Choice<OutputFormat>& choice : Formats)
            if (word.size() > 1 && word[0] == '.' && word.substr(1) == choice.word)
                return choice.value;
    }
    throw UsageError{"no output format: give --format, or an --output file ending in .bin, .asm, "
                     ".c or .s"};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Plain ASCII: the identifiers go into assembler and C sources.
bool IsIdentifierCharacter(char c) {
    // Tests plain ASCII ranges, so the locale's idea of a letter plays no part.
    return c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Used to check --name; the inputs' own names go through IdentifierFrom, which adjusts them
// instead of refusing them.
bool IsIdentifier(const std::string& name) {
    return !name.empty() && !IsDigit(name[0]) &&
           std::all_of(name.begin(), name.end(), IsIdentifierCharacter);
}

// Accepts six hexadecimal digits with an optional leading '#'. "#FF8000" and "ff8000" both give
// 0xFF8000, and the result is never above 0xFFFFFF.
std::uint32_t TransparentColour(const std::string& text, const char* option = "transparent") {
    const std::string digits = text.starts_with("#") ? text.substr(1) : text;
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        throw UsageError{"invalid value '" + text + "' for --" + option +
                         " (a colour as six hexadecimal digits, RRGGBB)"};
    // strtoul always succeeds here, because the text is exactly six hexadecimal digits.
    return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// One of the object sizes the hardware draws, written WxH.
void SpriteSize(const std::string& text, TileOptions& tiles) {
    // Compares the text with each ObjectSizes entry written as "WxH", so the spelling must match
    // exactly: "08x8" and "8X8" are refused.
    std::string sizes;
    for (const lumaq::ObjectSize& size : lumaq::ObjectSizes) {
        const std::string word = std::to_string(size.width) + "x" + std::to_string(size.height);
        if (text == word) {
            // The frame is stored in pixels in spriteWidth and spriteHeight; MetatileSize sets the
            // same fields.
            tiles.spriteWidth = size.width;
            tiles.spriteHeight = size.height;
            return;
        }
        sizes += (sizes.empty() ? "" : ", ") + word;
    }
    throw UsageError{"invalid value '" + text +
                     "' for --sprite (a size the hardware draws: " + sizes + ")"};
}

// A whole number from `first` to `last`.
int NumberFrom(const std::string& text, const char* option, int first, int last) {
    // Refuses whatever WholeNumber refuses and anything outside first..last; both bounds
    // themselves are allowed.
    const std::optional<long long> value = WholeNumber(text);
    if (!value || *value < first || *value > last)
        throw UsageError{"invalid value '" + text + "' for --" + option + " (a whole number from " +
                         std::to_string(first) + " to " + std::to_string(last) + ")"};
    return int(*value);
}

// "X,Y,W,H": a rectangle of at least one pixel, within the largest picture read.
Area AreaFrom(const std::string& text) {
    // Splits the text at commas and stops at the first piece that is not a whole number, so
    // `numbers` holds only the valid leading pieces.
    std::vector<long long> numbers;
    std::size_t start = 0;
    for (;;) {
        // When no comma is left, `comma` is npos and substr takes the rest of the text.
        const std::size_t comma = text.find(',', start);
        const std::optional<long long> value = WholeNumber(text.substr(start, comma - start));
        if (!value)
            break;
        numbers.push_back(*value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Each number is bounded before two are added, so that no sum can overflow.
    const long long largest = lumaq::LargestTiledSide, source = LargestPictureToCut;
    const auto within = [](long long value, long long first, long long last) {
        return value >= first && value <= last;
    };
    // "1,2,3,4," yields four numbers and then an empty piece that WholeNumber refuses, so the
    // check on text.back() is what refuses the trailing comma. For an empty text, the size check
    // fails before back() is read.
    const bool valid = numbers.size() == 4 && text.back() != ',' && within(numbers[0], 0, source) &&
                       within(numbers[1], 0, source) && within(numbers[2], 1, largest) &&
                       within(numbers[3], 1, largest) && numbers[0] + numbers[2] <= source &&
                       numbers[1] + numbers[3] <= source;
    if (!valid)
        throw UsageError{"invalid value '" + text +
                         "' for --area (X,Y,W,H: a rectangle of 1x1 to " +
                         lumaq::LargestTiledSizeText() + " pixels within " +
                         std::to_string(source) + "x" + std::to_string(source) + ")"};
    // The bounds checked above keep every value within int.
    return {int(numbers[0]), int(numbers[1]), int(numbers[2]), int(numbers[3])};
}

// "START:END", two palette entries, the first not after the last.
PaletteRange RangeOfPalette(const std::string& text) {
    // Without a colon, both ends stay nullopt and the check below refuses the text.
    const std::size_t colon = text.find(':');
    const std::optional<long long> first =
        colon == std::string::npos ? std::nullopt : WholeNumber(text.substr(0, colon));
    const std::optional<long long> last =
        colon == std::string::npos ? std::nullopt : WholeNumber(text.substr(colon + 1));
    // "0:15" gives {0, 15}. "16:15" is refused because START comes after END, and END must be
    // below PaletteEntries.
    if (!first || !last || *first < 0 || *last >= lumaq::PaletteEntries || *first > *last)
        throw UsageError{"invalid value '" + text +
                         "' for --palette-range (START:END, entries from 0 to " +
                         std::to_string(lumaq::PaletteEntries - 1) + ", START not after END)"};
    return {int(*first), int(*last)};
}

// A metatile of whole tiles, written WxH in tiles, as grit's -Mw and -Mh give it.
void MetatileSize(const std::string& text, TileOptions& tiles) {
    // The first 'x' splits the two counts; "2x3" means two tiles across and three down.
    const std::size_t x = text.find('x');
    const std::optional<long long> across =
        x == std::string::npos ? std::nullopt : WholeNumber(text.substr(0, x));
    const std::optional<long long> down =
        x == std::string::npos ? std::nullopt : WholeNumber(text.substr(x + 1));
    // The number of tiles along the largest side a tiled picture may have.
    const long long most = lumaq::LargestTiledSide / lumaq::TileSide;
    if (!across || !down || *across < 1 || *down < 1 || *across > most || *down > most)
        throw UsageError{"invalid value '" + text +
                         "' for --metatile (WxH in tiles, each from 1 to " + std::to_string(most) +
                         ")"};
    // Stored in pixels in the sprite fields, with `metatiles` set to tell a metatile block from a
    // sprite frame. "2x3" gives 2 * TileSide by 3 * TileSide.
    tiles.spriteWidth = int(*across) * lumaq::TileSide;
    tiles.spriteHeight = int(*down) * lumaq::TileSide;
    tiles.metatiles = true;
}

// The tiles' depth and how they are arranged: a map, a sprite sheet or metatiles.
void CheckTileArrangement(const Given& given, const Options& options, TileOptions& tiles) {
    // Called only when --tiles was given, so the dereference has a value. Its word picks the
    // depth, 4 or 8.
    tiles.bitsPerPixel = Choose(TileDepths, *given.tiles, "tiles");
    if (given.mode)
        throw UsageError{"--mode is for bitmaps; tiles (--tiles) have no mode"};
    // Reads options.format, so CheckForm must already have run.
    if (options.format == OutputFormat::Assembler || options.format == OutputFormat::WindowC)
        throw UsageError{"tiles are written as bin, c or s; the window's asm and C forms hold "
                         "bitmaps only"};
    if (given.map)
        tiles.map = Choose(TileMaps, *given.map, "map");
    // A sprite sheet never has a map: --map given with --sprite is refused rather than ignored,
    // and the map is set to None.
    if (given.sprite) {
        if (given.map)
            throw UsageError{"--sprite makes a sprite sheet, which has no map: leave out --map"};
        SpriteSize(*given.sprite, tiles);
        tiles.map = lumaq::TileMap::None;
    }
    // Metatiles have no map by default; only an explicit --map regular gives a map of metatiles.
    if (given.metatile) {
        if (given.sprite)
            throw UsageError{"--metatile and --sprite both arrange the tiles: give one"};
        MetatileSize(*given.metatile, tiles);
        if (!given.map)
            tiles.map = lumaq::TileMap::None;
        if (tiles.map == lumaq::TileMap::Affine)
            throw UsageError{"--metatile makes a regular map of metatiles, not an affine one"};
        if (tiles.map == lumaq::TileMap::Regular &&
            (options.format == OutputFormat::Binary || !options.preview.path.empty()))
            throw UsageError{"a map of metatiles (--metatile with --map regular) is written as c "
                             "or s, without --preview"};
    }
    // Checked after the sprite and metatile steps have settled the map kind.
    if (tiles.map == lumaq::TileMap::Affine && tiles.bitsPerPixel != 8)
        throw UsageError{"--map affine needs --tiles 8: affine backgrounds have 8 bits a pixel"};
    if (given.transparent)
        tiles.transparentRgb = TransparentColour(*given.transparent);
}

// How a map's entries are laid out and what they hold.
void CheckMapEntries(const Given& given, TileOptions& tiles) {
    // `mapped` is false for --map none, and for a sprite sheet or metatiles without --map, since
    // both of those set the map to None.
    const bool mapped = tiles.map != lumaq::TileMap::None;
    // Options that mean something only when there is a map.
    for (const auto& [value, option] : {std::pair{&given.mapLayout, "map-layout"},
                                        {&given.reduce, "reduce"},
                                        {&given.tileOffset, "tile-offset"},
                                        {&given.mapBank, "map-bank"}})
        if (*value && !mapped)
            throw UsageError{std::string("--") + option +
                             " needs a map: tiles without one (--map "
                             "none, --sprite) are written in order"};
    if (given.mapLayout) {
        tiles.arrangement = Choose(Arrangements, *given.mapLayout, "map-layout");
        if (tiles.map == lumaq::TileMap::Affine)
            throw UsageError{"--map-layout is for regular maps: an affine map is always flat"};
        if (tiles.metatiles && tiles.arrangement == lumaq::MapArrangement::Screenblocks)
            throw UsageError{"--map-layout screenblocks does not go with --metatile: a map of "
                             "metatiles is flat"};
    }
    // Whatever --map-layout said, a map of metatiles is flat; screenblocks with metatiles was
    // already refused above.
    if (tiles.metatiles)
        tiles.arrangement = lumaq::MapArrangement::Flat;
    if (given.reduce)
        tiles.reduction = Choose(Reductions, *given.reduce, "reduce");
    if (given.tileOffset) {
        // TileLimitOf gives how many tiles this kind of map addresses, so the offset runs from 0
        // to one below that count.
        const int last = lumaq::TileLimitOf(tiles.map) - 1;
        tiles.tileOffset = NumberFrom(*given.tileOffset, "tile-offset", 0, last);
    }
    if (given.mapBank) {
        if (tiles.map == lumaq::TileMap::Affine)
            throw UsageError{"--map-bank is for regular maps: affine entries have no bank"};
        // A bank number from 0 up to the last of the PaletteBankCount banks.
        tiles.mapBank = NumberFrom(*given.mapBank, "map-bank", 0, lumaq::PaletteBankCount - 1);
    }
}

// Which palette entries the tiles take, and what is index 0.
void CheckTilePalette(const Given& given, TileOptions& tiles) {
    // Copied without checks; CheckTilesOrBitmap refuses fold-banks and grit-order for bitmaps.
    tiles.blankFirstTile = given.blankFirstTile;
    tiles.foldBanks = given.foldBanks;
    tiles.gritOrder = given.gritOrder;
    // Runs after CheckMapEntries has settled the arrangement, so a map of metatiles, which is
    // forced flat, may take columns.
    if (given.tileOrder) {
        tiles.columnMajor = Choose(TileOrders, *given.tileOrder, "tile-order");
        if (tiles.columnMajor && tiles.map == lumaq::TileMap::Regular &&
            tiles.arrangement == lumaq::MapArrangement::Screenblocks)
            throw UsageError{"--tile-order columns goes with a flat or affine map, or none: "
                             "screenblocks are read row by row"};
    }
    if (given.transparentIndex) {
        if (given.transparent)
            throw UsageError{"--transparent and --transparent-index both choose index 0: give one"};
        tiles.transparentIndex =
            NumberFrom(*given.transparentIndex, "transparent-index", 0, lumaq::IndexedColors);
    }
    // The highest offset depends on the depth, as LargestPaletteOffset gives it: a bank number for
    // 4bpp, a palette index for 8bpp.
    if (given.paletteOffset) {
        const int last = lumaq::LargestPaletteOffset(tiles.bitsPerPixel);
        const std::optional<long long> value = WholeNumber(*given.paletteOffset);
        if (!value || *value < 0 || *value > last)
            throw UsageError{"invalid value '" + *given.paletteOffset +
                             "' for --palette-offset (a " +
                             (tiles.bitsPerPixel == 4 ? "bank" : "palette index") +
                             ", a whole number from 0 to " + std::to_string(last) + ")"};
        tiles.paletteOffset = static_cast<int>(*value);
    }
}

// The three steps run in this order because each reads what the previous one settled: the map kind
// first, then the arrangement, then the tile order.
TileOptions CheckTiles(const Given& given, const Options& options) {
    TileOptions tiles;
    CheckTileArrangement(given, options, tiles);
    CheckMapEntries(given, tiles);
    CheckTilePalette(given, tiles);
    return tiles;
}

// A whole number in [low..high] for `option`, or the usage error that says so.
int Bounded(const std::string& text, const char* option, int low, int high, const char* what) {
    // Works like NumberFrom, with `what` naming the quantity in the message.
    const std::optional<long long> value = WholeNumber(text);
    if (!value || *value < low || *value > high)
        throw UsageError{"invalid value '" + text + "' for --" + option + " (" + what +
                         ", a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ")"};
    return static_cast<int>(*value);
}

// --quantize, --colors, --banks, --max-tiles and the reduced pictures' -d ordered|diffuse.
void CheckReduction(const Given& given, Options& options) {
    QuantizeOptions& quantize = options.quantize;
    // Giving a count also turns reduction on, so "--colors 16" alone quantizes.
    quantize.enabled = given.quantize || given.colors || given.banks;
    if (quantize.enabled && options.window)
        throw UsageError{"--window writes exactly the window's bytes, which reduce no colours: "
                         "leave out --quantize, --colors and --banks"};
    // Reducing each picture alone would give each a palette of its own.
    if (quantize.enabled && options.sharedPalette)
        throw UsageError{"--shared-palette takes the pictures' colours as they are: leave out "
                         "--quantize, --colors and --banks"};
    // For a bitmap, depth stays 0, so the depth tests below never pass for bitmaps.
    const bool bitmap = !options.tiles;
    const int depth = bitmap ? 0 : options.tiles->bitsPerPixel;
    if (given.backdrop) {
        if (!quantize.enabled)
            throw UsageError{"--backdrop is a colour more for the reduction: it needs --quantize"};
        // For a bitmap only Mode 4 may take a backdrop. For tiles only a background may, since
        // spriteWidth is set for both sprite sheets and metatiles.
        if (bitmap ? options.mode != lumaq::GbaMode::Mode4 : options.tiles->spriteWidth > 0)
            throw UsageError{"--backdrop needs -m 4 or a background in --tiles: a sprite's "
                             "index 0 is always transparent"};
        if (!bitmap && options.tiles->transparentRgb)
            throw UsageError{"--backdrop and --transparent both choose index 0's colour: give one"};
        quantize.backdrop = TransparentColour(*given.backdrop, "backdrop");
    }
    // Index 0 shows the backdrop: a colour more where the reduction may use it.
    const int backdrop = quantize.backdrop ? 1 : 0;
    // For example, 4bpp tiles with --backdrop allow BankColors + 1 colours. 8bpp tiles with
    // --palette-offset 16 allow IndexedColors - 16, or one more with a backdrop.
    if (given.colors) {
        const int most =
            backdrop + (bitmap       ? lumaq::IndexedColors
                        : depth == 8 ? lumaq::IndexedColors - options.tiles->paletteOffset
                                     : lumaq::BankColors);
        quantize.colors = Bounded(*given.colors, "colors", 1, most, "palette colours");
        // Checked after the range, so an out-of-range count is reported first, even for a Mode 3
        // bitmap.
        if (bitmap && options.mode != lumaq::GbaMode::Mode4)
            throw UsageError{"--colors needs -m 4 or --tiles: Modes 3 and 5 have no palette"};
    }
    if (given.banks) {
        // A depth of 4 implies tiles, so options.tiles can be read below.
        if (depth != 4)
            throw UsageError{"--banks needs --tiles 4: only 4bpp tiles have palette banks"};
        // Only the banks left after --palette-offset count: an offset of 3 leaves PaletteBankCount
        // - 3.
        quantize.banks = Bounded(*given.banks, "banks", 1,
                                 lumaq::PaletteBankCount - options.tiles->paletteOffset,
                                 "palette banks after --palette-offset");
    }
    // An unset mode does not equal Mode4, so a bitmap without -m 4 is refused here. Only the
    // quantize switch is checked, because --colors and --banks have their own checks above.
    if (given.quantize && bitmap && options.mode != lumaq::GbaMode::Mode4)
        throw UsageError{"--quantize needs -m 4 or --tiles: Modes 3 and 5 show every colour"};
    // Only these two dither words reach this step; CheckColors has read the noise levels and
    // skipped these.
    if (given.dither && (*given.dither == "ordered" || *given.dither == "diffuse")) {
        if (!quantize.enabled)
            throw UsageError{"-d " + *given.dither +
                             " dithers reduced colours: it needs --quantize"};
        quantize.dither =
            *given.dither == "ordered" ? lumaq::Dithering::Ordered : lumaq::Dithering::Diffuse;
    }
    if (given.maxTiles) {
        // A sprite sheet or metatiles without --map also has map None, so it is refused here too.
        if (bitmap || options.tiles->map == lumaq::TileMap::None)
            throw UsageError{"--max-tiles needs --tiles with a map: only a map can share tiles"};
        if (options.tiles->reduction == lumaq::TileReduction::None)
            throw UsageError{"--max-tiles shares tiles, which --reduce none forbids"};
        // The largest tile count that this kind of map can address.
        const int most = lumaq::TileLimitOf(options.tiles->map);
        options.maxTiles = Bounded(*given.maxTiles, "max-tiles", 1, most, "tiles");
    }
}

// The full --help text: the usage lines, OptionHelp's groups, and the formats from PictureFormats
// joined with ", ".
std::string HelpText() {
    std::string formats;
    for (const std::string& format : lumaq::PictureFormats())
        formats += (formats.empty() ? "" : ", ") + format;
    return R"(Usage: lumaqc [options] INPUT...
Converts pictures into Game Boy Advance data: bitmaps for Modes 3, 4 and 5 (the
window's 240x160 and 160x128, or any size with --mode), or tiles, maps and
sprites; as raw binary, GNU assembler or C source with a header. Options may
come before or after the inputs; '--' ends them.

)" + OptionHelp() +
           R"(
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

lumaqc --grit PICTURE... [FLAGS], or lumaqc started as grit (a link of that
name), reads grit's command line, -ff option files and PICTURE.grit beside each
picture instead, and converts each picture with the options they ask for.
)";
}

// The inputs: at least one, and standard input alone.
void CheckInputs(const Given& given, Options& options) {
    options.inputs = given.inputs;
    if (options.inputs.empty())
        throw UsageError{"no input files"};
    // "-" counts as standard input only when it is the sole input; alongside other inputs it is
    // refused.
    if (options.inputs.size() > 1 &&
        std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
        throw UsageError{"- (standard input) takes one input only"};
}

// What is done to the picture's colours.
void CheckColors(const Given& given, Options& options) {
    // When --mode is not given, the mode stays unset and is later decided from each picture.
    if (given.mode)
        options.mode = ModeFrom(*given.mode);
    if (given.dither && *given.dither != "ordered" && *given.dither != "diffuse")
        options.dither = Choose(DitherLevels, *given.dither, "dither");
    options.brightness = Adjustment(given.brightness, "brightness");
    options.contrast = Adjustment(given.contrast, "contrast");
    options.saturation = Adjustment(given.saturation, "saturation");
    if (given.seed)
        options.seed = Seed(*given.seed);
}

// Where the outputs go, and in which form.
void CheckForm(const Given& given, Options& options) {
    // Needs options.inputs from CheckInputs, because the number of inputs decides whether a path
    // is a file or a folder.
    const std::size_t inputs = options.inputs.size();
    options.output = DestinationOf(given.output, "output", inputs);
    options.preview = DestinationOf(given.preview, "preview", inputs);
    if (given.format)
        options.format = Choose(Formats, *given.format, "format");
    options.header = given.header;
    // --window-c accepts only -f c or no -f at all, and it sets both the window's C format and the
    // window flag.
    if (given.windowC) {
        if (given.format && options.format != OutputFormat::C)
            throw UsageError{"--window-c writes C source; it takes no --format but c"};
        options.format = OutputFormat::WindowC;
        options.window = true;
    } else if (!given.format && options.output.path.empty() && !given.window) {
        // As grit does: GNU assembler and its header beside the input.
        options.format = OutputFormat::GnuAssembler;
        options.header = true;
    } else if (!given.format) {
        options.format = FormatOfOutput(options.output);
    }
    // --window turns C into the window's C and refuses s. So "--window -o pic.c" takes C from the
    // extension and becomes WindowC.
    if (given.window) {
        if (options.format == OutputFormat::GnuAssembler)
            throw UsageError{"--window writes what the window exports: bin, asm or c, not s"};
        if (options.format == OutputFormat::C)
            options.format = OutputFormat::WindowC;
        options.window = true;
    }
    // Also reached through --window-c, which set `window` above.
    if (options.window)
        for (const auto& [value, option] : {std::pair{&given.palette, "palette"},
                                            {&given.paletteRange, "palette-range"},
                                            {&given.word, "word"},
                                            {&given.tiles, "tiles"},
                                            {&given.colorLevels, "color-levels"}})
            if (*value)
                throw UsageError{std::string("--") + option +
                                 " does not go with --window, which writes exactly what the "
                                 "window exports"};
    // Standard input has no name to write beside, so an output path is required.
    if (options.inputs.front() == "-" && options.output.path.empty())
        throw UsageError{"- (standard input) needs --output"};
}

void CheckCompression(const Given& given, Options& options) {
    // -z sets the tiles (or bitmap) and the map; each array's own option overrides it.
    if (given.compress)
        options.compression = options.mapCompression =
            Choose(Compressions, *given.compress, "compress");
    if (given.compressTiles)
        options.compression = Choose(Compressions, *given.compressTiles, "compress-tiles");
    if (given.compressMap)
        options.mapCompression = Choose(Compressions, *given.compressMap, "compress-map");
    if (given.compressPalette)
        options.paletteCompression =
            Choose(Compressions, *given.compressPalette, "compress-palette");
    // Any compression option is refused with the window's forms, even one that says "none".
    if ((given.compress || given.compressTiles || given.compressMap || given.compressPalette) &&
        (options.format == OutputFormat::Assembler || options.window))
        throw UsageError{"--compress does not go with the window's own forms (-f asm, --window, "
                         "--window-c), which stay exactly as the window writes them"};
}

// Which palette entries and array elements are written, from which part of the picture, and
// whether a header goes beside them.
void CheckArrays(const Given& given, Options& options) {
    if (given.palette)
        options.palette = Choose(Palettes, *given.palette, "palette");
    if (given.paletteRange)
        options.paletteRange = RangeOfPalette(*given.paletteRange);
    if (given.word)
        options.wordBytes = Choose(Words, *given.word, "word");
    if (given.area)
        options.area = AreaFrom(*given.area);
    options.paletteOnly = given.paletteOnly;
    if (options.paletteOnly && (options.window || options.format == OutputFormat::Assembler))
        throw UsageError{"--palette-only writes NAMEPal as bin, c or s"};
    options.noPalette = given.noPalette;
    options.wholePalette = given.wholePalette;
    options.ownSize = given.ownSize;
    options.gritSummary = given.gritSummary;
    if (options.noPalette && options.paletteOnly)
        throw UsageError{"--no-palette and --palette-only leave nothing to write"};
    if (options.noPalette && (options.window || options.format == OutputFormat::Assembler))
        throw UsageError{"--no-palette goes with bin, c or s; the window's forms hold the palette"};
    // The default header from CheckForm always comes with GNU assembler, so it passes. The
    // window's C is OutputFormat::WindowC rather than C, so it is refused here.
    if (options.header && options.format != OutputFormat::C &&
        options.format != OutputFormat::GnuAssembler)
        throw UsageError{"--header goes with C or GNU assembler output (-f c or -f s)"};
    if (options.header && options.output.path == "-")
        throw UsageError{"--header needs a file to write beside: give --output a file name"};
}

// Tiles, or no option that only tiles take; then what bitmaps refuse.
void CheckTilesOrBitmap(const Given& given, Options& options) {
    if (given.tiles) {
        // CheckTiles reads the format and the preview that CheckForm set.
        options.tiles = CheckTiles(given, options);
    } else {
        for (const auto& [value, option] : {std::pair{&given.map, "map"},
                                            {&given.mapLayout, "map-layout"},
                                            {&given.reduce, "reduce"},
                                            {&given.tileOffset, "tile-offset"},
                                            {&given.mapBank, "map-bank"},
                                            {&given.sprite, "sprite"},
                                            {&given.metatile, "metatile"},
                                            {&given.tileOrder, "tile-order"},
                                            {&given.transparentIndex, "transparent-index"},
                                            {&given.transparent, "transparent"},
                                            {&given.paletteOffset, "palette-offset"}})
            if (*value)
                throw UsageError{std::string("--") + option + " needs --tiles"};
        // A separate loop because these two are plain bools, not optionals.
        for (const auto& [value, option] :
             {std::pair{given.foldBanks, "fold-banks"}, {given.gritOrder, "grit-order"}})
            if (value)
                throw UsageError{std::string("--") + option + " needs --tiles"};
    }

    // Only an explicit mode other than 4 is refused here. Without -m, the bitmap's mode is still
    // open at this point.
    if (options.paletteOnly && !options.tiles && options.mode &&
        *options.mode != lumaq::GbaMode::Mode4)
        throw UsageError{"--palette-only: a Mode " +
                         std::to_string(lumaq::ModeNumber(*options.mode)) +
                         " bitmap has no palette (Mode 4 and tiles have one)"};

    if (given.splitBinary) {
        // A bitmap only: tiles already write their arrays to separate files.
        if (options.format != OutputFormat::Binary || options.window || options.tiles ||
            options.paletteOnly)
            throw UsageError{"--split-bin writes a bitmap as -f bin in files of its own; tiles "
                             "always are"};
        options.splitBinary = true;
    }
    if (options.paletteRange && !options.tiles && !options.splitBinary &&
        (options.format == OutputFormat::Binary || options.format == OutputFormat::Assembler))
        throw UsageError{"--palette-range goes with -f c or s for bitmaps: bin and asm hold the "
                         "whole 256-entry palette"};
    if (given.compressPalette && !options.tiles && !options.splitBinary &&
        options.format == OutputFormat::Binary)
        throw UsageError{"--compress-palette goes with -f c or s for bitmaps: bin holds the whole "
                         "256-entry palette as it is"};
    // spriteWidth is non-zero for both sprite sheets and metatiles.
    if (given.compressMap && (!options.tiles || options.tiles->map == lumaq::TileMap::None ||
                              options.tiles->spriteWidth != 0))
        throw UsageError{"--compress-map needs tiles with a map"};
    if (given.mapWord) {
        if (!options.tiles || options.tiles->map == lumaq::TileMap::None ||
            options.tiles->spriteWidth != 0)
            throw UsageError{"--map-word needs tiles with a map"};
        options.mapWordBytes = Choose(MapWords, *given.mapWord, "map-word");
    }
}

// The shared palette and the labels' name.
void CheckNames(const Given& given, Options& options) {
    const std::size_t inputs = options.inputs.size();
    options.sharedPalette = given.sharedPalette;
    // The checks below read the tiles, the mode and the window flag, which the earlier steps have
    // settled.
    if (options.sharedPalette) {
        if (!given.name)
            throw UsageError{"--shared-palette needs --name: the shared palette is NAMEPal"};
        if (!options.tiles && options.mode != lumaq::GbaMode::Mode4)
            throw UsageError{"--shared-palette goes with -m 4 or tiles: Modes 3 and 5 have no "
                             "palette"};
        if (options.window || options.paletteOnly || options.output.path == "-" ||
            options.inputs.front() == "-")
            throw UsageError{"--shared-palette writes a file of its own: it does not go with "
                             "--window, --palette-only or standard input and output"};
    }
    if (given.name) {
        // With a shared palette, one --name may serve several inputs, because it names only the
        // palette.
        if (inputs > 1 && !options.sharedPalette)
            throw UsageError{"--name takes one input only"};
        // With a shared palette the name is the palette's; the pictures keep their own.
        options.name = *given.name;
        // The name is checked as given, not adjusted into an identifier the way IdentifierFrom
        // adjusts input names.
        if (!IsIdentifier(options.name))
            throw UsageError{"invalid value '" + options.name +
                             "' for --name (a C identifier: letters, digits and '_', not "
                             "starting with a digit)"};
    }
}

// How lumaqc's own conversions bring colours to the console's levels: rounding only where the
// window's arithmetic is not asked for.
void CheckColorLevels(const Given& given, Options& options) {
    // Without --color-levels, options.colorLevels keeps its initial value and nothing is checked.
    if (!given.colorLevels)
        return;
    options.colorLevels = Choose(Levels, *given.colorLevels, "color-levels");
    // Mode 4 takes no noise.
    const bool noise = options.dither != lumaq::NoiseDithering::None &&
                       (options.tiles || options.mode != lumaq::GbaMode::Mode4);
    // Only round is refused with adjustments or noise; truncate goes with everything. Noise counts
    // for tiles and for every bitmap mode except 4, an unset mode included.
    if (options.colorLevels == ColorLevels::Round && (options.AdjustsColors() || noise))
        throw UsageError{"--color-levels round does not go with -b, -c, -s or noise "
                         "dithering, which keep the window's arithmetic (each channel "
                         "truncated)"};
}

// The order matters, because each step reads what earlier ones put in `options`.
// CheckTilesOrBitmap reads the format from CheckForm, CheckReduction reads the tiles and the
// shared palette, and CheckColorLevels reads the dither, the tiles and the mode. The first failing
// check throws, so later ones never run.
Options Check(const Given& given) {
    Options options;
    CheckInputs(given, options);
    CheckColors(given, options);
    CheckForm(given, options);
    CheckCompression(given, options);
    CheckArrays(given, options);
    CheckTilesOrBitmap(given, options);
    CheckNames(given, options);
    CheckReduction(given, options);
    CheckColorLevels(given, options);
    options.quiet = given.quiet;
    options.verbose = given.verbose;
    options.dependencies = given.dependencies;
    return options;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    // Any Failure from reading or checking becomes Action::UsageError with its message, which main
    // prints with its usage hint and exit status 2.
    try {
        const Given given = ReadArguments(arguments);
        // --help wins over --version and skips Check, so "lumaqc --help" with no inputs shows the
        // help rather than "no input files". An unknown option still fails first, inside
        // ReadArguments.
        if (given.help) {
            parsed.action = ParsedCommandLine::Action::Help;
            parsed.text = HelpText();
        } else if (given.version) {
            parsed.action = ParsedCommandLine::Action::Version;
            parsed.text = "lumaqc " GBAKIT_VERSION "\n";
        } else {
            // Only this branch fills `options`; `action` keeps the value it was given when
            // `parsed` was constructed.
            parsed.options = Check(given);
        }
    } catch (const Failure& error) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = error.message;
    }
    return parsed;
}

std::vector<OptionName> OptionNames() {
    std::vector<OptionName> names;
    for (const OptionRow& row : OptionTable()) {
        // The dependency rows' shared 'M' is blanked, since it is not a short option belonging to
        // any one of them alone.
        OptionName name{row.reader == Reader::DependencyFlag ? '\0' : row.shortName, row.longName,
                        row.placeholder};
        // Rows with empty help, the grit row among them, are marked Unlisted.
        if (row.reader == Reader::DependencyFlag)
            name.kind = OptionName::Kind::DependencyFlag;
        else if (row.help.empty())
            name.kind = OptionName::Kind::Unlisted;
        names.push_back(name);
    }
    return names;
}

// For example, "" gives "image", "2d-map" gives "_2d_map", "_Sky" gives "n_Sky", and "-" becomes
// "_" and then "n_".
std::string IdentifierFrom(const std::string& baseName) {
    if (baseName.empty())
        return "image";
    // A leading digit gets a '_' in front, and every character outside ASCII letters, digits and
    // '_' becomes '_'.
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
    // Binary breaks out to the return after the switch, which also answers ".bin" for any value
    // the cases do not name.
    case OutputFormat::Binary:
        break;
    }
    return ".bin";
}

} // namespace lumaqc
