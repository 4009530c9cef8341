// What one run of lumaqc is asked to do, read from its command line.
#include "Options.h"

#include "PictureFile.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <array>
#include <filesystem>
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
constexpr std::array<Choice, 3> Formats{{{"bin", int(OutputFormat::Binary)},
                                         {"asm", int(OutputFormat::Assembler)},
                                         {"c", int(OutputFormat::C)}}};

// Thrown by the checks below and turned into the usage error at the top.
struct UsageError {
    QString message;
};

template <std::size_t N>
int Choose(const std::array<Choice, N>& choices, const QString& word, const QString& option) {
    QStringList words;
    for (const Choice& choice : choices) {
        if (word == QLatin1String(choice.word))
            return choice.value;
        words.append(QLatin1String(choice.word));
    }
    throw UsageError{QStringLiteral("invalid value '%1' for --%2 (choose %3)")
                         .arg(word, option, words.join(QStringLiteral(", ")))};
}

std::int32_t Adjustment(const QCommandLineParser& parser, const QString& option) {
    if (!parser.isSet(option))
        return 0;
    const QString text = parser.value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < -AdjustmentLimit || value > AdjustmentLimit)
        throw UsageError{
            QStringLiteral("invalid value '%1' for --%2 (a whole number from %3 to %4)")
                .arg(text, option)
                .arg(-AdjustmentLimit)
                .arg(AdjustmentLimit)};
    return value;
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// A file for one input, a folder for several, or a folder when the path says so itself.
Destination DestinationOf(const QCommandLineParser& parser, const QString& option,
                          std::size_t inputs) {
    if (!parser.isSet(option))
        return {};
    Destination destination{LocalPath(parser.value(option)), false};
    if (destination.path.empty())
        throw UsageError{QStringLiteral("--%1 needs a path").arg(option)};
    destination.folder = inputs > 1 || destination.path.back() == '/' || IsFolder(destination.path);
    return destination;
}

// The format that an output file's extension names, regardless of case.
OutputFormat FormatOfOutput(const Destination& output) {
    if (!output.path.empty() && !output.folder) {
        const std::string extension = std::filesystem::path(output.path).extension().string();
        const QString word = QString::fromStdString(extension).mid(1).toLower();
        for (const Choice& choice : Formats)
            if (word == QLatin1String(choice.word))
                return OutputFormat(choice.value);
    }
    throw UsageError{QStringLiteral("no output format: give --format, or an --output file ending "
                                    "in .bin, .asm or .c")};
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

QString HelpText(QCommandLineParser& parser) {
    // Without an application object the parser does not know the program's name.
    QString text =
        parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("lumaqc"));
    const QStringList formats = lumaq::AnyPictureFormats();
    text += QStringLiteral("\nInputs: pictures of exactly 240x160 or 160x128 pixels in any format\n"
                           "that this machine's image readers know:\n  %1.\n"
                           "\nOutputs are named after the input's name without its extension,\n"
                           "plus .bin, .asm or .c; each is written to a temporary file beside it\n"
                           "and renamed over it once complete.\n"
                           "\nExit status: 0 when every input was converted, 1 when any input\n"
                           "failed (the others are still converted), 2 for a usage error\n"
                           "(nothing is converted).\n")
                .arg(formats.join(QStringLiteral(", ")));
    return text;
}

Options Check(const QCommandLineParser& parser) {
    Options options;
    for (const QString& input : parser.positionalArguments())
        options.inputs.push_back(LocalPath(input));
    if (options.inputs.empty())
        throw UsageError{QStringLiteral("no input files")};
    const std::size_t inputs = options.inputs.size();

    if (parser.isSet(QStringLiteral("mode")))
        options.mode = Choose(Modes, parser.value(QStringLiteral("mode")), QStringLiteral("mode"));
    if (parser.isSet(QStringLiteral("dither")))
        options.dither =
            Choose(DitherLevels, parser.value(QStringLiteral("dither")), QStringLiteral("dither"));
    options.brightness = Adjustment(parser, QStringLiteral("brightness"));
    options.contrast = Adjustment(parser, QStringLiteral("contrast"));
    options.saturation = Adjustment(parser, QStringLiteral("saturation"));
    if (parser.isSet(QStringLiteral("seed"))) {
        const QString text = parser.value(QStringLiteral("seed"));
        bool ok = false;
        options.seed = text.toULongLong(&ok);
        if (!ok || text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
            throw UsageError{QStringLiteral("invalid value '%1' for --seed (a whole number from "
                                            "0 to 18446744073709551615)")
                                 .arg(text)};
    }

    options.output = DestinationOf(parser, QStringLiteral("output"), inputs);
    options.preview = DestinationOf(parser, QStringLiteral("preview"), inputs);
    if (parser.isSet(QStringLiteral("format"))) {
        options.format = OutputFormat(
            Choose(Formats, parser.value(QStringLiteral("format")), QStringLiteral("format")));
    } else {
        options.format = FormatOfOutput(options.output);
    }

    if (parser.isSet(QStringLiteral("name"))) {
        if (inputs > 1)
            throw UsageError{QStringLiteral("--name takes one input only")};
        options.name = parser.value(QStringLiteral("name")).toStdString();
        if (!IsIdentifier(options.name))
            throw UsageError{QStringLiteral("invalid value '%1' for --name (a C identifier: "
                                            "letters, digits and '_', not starting with a digit)")
                                 .arg(parser.value(QStringLiteral("name")))};
    }
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    return options;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts 240x160 and 160x128 pictures into Game Boy Advance Mode 3, 4 or 5 data, byte\n"
        "for byte as the lumaq window exports them: raw binary, assembler source or C source."));
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("Pictures to convert."),
                                 QStringLiteral("INPUT..."));
    const auto option = [&parser](QStringList names, const char* description,
                                  const char* value = nullptr) {
        QCommandLineOption added(names, QString::fromUtf8(description));
        if (value != nullptr)
            added.setValueName(QString::fromLatin1(value));
        parser.addOption(added);
    };
    option({QStringLiteral("m"), QStringLiteral("mode")},
           "GBA mode: 3, 4 or 5. Default: 5 for a 160x128 picture, 3 for a 240x160 one.", "3|4|5");
    option({QStringLiteral("b"), QStringLiteral("brightness")}, "Brightness, -16..16 (default 0).",
           "N");
    option({QStringLiteral("c"), QStringLiteral("contrast")}, "Contrast, -16..16 (default 0).",
           "N");
    option({QStringLiteral("s"), QStringLiteral("saturation")}, "Saturation, -16..16 (default 0).",
           "N");
    option({QStringLiteral("d"), QStringLiteral("dither")},
           "Noise dithering in Modes 3 and 5: none, smooth or rough (default none).",
           "none|smooth|rough");
    option({QStringLiteral("seed")},
           "Seed of the dithering noise, 0..2^64-1; the default is fixed, so the same inputs and "
           "options always give the same bytes.",
           "N");
    option({QStringLiteral("f"), QStringLiteral("format")},
           "Output format: bin, asm or c. Default: from the --output file's extension.",
           "bin|asm|c");
    option({QStringLiteral("o"), QStringLiteral("output")},
           "The output file for one input; the folder for all outputs with several inputs, or "
           "when PATH is a folder or ends in '/'. Default: beside each input.",
           "PATH");
    option({QStringLiteral("n"), QStringLiteral("name")},
           "Base name of the labels and arrays of .asm and .c (one input only). Default: the "
           "input's name made a C identifier.",
           "NAME");
    option({QStringLiteral("preview")},
           "Also write what the GBA shows as PNG: a file for one input, else a folder.", "PATH");
    option({QStringLiteral("q"), QStringLiteral("quiet")}, "Show no warnings and no progress.");
    option({QStringLiteral("v"), QStringLiteral("verbose")}, "Show one line per output written.");
    option({QStringLiteral("h"), QStringLiteral("help")}, "Show this help and exit.");
    option({QStringLiteral("version")}, "Show the version and exit.");

    QStringList words;
    for (const std::string& argument : arguments)
        words.append(QFile::decodeName(QByteArray::fromStdString(argument)));
    ParsedCommandLine parsed;
    if (!parser.parse(words)) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = parser.errorText();
        return parsed;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.action = ParsedCommandLine::Action::Help;
        parsed.text = HelpText(parser);
        return parsed;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parsed.action = ParsedCommandLine::Action::Version;
        parsed.text = QStringLiteral("lumaqc " GBAKIT_VERSION "\n");
        return parsed;
    }
    try {
        parsed.options = Check(parser);
    } catch (const UsageError& error) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = error.message;
    }
    return parsed;
}

std::string IdentifierFrom(const std::string& baseName) {
    std::string name = baseName.empty() || IsDigit(baseName[0]) ? "_" : "";
    for (const char c : baseName)
        name += IsIdentifierCharacter(c) ? c : '_';
    return name;
}

const char* ExtensionOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Assembler:
        return ".asm";
    case OutputFormat::C:
        return ".c";
    case OutputFormat::Binary:
        break;
    }
    return ".bin";
}

} // namespace lumaqc
