// grit's flags for one picture turned into lumaqc's own command line.
#include "cli/grit/GritTranslation.h"

#include "engine/tiles/TiledGraphics.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace lumaqc::grit {
namespace {

[[noreturn]] void Unsupported(const Flag& flag, const std::string& what) {
    throw TranslationError{"grit's " + flag.word + " (" + what + ") is not supported by lumaqc"};
}

[[noreturn]] void InvalidValue(const Flag& flag, const std::string& expected) {
    throw TranslationError{"invalid value in grit's " + flag.word + " (" + expected + ")"};
}

// A number as grit's strtoul(…, 0) reads it (decimal, 0x hexadecimal or 0 octal): the leading
// digits, whatever follows them, as in butano's "-Mw 4.0" (Python's width / 8). A value without
// a leading digit is refused rather than read as grit's 0.
long Number(const Flag& flag) {
    const std::string& text = flag.value;
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        InvalidValue(flag, "a whole number");
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 0);
    if (errno != 0 || value > 1UL << 20)
        InvalidValue(flag, "a whole number");
    return long(value);
}

std::optional<long> NumberOf(const std::vector<Flag>& flags, const char* key) {
    const Flag* flag = FirstFlag(flags, key);
    return flag != nullptr ? std::optional<long>(Number(*flag)) : std::nullopt;
}

// lumaqc's compression word for grit's letter; nothing for no letter (the flag changes nothing).
std::optional<std::string> Compression(const Flag& flag) {
    switch (flag.value.empty() ? '\0' : flag.value[0]) {
    case '\0':
        return std::nullopt;
    case '!':
        return "none";
    case 'l':
        return "lz77";
    case 'r':
        return "rl";
    case 'h':
        return "huffman";
    case '0':
        Unsupported(flag, "a compression header on uncompressed data");
    default:
        InvalidValue(flag, "!, l, h, r or 0");
    }
}

// The colour grit reads: up to four hexadecimal digits are a GBA colour (BGR, 5 bits each), more
// are RRGGBB.
std::string TransparentColour(const Flag& flag) {
    std::string digits = flag.value.empty() ? "FF00FF" : flag.value;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        InvalidValue(flag, "RRGGBB, or a GBA colour of up to four hexadecimal digits");
    unsigned long colour = std::strtoul(digits.c_str(), nullptr, 16);
    if (digits.size() <= 4) {
        const auto eight = [colour](int shift) { return ((colour >> shift) & 31) * 255 / 31; };
        colour = eight(0) << 16 | eight(5) << 8 | eight(10);
    }
    char text[7];
    std::snprintf(text, sizeof text, "%06lX", colour);
    return text;
}

struct Output {
    std::string format; ///< c, s or bin
    std::string path;
    std::string name;
};

// grit's file type: -ft first, else the -o file's extension, else GNU assembler.
Output OutputOf(const std::string& picture, const std::vector<Flag>& flags) {
    const Flag* type = FirstFlag(flags, "-ft");
    const Flag* output = FirstFlag(flags, "-o");
    // An -o that names a folder ("-osub/") takes the picture's name inside it, not a hidden ".s".
    const std::filesystem::path destination =
        output == nullptr ? std::filesystem::path(picture).filename()
        : output->value.ends_with('/')
            ? std::filesystem::path(output->value) / std::filesystem::path(picture).filename()
            : std::filesystem::path(output->value);
    Output result{"s", {}, {}};
    if (type != nullptr) {
        switch (type->value.empty() ? 's' : type->value[0]) {
        case 'c':
            result.format = "c";
            break;
        case 's':
            break;
        case 'b':
            result.format = "bin";
            break;
        case 'g':
            Unsupported(*type, "GBFS archives");
        case 'r':
            Unsupported(*type, "GRF files");
        case '!':
            Unsupported(*type, "a run without output");
        default:
            InvalidValue(*type, "c, s or b");
        }
    } else if (output != nullptr) {
        std::string extension = destination.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (extension == ".c" || extension == ".bin")
            result.format = extension.substr(1);
        else if (extension == ".gbfs")
            Unsupported(*output, "GBFS archives");
        else if (extension == ".grf")
            Unsupported(*output, "GRF files");
    }
    std::filesystem::path path = destination;
    path.replace_extension("." + result.format);
    result.path = path.string();
    const Flag* symbol = FirstFlag(flags, "-s");
    result.name = GritIdentifier(symbol != nullptr ? symbol->value : path.stem().string());
    return result;
}

// The flags grit has and lumaqc refuses whatever their value.
void RefuseUnsupported(const std::vector<Flag>& flags) {
    struct Refused {
        const char* key;
        const char* what;
    };
    static constexpr Refused Refusals[] = {
        {"-gS", "shared tile sets"},
        {"-gx", "NDS textures"},
        {"-mB", "custom map entry formats"},
        {"-MRp", "metatile palette reduction"},
        {"-pS", "shared palettes"},
        {"-fr", "GRF data"},
        {"-fa", "appending to an output file"},
        {"-fx", "external tile sets"},
        {"-O", "shared data files"},
        {"-S", "shared data names"},
    };
    for (const Flag& flag : flags)
        for (const Refused& refused : Refusals)
            if (flag.key == refused.key)
                Unsupported(flag, refused.what);
    for (const char* key : {"-ga", "-gA"})
        if (const Flag* flag = FirstFlag(flags, key); flag != nullptr && Number(*flag) != 0)
            Unsupported(*flag, "pixel offsets");
    for (const char* key : {"-tw", "-th"})
        if (const Flag* flag = FirstFlag(flags, key); flag != nullptr && Number(*flag) != 8)
            Unsupported(*flag, "tiles other than 8x8");
    for (const char* key : {"-pu", "-mu"})
        if (const Flag* flag = FirstFlag(flags, key);
            flag != nullptr && Number(*flag) != 16 && !(key[1] == 'm' && Number(*flag) == 8))
            Unsupported(*flag, key[1] == 'p' ? "palettes in elements other than halfwords"
                                             : "maps in 32-bit elements");
    if (const Flag* flag = FirstFlag(flags, "-U"); flag != nullptr && Number(*flag) != 16)
        Unsupported(*flag, "palettes and maps in elements other than halfwords");
    if (const Flag* flag = FirstFlag(flags, "-W");
        flag != nullptr && std::string("123ews").find(flag->value) == std::string::npos)
        InvalidValue(*flag, "1, 2 or 3");
}

// The first of -g, -m, -p or -fh decides, "!" or not, so that the command line, read before the
// option file, wins both ways.
bool Excluded(const std::vector<Flag>& flags, const char* key) {
    const Flag* flag = FirstFlag(flags, key);
    return flag != nullptr && flag->value == "!";
}

// grit writes a map when any map flag is given, unless -m! is; a bitmap has none, whatever the
// map flags say.
bool MapWanted(const std::vector<Flag>& flags) {
    const bool any = std::any_of(flags.begin(), flags.end(), [](const Flag& flag) {
        return flag.key.size() >= 2 && flag.key[1] == 'm';
    });
    return any && !Excluded(flags, "-m") && FirstFlag(flags, "-gb") == nullptr;
}

class Translation {
public:
    Translation(const std::vector<Flag>& flags, const std::function<PictureFacts()>& facts)
        : flags_(flags), factsOf_(facts) {}

    const PictureFacts& Facts() {
        if (!facts_)
            facts_ = factsOf_();
        return *facts_;
    }

    std::vector<std::string> Native(const std::string& picture) {
        picture_ = picture;
        RefuseUnsupported(flags_);
        // grit keeps each channel's top five bits: a game that switches from grit shows the same
        // colours.
        Add("--color-levels", "truncate");
        const Flag* bitmap = FirstFlag(flags_, "-gb");
        if (bitmap != nullptr && FirstFlag(flags_, "-gt") != nullptr)
            throw TranslationError{"grit's -gt and -gb contradict each other"};
        const bool graphics = !Excluded(flags_, "-g");
        const bool palette = !Excluded(flags_, "-p");
        const bool map = MapWanted(flags_);
        const int depth = Depth();

        if (bitmap != nullptr)
            Bitmap(depth);
        else
            Tiles(depth, map);
        if (!graphics) {
            if (map)
                throw TranslationError{"grit's -g! with a map (a map without its tiles) is not "
                                       "supported by lumaqc"};
            if (!palette)
                throw TranslationError{"grit's -g! and -p! leave nothing to write"};
            Add("--palette-only");
        }
        if (const Flag* word = FirstFlag(flags_, "-gu")) {
            const long bits = Number(*word);
            if (bits != 8 && bits != 16 && bits != 32)
                InvalidValue(*word, "8, 16 or 32");
            Add("--word", std::to_string(bits));
        } else if (FirstFlag(flags_, "-U") != nullptr) {
            Add("--word", "16");
        }
        Compressions(map, palette);
        if (palette)
            PaletteRange(depth);
        else
            Add("--no-palette");
        Area();
        // grit's palette is as long as the file's depth addresses, whatever the file holds.
        if (palette)
            Add("--whole-palette");
        Files(picture);
        if (FirstFlag(flags_, "-q") != nullptr)
            Add("--quiet");
        if (const Flag* log = FirstFlag(flags_, "-W");
            log != nullptr && (log->value == "3" || log->value == "s"))
            Add("--verbose");
        arguments_.push_back("--");
        arguments_.push_back(picture);
        return arguments_;
    }

private:
    void Add(const std::string& option, const std::string& value = {}) {
        arguments_.push_back(option);
        if (!value.empty())
            arguments_.push_back(value);
    }

    // grit's bit depth: -gB, else the picture's own (true colour counts as 16).
    int Depth() {
        if (const Flag* flag = FirstFlag(flags_, "-gB")) {
            if (!flag->value.empty() && std::isalpha(static_cast<unsigned char>(flag->value[0])))
                Unsupported(*flag, "NDS texture formats");
            const long bits = Number(*flag);
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
                bits != 32)
                InvalidValue(*flag, "1, 2, 4, 8 or 16");
            return bits > 16 ? 16 : int(bits);
        }
        // grit takes the file's stored depth; an index of 1 or 2 bits, which no GBA tile has,
        // gets the 4 bits that hold it.
        const int entries = Facts().paletteEntries;
        if (Facts().indexBits == 8)
            return 8;
        return entries == 0 ? 16 : entries <= 16 ? 4 : 8;
    }

    [[noreturn]] void DepthUnsupported(int depth, const std::string& what) {
        if (const Flag* flag = FirstFlag(flags_, "-gB"))
            Unsupported(*flag, what);
        throw TranslationError{"the picture's own depth of " + std::to_string(depth) +
                               " bits a pixel (" + what +
                               ") is not supported by lumaqc: give grit's -gB4 or -gB8"};
    }

    void Bitmap(int depth) {
        if (depth == 16)
            Add("-m", "3");
        else if (depth == 8)
            Add("-m", "4");
        else
            DepthUnsupported(depth, "bitmaps of " + std::to_string(depth) + " bits a pixel");
        if (const Flag* transparent = FirstFlag(flags_, "-gT"))
            Unsupported(*transparent, "a transparent colour for bitmaps");
        if (const Flag* index = FirstFlag(flags_, "-pT"))
            Unsupported(*index, "a transparent palette index for bitmaps");
        if (FirstFlag(flags_, "-Mw") != nullptr || FirstFlag(flags_, "-Mh") != nullptr)
            throw TranslationError{"grit's metatiles (-Mw, -Mh) need tiles, not -gb"};
        // grit's bitmap is the picture's own size, whatever size it is.
        Add("--own-size");
    }

    void Tiles(int depth, bool map) {
        if (depth != 4 && depth != 8)
            DepthUnsupported(depth, "tiles of " + std::to_string(depth) + " bits a pixel");
        Add("--tiles", std::to_string(depth));
        // grit takes a side of 0 as 1.
        const long across = std::max(NumberOf(flags_, "-Mw").value_or(1), 1L);
        const long down = std::max(NumberOf(flags_, "-Mh").value_or(1), 1L);
        const bool metatiles = across != 1 || down != 1;
        const int width = int(across) * lumaq::TileSide;
        const int height = int(down) * lumaq::TileSide;
        const bool objectSize =
            std::any_of(std::begin(lumaq::ObjectSizes), std::end(lumaq::ObjectSizes),
                        [&](const lumaq::ObjectSize& size) {
                            return size.width == width && size.height == height;
                        });
        const std::string metatile = std::to_string(across) + "x" + std::to_string(down);
        if (map && metatiles) {
            if (const Flag* layout = FirstFlag(flags_, "-mL");
                layout != nullptr && !layout->value.empty() && layout->value[0] != 'f')
                Unsupported(*layout, "metatile maps in screenblocks or affine");
            if (OutputOf(picture_, flags_).format == "bin")
                throw TranslationError{"grit's metatile maps (-Mw, -Mh with a map) as binary "
                                       "files are not supported by lumaqc: give -ftc or -fts"};
            MapOptions();
            Add("--metatile", metatile);
        } else if (map) {
            MapOptions();
        } else if (metatiles && objectSize) {
            // Without a map, grit's metatiles are a sprite sheet's frames in 1D mapping order.
            Add("--sprite", std::to_string(width) + "x" + std::to_string(height));
        } else {
            Add("--map", "none");
            if (metatiles)
                Add("--metatile", metatile);
        }
        if (const Flag* transparent = FirstFlag(flags_, "-gT"))
            Add("--transparent", TransparentColour(*transparent));
        else if (const std::optional<long> index = NumberOf(flags_, "-pT"))
            Add("--transparent-index", std::to_string(*index));
        if (const Flag* columns = FirstFlag(flags_, "-tc")) {
            // grit pads the picture to 256 pixels across and takes the whole map column by column,
            // which no screenblock reads as the picture.
            if (const Flag* layout = FirstFlag(flags_, "-mL");
                map && layout != nullptr && !layout->value.empty() && layout->value[0] == 's')
                throw TranslationError{"grit's " + columns->word + " with " + layout->word +
                                       " (a screenblock map column by column) is not supported "
                                       "by lumaqc: give -mLf"};
            Add("--tile-order", "columns");
        }
        GritBankRules(depth, map);
    }

    // grit keeps a file's 4bpp indices & 15 and gives a map entry its tile's bank only with its
    // palette reduction (-mRp, -mR4), which -mp turns off; its own tile order and flips for maps.
    void GritBankRules(int depth, bool map) {
        const Flag* reduce = FirstFlag(flags_, "-mR");
        const std::string how = reduce != nullptr ? reduce->value : std::string();
        const bool paletteReduction =
            map && (how == "4" || (how.find('p') != std::string::npos && how != "!")) &&
            FirstFlag(flags_, "-mp") == nullptr;
        if (depth == 4 && !paletteReduction)
            Add("--fold-banks");
        if (map)
            Add("--grit-order");
    }

    void MapOptions() {
        const Flag* layout = FirstFlag(flags_, "-mL");
        const char shape = layout == nullptr || layout->value.empty() ? 'f' : layout->value[0];
        if (shape == 'a') {
            Add("--map", "affine");
        } else if (shape == 'f' || shape == 's') {
            Add("--map", "regular");
            Add("--map-layout", shape == 's' ? "screenblocks" : "flat");
        } else {
            InvalidValue(*layout, "f, s or a");
        }
        if (const Flag* reduce = FirstFlag(flags_, "-mR");
            reduce != nullptr && !reduce->value.empty()) {
            const std::string& how = reduce->value;
            if (how == "!")
                Add("--reduce", "none");
            else if (how == "4" || how == "8" || how.find('f') != std::string::npos)
                Add("--reduce", "flips");
            else if (how == "a" || how.find_first_not_of("tp") == std::string::npos)
                Add("--reduce", "tiles");
            else
                InvalidValue(*reduce, "a combination of t, p and f, or !, 4, 8 or a");
        }
        // grit's map arrays are halfwords, affine ones too, unless -mu8 (or -U8) says bytes.
        const std::optional<long> element =
            FirstFlag(flags_, "-mu") != nullptr ? NumberOf(flags_, "-mu") : NumberOf(flags_, "-U");
        const long mapBits = element.value_or(16);
        if (mapBits == 8)
            Add("--map-word", "8");
        else if (mapBits == 16 && shape == 'a')
            Add("--map-word", "16");
        if (const std::optional<long> offset = NumberOf(flags_, "-ma"))
            Add("--tile-offset", std::to_string(*offset));
        if (const std::optional<long> bank = NumberOf(flags_, "-mp"))
            Add("--map-bank", std::to_string(*bank));
        // grit's maps start from a blank tile 0, whether or not the picture has one, even
        // without reduction (-mR!).
        Add("--blank-first-tile");
    }

    void Compressions(bool map, bool palette) {
        // grit's -Z sets every array's compression after their own flags: it wins over them.
        if (const Flag* all = FirstFlag(flags_, "-Z"))
            if (const std::optional<std::string> how = Compression(*all)) {
                Add("--compress", *how);
                if (palette)
                    Add("--compress-palette", *how);
                return;
            }
        const std::pair<const char*, const char*> arrays[] = {
            {"-gz", "--compress-tiles"}, {"-mz", "--compress-map"}, {"-pz", "--compress-palette"}};
        for (const auto& [key, option] : arrays) {
            const Flag* flag = FirstFlag(flags_, key);
            if (flag == nullptr || (key[1] == 'm' && !map) || (key[1] == 'p' && !palette))
                continue;
            if (const std::optional<std::string> how = Compression(*flag))
                Add(option, *how);
        }
    }

    // grit's -ps, -pe and -pn (an end past the last entry); lumaqc's range names the last one.
    void PaletteRange(int depth) {
        const std::optional<long> start = NumberOf(flags_, "-ps");
        const std::optional<long> count = NumberOf(flags_, "-pn");
        const std::optional<long> end = NumberOf(flags_, "-pe");
        if (!start && !count && !end)
            return;
        // Checked here, in the user's words: lumaqc's own range would name numbers they never
        // wrote.
        for (const char* key : {"-ps", "-pn", "-pe"})
            if (const Flag* flag = FirstFlag(flags_, key);
                flag != nullptr && Number(*flag) > lumaq::PaletteEntries)
                InvalidValue(*flag, "0 to " + std::to_string(lumaq::PaletteEntries) +
                                        ": a palette has " + std::to_string(lumaq::PaletteEntries) +
                                        " entries");
        if (start && count && *start + *count > lumaq::PaletteEntries)
            throw TranslationError{"grit's " + FirstFlag(flags_, "-ps")->word + " and " +
                                   FirstFlag(flags_, "-pn")->word + " reach past the " +
                                   std::to_string(lumaq::PaletteEntries) + "-entry palette"};
        long first = start.value_or(0);
        long last = 0;
        if (count)
            last = first + *count;
        else if (end)
            last = *end;
        else if (Facts().indexBits != 0)
            last = 1L << Facts().indexBits;
        else
            last = Facts().paletteEntries != 0 ? Facts().paletteEntries
                   : depth == 4                ? long(lumaq::BankColors + 1)
                                               : long(lumaq::IndexedColors + 1);
        if (first > last)
            std::swap(first, last); // as grit does
        if (last == first)
            throw TranslationError{"grit's palette range (-ps, -pe, -pn) holds no entry"};
        Add("--palette-range", std::to_string(first) + ":" + std::to_string(last - 1));
    }

    void Area() {
        const std::optional<long> left = NumberOf(flags_, "-al");
        const std::optional<long> right = NumberOf(flags_, "-ar");
        const std::optional<long> width = NumberOf(flags_, "-aw");
        const std::optional<long> top = NumberOf(flags_, "-at");
        const std::optional<long> bottom = NumberOf(flags_, "-ab");
        const std::optional<long> height = NumberOf(flags_, "-ah");
        if (!left && !right && !width && !top && !bottom && !height)
            return;
        const auto side = [this](std::optional<long> start, std::optional<long> end,
                                 std::optional<long> size, bool across) {
            long first = start.value_or(0);
            long last = size  ? first + *size
                        : end ? *end
                              : long(across ? Facts().width : Facts().height);
            if (first > last)
                std::swap(first, last); // as grit does
            return std::pair{first, last - first};
        };
        const auto [x, w] = side(left, right, width, true);
        const auto [y, h] = side(top, bottom, height, false);
        Add("--area", std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                          std::to_string(h));
    }

    void Files(const std::string& picture) {
        const Output output = OutputOf(picture, flags_);
        Add("--format", output.format);
        // grit writes a bitmap's pixels and palette to files of their own, as it writes tiles.
        if (output.format == "bin" && FirstFlag(flags_, "-gb") != nullptr)
            Add("--split-bin");
        if (output.format != "bin" && !Excluded(flags_, "-fh"))
            Add("--header");
        // The comment block butano's tool reads its sizes from.
        if (output.format != "bin")
            Add("--summary");
        Add("--output", output.path);
        Add("--name", output.name);
    }

    const std::vector<Flag>& flags_;
    std::string picture_;
    const std::function<PictureFacts()>& factsOf_;
    std::optional<PictureFacts> facts_;
    std::vector<std::string> arguments_{"lumaqc"};
};

} // namespace

std::vector<std::string> TranslateFlags(const std::string& picture, const std::vector<Flag>& flags,
                                        const std::function<PictureFacts()>& facts) {
    return Translation(flags, facts).Native(picture);
}

std::string GritIdentifier(const std::string& name) {
    std::string identifier = name;
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(identifier[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(letter || (i > 0 && (c == '_' || (c >= '0' && c <= '9')))))
            identifier[i] = '_';
    }
    return identifier.empty() ? "_" : identifier;
}

} // namespace lumaqc::grit
