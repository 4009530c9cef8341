// What one run of lumaqc is asked to do, read from its command line.
#pragma once

#include "cli/outputs/DependencyFile.h"
#include "engine/GbaFormats.h"
#include "engine/quantize/MapToPalette.h"
#include "engine/tiles/TiledGraphics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaqc {

/// `Binary` and `Assembler` are laid out as the window's exports (and are them byte for byte with
/// `Options::window`), as is `WindowC`; `GnuAssembler` and `C` are the sources for today's GNU
/// toolchain.
enum class OutputFormat { Binary, Assembler, WindowC, GnuAssembler, C };

/// `Huffman` keeps the shorter of its 4-bit and 8-bit streams; `Auto` keeps whichever of the
/// others gives the fewest bytes.
enum class CompressionChoice { None, Lz77, Rl, Huffman, Auto };

/// The palette of a picture whose file stores palette indices (PNG with PLTE, BMP with a colour
/// table, GIF); other pictures always take `Used`.
enum class PaletteChoice {
    FileWhenItFits, ///< the file's entries in its order, each pixel its index; else as `Used`
    File,           ///< the file's palette or a failure
    Used,           ///< only the colours the pixels show, in ascending order
};

/// Entries START..END of the palette, both inclusive, are written.
struct PaletteRange {
    int first = 0;
    int last = 0;
};

/// How far into a picture `--area` reaches, either way: a picture up to this size is decoded
/// whole so that an area can be cut from it (4096x4096 in RGBA is 64 MiB).
inline constexpr int LargestPictureToCut = 4096;

/// A rectangle of a picture, in pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// How lumaqc brings 8-bit channels to the console's 32 levels in its own conversions.
enum class ColorLevels {
    Round,    ///< each channel to the nearest level the console shows
    Truncate, ///< the top five bits kept, as the window and grit do
};

/// The seed that makes a run reproducible when `--seed` is not given.
inline constexpr std::uint64_t DefaultSeed = 0x4C756D6171u; // "Lumaq"

/// Where the outputs of a run go, the same rule for the data and the preview: a file given for
/// one input, a folder, or (empty) beside each input.
struct Destination {
    std::string path;    ///< as given; empty when not given; "-" for standard output
    bool folder = false; ///< `path` names the folder for all outputs
};

/// Tiled output instead of a bitmap; absent from `Options` for the bitmap modes.
/// The engine's tile settings as the options give them, and what only lumaqc does with tiles.
/// The settings' `transparent` and `filePalette` are left to the conversion, which knows whether
/// colours round and whether the file's palette must stay.
struct TileOptions : lumaq::TileSettings {
    std::optional<std::uint32_t> transparentRgb; ///< --transparent: 0xRRGGBB as given
    /// The file palette's entry that trades places with entry 0, pixels and all (grit's -pT).
    std::optional<int> transparentIndex;
    /// Tiles, blocks and map entries taken column by column instead of row by row (grit's -tc).
    bool columnMajor = false;
};

/// Colour reduction of pictures whose colours do not fit their format.
struct QuantizeOptions {
    bool enabled = false; ///< --quantize, or implied by --colors and --banks
    /// Palette colours besides index 0: Mode 4 and 8bpp [1..255], a 4bpp bank [1..15]; one more
    /// with a backdrop, which index 0 shows.
    std::optional<int> colors;
    std::optional<int> banks; ///< 4bpp banks [1..16]
    lumaq::Dithering dither = lumaq::Dithering::None;
    /// --backdrop: RRGGBB for every palette's and bank's entry 0, which opaque pixels may show.
    std::optional<std::uint32_t> backdrop;
};

struct Options {
    std::vector<std::string> inputs;    ///< the paths as given, in order; "-" for standard input
    std::optional<lumaq::GbaMode> mode; ///< unset: chosen by the picture's size
    lumaq::NoiseDithering dither = lumaq::NoiseDithering::None;
    std::int32_t brightness = 0; ///< [-16..16]
    std::int32_t contrast = 0;   ///< [-16..16]
    std::int32_t saturation = 0; ///< [-16..16]
    /// Whether -b, -c or -s change the picture's colours.
    bool AdjustsColors() const { return brightness != 0 || contrast != 0 || saturation != 0; }
    std::uint64_t seed = DefaultSeed;
    OutputFormat format = OutputFormat::Binary;
    CompressionChoice compression = CompressionChoice::None;        ///< bitmaps and tiles
    CompressionChoice mapCompression = CompressionChoice::None;     ///< maps
    CompressionChoice paletteCompression = CompressionChoice::None; ///< palettes, only when asked
    bool header = false; ///< also a C header beside each .c or .s
    bool window = false; ///< bin, asm and c exactly as the window exports them
    /// A bitmap as bin in NAME.img.bin and (Mode 4) NAME.pal.bin, as tiles are, not one file.
    bool splitBinary = false;
    /// Not for --window, nor where adjustments or noise apply: those keep the window's arithmetic.
    ColorLevels colorLevels = ColorLevels::Round;
    int wordBytes = 4; ///< the element of bitmap and tile arrays in sources: 1, 2 or 4
    /// The element of map arrays in sources, 1 or 2; unset: an uncompressed affine map's bytes,
    /// halfwords otherwise.
    std::optional<int> mapWordBytes;
    PaletteChoice palette = PaletteChoice::FileWhenItFits;
    std::optional<PaletteRange> paletteRange; ///< unset: every entry
    std::optional<Area> area;                 ///< the part converted; unset: the whole picture
    bool paletteOnly = false;                 ///< only NAMEPal (and its header)
    bool noPalette = false;                   ///< no NAMEPal at all (grit's -p!)
    /// A kept file palette padded with black to every entry the file's depth addresses.
    bool wholePalette = false;
    /// A bitmap of the picture's own size even when that is 160x128 in Mode 3 or 4 (grit's -gb).
    bool ownSize = false;
    /// Sources and headers open with grit's summary comment lines (grit's front).
    bool gritSummary = false;
    bool sharedPalette =
        false; ///< one NAMEPal (named by `name`) for every input, in a file of its own
    std::optional<TileOptions> tiles;
    QuantizeOptions quantize;
    int maxTiles = 0; ///< --max-tiles: a mapped picture's most distinct tiles; 0 for no limit
    Destination output;
    std::string name;    ///< label base name; empty: from the input's name
    Destination preview; ///< no preview when `preview.path` is empty
    bool quiet = false;
    bool verbose = false;
    DependencyOptions dependencies; ///< the dependency file for make and ninja
};

/// What the command line asks for: a run, the help or version text, or a usage error.
struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    Options options;
    std::string text; ///< the help or version text, or the usage error's message
};

/// An option as lumaqc's table names it, for checking the documents that list the options.
struct OptionName {
    enum class Kind {
        Listed,         ///< in --help as "-s, --long PLACEHOLDER" (either name may be missing)
        DependencyFlag, ///< GCC's spelling, "-" then `longName`, e.g. "-MF"
        Unlisted,       ///< read but not in --help (`--grit`, which must come first)
    };
    char shortName = '\0';
    std::string longName;
    std::string placeholder; ///< as --help shows it, e.g. "<3|4|5>"; empty for a switch
    Kind kind = Kind::Listed;
};

/// Every option lumaqc reads, in its table's order.
std::vector<OptionName> OptionNames();

/// Parses `arguments` (the program name first) and checks every value. Looks at the file system
/// only to ask whether `--output` or `--preview` names an existing folder; never exits.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The input's base name as a C identifier: every character other than a letter, a digit or "_"
/// becomes "_", and a leading digit gets a "_" before it; "image" for an empty name, and an "n"
/// before a name that, followed by a capital, would be one C reserves ("_", "_Title", "__x").
std::string IdentifierFrom(const std::string& baseName);

/// The extension of a format, with its dot: ".bin", ".asm", ".c" or ".s".
const char* ExtensionOf(OutputFormat format);

} // namespace lumaqc
