// What one run of lumaqc is asked to do, read from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaqc {

/// `Binary`, `Assembler` and `WindowC` are byte for byte the window's exports; `GnuAssembler` and
/// `C` are the sources for today's GNU toolchain.
enum class OutputFormat { Binary, Assembler, WindowC, GnuAssembler, C };

/// `Auto` keeps whichever of the other three gives the fewest bytes.
enum class CompressionChoice { None, Lz77, Rl, Auto };

/// How tiled output lays out its map.
enum class MapLayout { Regular, Affine, None };

/// The seed that makes a run reproducible when `--seed` is not given.
inline constexpr std::uint64_t DefaultSeed = 0x4C756D6171u; // "Lumaq"

/// Where the outputs of a run go, the same rule for the data and the preview: a file given for
/// one input, a folder, or (empty) beside each input.
struct Destination {
    std::string path;    ///< as given; empty when not given; "-" for standard output
    bool folder = false; ///< `path` names the folder for all outputs
};

/// Tiled output instead of a bitmap; absent from `Options` for the bitmap modes.
struct TileOptions {
    int bitsPerPixel = 4; ///< 4 or 8
    MapLayout map = MapLayout::Regular;
    int spriteWidth = 0; ///< both 0 unless a sprite sheet
    int spriteHeight = 0;
    std::optional<std::uint32_t> transparent; ///< 0xRRGGBB as given
    int paletteOffset = 0;                    ///< bank (4 bits a pixel) or index (8)
};

struct Options {
    std::vector<std::string> inputs; ///< the paths as given, in order; "-" for standard input
    std::optional<int> mode;         ///< mode item index; unset: chosen by the picture's size
    int dither = 0;                  ///< dithering item index
    std::int32_t brightness = 0;     ///< [-16..16]
    std::int32_t contrast = 0;       ///< [-16..16]
    std::int32_t saturation = 0;     ///< [-16..16]
    std::uint64_t seed = DefaultSeed;
    OutputFormat format = OutputFormat::Binary;
    CompressionChoice compression = CompressionChoice::None;
    bool header = false; ///< also a C header beside each .c or .s
    std::optional<TileOptions> tiles;
    Destination output;
    std::string name;    ///< label base name; empty: from the input's name
    Destination preview; ///< no preview when `preview.path` is empty
    bool quiet = false;
    bool verbose = false;
};

/// What the command line asks for: a run, the help or version text, or a usage error.
struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    Options options;
    std::string text; ///< the help or version text, or the usage error's message
};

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
