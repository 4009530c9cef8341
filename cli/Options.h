// What one run of lumaqc is asked to do, read from its command line.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaqc {

enum class OutputFormat { Binary, Assembler, C };

/// The seed that makes a run reproducible when `--seed` is not given.
inline constexpr std::uint64_t DefaultSeed = 0x4C756D6171u; // "Lumaq"

/// Where the outputs of a run go, the same rule for the data and the preview: a file given for
/// one input, a folder, or (empty) beside each input.
struct Destination {
    std::string path;    ///< as given; empty when not given
    bool folder = false; ///< `path` names the folder for all outputs
};

struct Options {
    std::vector<std::string> inputs; ///< the paths as given, in order
    std::optional<int> mode;         ///< mode item index; unset: chosen by the picture's size
    int dither = 0;                  ///< dithering item index
    std::int32_t brightness = 0;     ///< [-16..16]
    std::int32_t contrast = 0;       ///< [-16..16]
    std::int32_t saturation = 0;     ///< [-16..16]
    std::uint64_t seed = DefaultSeed;
    OutputFormat format = OutputFormat::Binary;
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
    QString text; ///< the help or version text, or the usage error's message
};

/// Parses `arguments` (the program name first) and checks every value. Looks at the file system
/// only to ask whether `--output` or `--preview` names an existing folder; never exits.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The input's base name as a C identifier: every character other than a letter, a digit or "_"
/// becomes "_", and a leading digit gets a "_" before it.
std::string IdentifierFrom(const std::string& baseName);

/// The extension of a format, with its dot: ".bin", ".asm" or ".c".
const char* ExtensionOf(OutputFormat format);

} // namespace lumaqc
