// The grit front's translation: grit's words in, lumaqc's own options out, and the refusals.
#include "cli/grit/GritFlags.h"
#include "cli/grit/GritTranslation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace lumaqc::grit;

using Words = std::vector<std::string>;

// 64x32, a file palette of 16 entries: facts only a default needs.
constexpr PictureFacts Facts{64, 32, 16};

// Runs a grit line through both steps, ReadFlags then TranslateFlags, for the fixed path
// gfx/bg.png. The callback hands back Facts and counts each call in factReads, so a test can see
// whether the picture was consulted at all.
Words Translate(const Words& words, int* factReads = nullptr) {
    return TranslateFlags("gfx/bg.png", ReadFlags(words), [factReads] {
        // A null counter leaves the callback counting nothing; only the test of when the picture
        // is read passes one.
        if (factReads != nullptr)
            ++*factReads;
        return Facts;
    });
}

// lumaqc's arguments after the program name and the colour levels, without the output part and
// the picture, and without the whole palette grit always writes nor grit's bank rules and tile
// order (their own tests below).
Words Conversion(const Words& native) {
    // Every translation keeps grit's truncation of each channel first.
    const Words levels{"--color-levels", "truncate"};
    // Checked before slicing, so a result that is too short or has other words after the program
    // name fails with a message instead of reading past the end of the vector.
    if (native.size() < 1 + levels.size() ||
        !std::equal(levels.begin(), levels.end(), native.begin() + 1)) {
        ADD_FAILURE() << "no --color-levels truncate after the program name";
        return {};
    }
    // Starts at index 3, after the program name and both level words; the ptrdiff_t cast keeps the
    // iterator offset signed.
    Words options(native.begin() + 1 + std::ptrdiff_t(levels.size()), native.end());
    const auto format = std::find(options.begin(), options.end(), "--format");
    // Everything from --format onward is the output part and the picture. When --format is
    // missing, find returns end and the erase removes nothing. For example, {prog, --color-levels,
    // truncate, --tiles, 4, --format, s, ...} leaves {--tiles, 4}.
    options.erase(format, options.end());
    // std::erase drops every copy of the word wherever it stands. These three single words are
    // checked by the palette, bank and order tests, so each row below lists only the other
    // options.
    std::erase(options, "--whole-palette");
    std::erase(options, "--fold-banks");
    std::erase(options, "--grit-order");
    return options;
}

// One table case: what labels the failure trace, grit holds the words as a user types them, and
// native holds the expected lumaqc words after the slice the test takes.
struct Row {
    const char* what;
    Words grit;
    Words native;
};

TEST(GritTranslation, EachFlagBecomesLumaqcsOwnOption) {
    // Worked numbers from the rows: -ps 0x40 with -pn16 gives 64:79 (64 + 16 - 1); -pe 32 is
    // exclusive, so 0:31; -ps8 alone runs to the 16-entry file's end, 8:15; -ar32 -at16 gives x 0,
    // y 16, width 32 - 0 = 32 and height 32 - 16 = 16 of the 64x32 picture; the GBA colour 7C1F
    // becomes FF00FF.
    const std::vector<Row> rows = {
        {"tiles without a map, grit's default", {"-gB4"}, {"--tiles", "4", "--map", "none"}},
        {"-gt and the default depth from the file's 16 entries",
         {"-gt"},
         {"--tiles", "4", "--map", "none"}},
        {"8bpp tiles", {"-gt", "-gB8"}, {"--tiles", "8", "--map", "none"}},
        {"a map makes a flat regular map",
         {"-gB4", "-m"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--blank-first-tile"}},
        {"any map flag makes a map",
         {"-gB4", "-mRtpf", "-mLs"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "screenblocks", "--reduce", "flips",
          "--blank-first-tile"}},
        {"-m! wins over map flags", {"-gB4", "-mLs", "-m!"}, {"--tiles", "4", "--map", "none"}},
        {"reductions",
         {"-gB8", "-mR!", "-mLf"},
         {"--tiles", "8", "--map", "regular", "--map-layout", "flat", "--reduce", "none",
          "--blank-first-tile"}},
        {"-mRt keeps flipped tiles apart",
         {"-gB8", "-mRt"},
         {"--tiles", "8", "--map", "regular", "--map-layout", "flat", "--reduce", "tiles",
          "--blank-first-tile"}},
        {"-mR8",
         {"-gB8", "-mR8"},
         {"--tiles", "8", "--map", "regular", "--map-layout", "flat", "--reduce", "flips",
          "--blank-first-tile"}},
        {"affine with bytes, -mRa",
         {"-gB8", "-mLa", "-mRa", "-mu8"},
         {"--tiles", "8", "--map", "affine", "--reduce", "tiles", "--map-word", "8",
          "--blank-first-tile"}},
        {"an affine map in grit's halfwords",
         {"-gB8", "-mLa", "-mzl"},
         {"--tiles", "8", "--map", "affine", "--map-word", "16", "--blank-first-tile",
          "--compress-map", "lz77"}},
        {"a regular map in bytes",
         {"-gB4", "-m", "-mu8"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--map-word", "8",
          "--blank-first-tile"}},
        {"tile offset and forced bank",
         {"-gB4", "-mLs", "-ma", "128", "-mp3"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "screenblocks", "--tile-offset",
          "128", "--map-bank", "3", "--blank-first-tile"}},
        {"a hexadecimal offset as grit reads it",
         {"-gB4", "-ma0x40"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--tile-offset", "64",
          "--blank-first-tile"}},
        {"metatiles of an object size are a sprite sheet",
         {"-gB4", "-Mw", "2", "-Mh4"},
         {"--tiles", "4", "--sprite", "16x32"}},
        {"a map of metatiles",
         {"-gB4", "-Mw2", "-Mh2", "-mR4"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--reduce", "flips",
          "--blank-first-tile", "--metatile", "2x2"}},
        {"metatiles of another size",
         {"-gB4", "-Mw3", "-Mh1"},
         {"--tiles", "4", "--map", "none", "--metatile", "3x1"}},
        {"transparent colour as RRGGBB",
         {"-gB4", "-gT", "00FF00"},
         {"--tiles", "4", "--map", "none", "--transparent", "00FF00"}},
        {"transparent colour as a GBA colour",
         {"-gB4", "-gT7C1F"},
         {"--tiles", "4", "--map", "none", "--transparent", "FF00FF"}},
        {"-gT alone is grit's magenta",
         {"-gB4", "-gT", "-ftc"},
         {"--tiles", "4", "--map", "none", "--transparent", "FF00FF"}},
        {"a transparent palette index",
         {"-gB4", "-pT", "3"},
         {"--tiles", "4", "--map", "none", "--transparent-index", "3"}},
        {"Mode 3 bitmap, as large as the picture", {"-gb", "-gB16"}, {"-m", "3", "--own-size"}},
        {"Mode 4 bitmap", {"-gb", "-gB8"}, {"-m", "4", "--own-size"}},
        {"16-bit elements", {"-gB4", "-gu16"}, {"--tiles", "4", "--map", "none", "--word", "16"}},
        {"-U16 for every array",
         {"-gB4", "-U16"},
         {"--tiles", "4", "--map", "none", "--word", "16"}},
        {"-Z sets all, the palette too, over the per-array flags (grit reads it last)",
         {"-gB4", "-m", "-Zl", "-mz!", "-pzr"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--blank-first-tile",
          "--compress", "lz77", "--compress-palette", "lz77"}},
        {"-Zl on a palette-only picture compresses the palette",
         {"-gB8", "-g!", "-Zl"},
         {"--tiles", "8", "--map", "none", "--palette-only", "--compress", "lz77",
          "--compress-palette", "lz77"}},
        {"-pz means nothing without a palette",
         {"-gB4", "-p!", "-pzl"},
         {"--tiles", "4", "--map", "none", "--no-palette"}},
        {"graphics compression",
         {"-gB4", "-gzl"},
         {"--tiles", "4", "--map", "none", "--compress-tiles", "lz77"}},
        {"Huffman for each array",
         {"-gB4", "-m", "-gzh", "-mzh", "-pzh"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--blank-first-tile",
          "--compress-tiles", "huffman", "--compress-map", "huffman", "--compress-palette",
          "huffman"}},
        {"no palette", {"-gB4", "-p!"}, {"--tiles", "4", "--map", "none", "--no-palette"}},
        {"palette only", {"-gB4", "-g!"}, {"--tiles", "4", "--map", "none", "--palette-only"}},
        {"palette start and count",
         {"-gB4", "-ps", "0x40", "-pn16"},
         {"--tiles", "4", "--map", "none", "--palette-range", "64:79"}},
        {"palette end, exclusive in grit",
         {"-gB4", "-pe", "32"},
         {"--tiles", "4", "--map", "none", "--palette-range", "0:31"}},
        {"-pn wins over -pe",
         {"-gB4", "-ps16", "-pe64", "-pn16"},
         {"--tiles", "4", "--map", "none", "--palette-range", "16:31"}},
        {"palette start to the file's end",
         {"-gB4", "-ps8"},
         {"--tiles", "4", "--map", "none", "--palette-range", "8:15"}},
        {"area by width and height",
         {"-gB4", "-al", "8", "-at8", "-aw16", "-ah", "8"},
         {"--tiles", "4", "--map", "none", "--area", "8,8,16,8"}},
        {"area by right and bottom, the rest the picture's",
         {"-gB4", "-ar32", "-at16"},
         {"--tiles", "4", "--map", "none", "--area", "0,16,32,16"}},
        {"-aw wins over -ar",
         {"-gB4", "-al8", "-ar16", "-aw32"},
         {"--tiles", "4", "--map", "none", "--area", "8,0,32,32"}},
        {"column-major tiling",
         {"-gB4", "-tc", "-m"},
         {"--tiles", "4", "--map", "regular", "--map-layout", "flat", "--blank-first-tile",
          "--tile-order", "columns"}},
        {"column-major tiling means nothing to a bitmap",
         {"-gb", "-gB8", "-tc"},
         {"-m", "4", "--own-size"}},
        {"quiet and log levels", {"-gB4", "-q", "-W3"}, {"--tiles", "4", "--map", "none"}},
        {"a bitmap with map flags: grit ignores the map",
         {"-gb", "-gB8", "-m", "-mLf", "-mRtf", "-mzl"},
         {"-m", "4", "--own-size"}},
        {"numbers read as grit's strtoul reads them: butano's 2.0 is 2, 0x10 is 16",
         {"-gB4", "-Mw", "2.0", "-Mh", "2.0", "-ps", "0x10", "-pn16"},
         {"--tiles", "4", "--sprite", "16x16", "--palette-range", "16:31"}},
        {"a metatile side of 0 is grit's 1",
         {"-gB4", "-Mw0", "-Mh0"},
         {"--tiles", "4", "--map", "none"}},
    };
    // Every row runs even after a mismatch, because EXPECT_EQ does not stop the loop and
    // SCOPED_TRACE names the failing row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Conversion(Translate(row.grit)), row.native);
    }
}

// Here native is the output part alone: from --format up to the -- that comes before the picture.
// For example, -ftc -fh! -o build/title gives build/title.c and the array name title.
TEST(GritTranslation, FilesAreNamedAsGritNamesThem) {
    const std::vector<Row> rows = {
        {"assembler and header beside the working folder by default",
         {"-gB4"},
         {"--format", "s", "--header", "--summary", "--output", "bg.s", "--name", "bg"}},
        {"the template's -fts -o$*",
         {"-gB4", "-fts", "-obg"},
         {"--format", "s", "--header", "--summary", "--output", "bg.s", "--name", "bg"}},
        {"C without a header",
         {"-gB4", "-ftc", "-fh!", "-o", "build/title"},
         {"--format", "c", "--summary", "--output", "build/title.c", "--name", "title"}},
        {"the type from -o's extension",
         {"-gB4", "-obuild/level.c"},
         {"--format", "c", "--header", "--summary", "--output", "build/level.c", "--name",
          "level"}},
        {"-ft wins over the extension, which it replaces",
         {"-gB4", "-ftb", "-olevel.c"},
         {"--format", "bin", "--output", "level.bin", "--name", "level"}},
        {"a bitmap as binary files of its own, as grit writes them",
         {"-gb", "-gB8", "-ftb"},
         {"--format", "bin", "--split-bin", "--output", "bg.bin", "--name", "bg"}},
        {"-s names the arrays",
         {"-gB4", "-ftc", "-s", "hero_sprite"},
         {"--format", "c", "--header", "--summary", "--output", "bg.c", "--name", "hero_sprite"}},
        {"-o naming a folder: the picture's name in it",
         {"-gB4", "-ftc", "-osub/"},
         {"--format", "c", "--header", "--summary", "--output", "sub/bg.c", "--name", "bg"}},
        {"a name made an identifier grit's way",
         {"-gB4", "-o", "8-bit.font.s"},
         {"--format", "s", "--header", "--summary", "--output", "8-bit.font.s", "--name",
          "__bit_font"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Words native = Translate(row.grit);
        // If --format were missing, format would equal end and the compared range would be empty,
        // so the row fails visibly rather than crashing.
        const auto format = std::find(native.begin(), native.end(), "--format");
        // find returns end when no -- is present, and then the slice runs to the last word.
        const auto end = std::find(native.begin(), native.end(), "--");
        EXPECT_EQ(Words(format, end), row.native);
        // ASSERT stops this test at the first row whose last word is not the picture path. The
        // path is not part of the compared slice.
        ASSERT_EQ(native.back(), "gfx/bg.png");
    }
}

TEST(GritTranslation, AnEightBitFileGivesGritsDepthAndPaletteLength) {
    // Its 16 entries stored as 8-bit indices: grit takes 8 bits a pixel and 256 palette entries.
    const auto translate = [](const Words& words, PictureFacts facts) {
        // Unlike Translate, this takes the facts per call, so the same flags can be tried against
        // two pictures.
        return TranslateFlags("bg.png", ReadFlags(words), [facts] { return facts; });
    };
    // True when part occurs as a run of consecutive words, so an option and its value must appear
    // side by side.
    const auto has = [](const Words& native, const Words& part) {
        return std::search(native.begin(), native.end(), part.begin(), part.end()) != native.end();
    };
    // The fourth field is the bits each stored index takes. eightBit has 16 entries stored in 8
    // bits, and fourBit has 5 entries stored in 4 bits.
    const PictureFacts eightBit{64, 32, 16, 8};
    const PictureFacts fourBit{64, 32, 5, 4};
    // With no -gB, -gt takes its depth from the file's storage: 8 for eightBit, 4 for fourBit.
    EXPECT_TRUE(has(translate({"-gt"}, eightBit), {"--tiles", "8"}));
    EXPECT_TRUE(has(translate({"-gt"}, fourBit), {"--tiles", "4"}));
    // The same -ps8 ends at 255 or 15: the palette length is 256 for 8-bit storage and 16 for
    // 4-bit storage, whatever the entry count.
    EXPECT_TRUE(has(translate({"-gB4", "-ps8"}, eightBit), {"--palette-range", "8:255"}));
    EXPECT_TRUE(has(translate({"-gB4", "-ps8"}, fourBit), {"--palette-range", "8:15"}));
    // The whole palette is written for a 4bpp tile sheet and for a Mode 4 bitmap alike, but never
    // once -p! drops the palette.
    EXPECT_TRUE(has(translate({"-gB4"}, fourBit), {"--whole-palette"}));
    EXPECT_TRUE(has(translate({"-gb", "-gB8"}, eightBit), {"--whole-palette"}));
    EXPECT_FALSE(has(translate({"-gB4", "-p!"}, fourBit), {"--whole-palette"}));
}

TEST(GritTranslation, BanksAndTileOrderAsGritsReductionLeavesThem) {
    // grit gives a 4bpp map entry its tile's bank only with p in -mR (-mR4 too), and -mp turns
    // that off; without it the bank is the program's, tiles alike but for their bank kept apart.
    struct BankRow {
        // Label for the failure trace.
        const char* what;
        Words grit;
        // Whether --fold-banks must appear.
        bool folded;
        // Whether --grit-order must appear.
        bool gritOrder;
    };
    // Reading across the rows: a 4bpp map folds banks unless p is in -mR (-mRp, -mRtpf, -mR4), and
    // -mp3 folds them again; 8bpp never folds; only tile sheets without a map drop --grit-order.
    const std::vector<BankRow> rows = {
        {"a map without -mR: grit's -mRtf", {"-gB4", "-m"}, true, true},
        {"-mRtf", {"-gB4", "-mRtf"}, true, true},
        {"-mRt", {"-gB4", "-mRt"}, true, true},
        {"-mRf", {"-gB4", "-mRf"}, true, true},
        {"-mRp", {"-gB4", "-mRp"}, false, true},
        {"-mRtpf", {"-gB4", "-mRtpf", "-mLs"}, false, true},
        {"-mR4", {"-gB4", "-mR4"}, false, true},
        {"-mp turns p off", {"-gB4", "-mR4", "-mp3"}, true, true},
        {"-mR!", {"-gB4", "-mR!"}, true, true},
        {"a sprite sheet leaves its banks to the game",
         {"-gB4", "-Mw4", "-Mh4", "-p!"},
         true,
         false},
        {"tiles without a map", {"-gB4"}, true, false},
        {"8bpp has no banks to fold", {"-gB8", "-mR8"}, false, true},
    };
    for (const BankRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Words native = Translate(row.grit);
        // Matches a single word anywhere in the full translation, the output part included.
        const auto has = [&native](const char* option) {
            return std::find(native.begin(), native.end(), option) != native.end();
        };
        EXPECT_EQ(has("--fold-banks"), row.folded);
        EXPECT_EQ(has("--grit-order"), row.gritOrder);
    }
}

// The count is cumulative across both calls. It must still be 0 after the first call, so the 1
// after the second comes from that call alone.
TEST(GritTranslation, ThePictureIsReadOnlyWhenADefaultNeedsIt) {
    int reads = 0;
    // Depth, every side of the area and both ends of the palette are given, so no default needs
    // the picture.
    Translate({"-gB4", "-m", "-al8", "-aw8", "-at0", "-ah8", "-ps0", "-pn16"}, &reads);
    EXPECT_EQ(reads, 0);
    // Here the depth (no -gB), the area's width and height, and the palette's end all fall back to
    // the picture, yet it is read only once.
    Translate({"-gt", "-al8", "-ps2"}, &reads);
    EXPECT_EQ(reads, 1);
}

// -gB8 beats the later -gB4 and -mLs beats -mLf, so the words that come first win.
TEST(GritTranslation, TheFirstOfAFlagGivenTwiceWins) {
    // The command line comes before the option file's words, so it wins, as in grit.
    EXPECT_EQ(Conversion(Translate({"-gB8", "-gt", "-gB4", "-mLs", "-mLf"})),
              (Words{"--tiles", "8", "--map", "regular", "--map-layout", "screenblocks",
                     "--blank-first-tile"}));
}

// Each pair gives the same two words in both orders, and the first one decides.
TEST(GritTranslation, TheFirstOfTheBangFormsWinsToo) {
    // The line's -p, -m, -g and -fh decide over an option file's -p!, -m!, -g! and -fh!, and the
    // other way round.
    const auto has = [](const Words& native, const char* option) {
        return std::find(native.begin(), native.end(), option) != native.end();
    };
    EXPECT_FALSE(has(Translate({"-gB4", "-p", "-p!"}), "--no-palette"));
    EXPECT_TRUE(has(Translate({"-gB4", "-p!", "-p"}), "--no-palette"));
    EXPECT_TRUE(has(Translate({"-gB4", "-m", "-m!"}), "regular"));
    EXPECT_FALSE(has(Translate({"-gB4", "-m!", "-m"}), "regular"));
    EXPECT_FALSE(has(Translate({"-gB4", "-g", "-g!"}), "--palette-only"));
    EXPECT_TRUE(has(Translate({"-gB4", "-g!", "-g"}), "--palette-only"));
    EXPECT_TRUE(has(Translate({"-gB4", "-fh", "-fh!"}), "--header"));
    EXPECT_FALSE(has(Translate({"-gB4", "-fh!", "-fh"}), "--header"));
}

TEST(GritTranslation, WhatLumaqcDoesNotDoIsNamedNeverSkipped) {
    // Each row pairs a grit line with the exact message of the TranslationError it must raise.
    // Several rows need context flags, such as -gb before -gB4 or -pT3, because the same value is
    // accepted for tiles.
    const std::vector<std::pair<Words, std::string>> rows = {
        {{"-Z0"},
         "grit's -Z0 (a compression header on uncompressed data) is not supported by "
         "lumaqc"},
        {{"-gS"}, "grit's -gS (shared tile sets) is not supported by lumaqc"},
        {{"-pS"}, "grit's -pS (shared palettes) is not supported by lumaqc"},
        {{"-fx", "tiles.bmp"},
         "grit's -fx tiles.bmp (external tile sets) is not supported by lumaqc"},
        {{"-ftg"}, "grit's -ftg (GBFS archives) is not supported by lumaqc"},
        {{"-ftr"}, "grit's -ftr (GRF files) is not supported by lumaqc"},
        {{"-fr"}, "grit's -fr (GRF data) is not supported by lumaqc"},
        {{"-fa"}, "grit's -fa (appending to an output file) is not supported by lumaqc"},
        {{"-ogfx.gbfs"}, "grit's -ogfx.gbfs (GBFS archives) is not supported by lumaqc"},
        {{"-mB16:p4i12"},
         "grit's -mB16:p4i12 (custom map entry formats) is not supported by lumaqc"},
        {{"-gB2"}, "grit's -gB2 (tiles of 2 bits a pixel) is not supported by lumaqc"},
        {{"-gB16"}, "grit's -gB16 (tiles of 16 bits a pixel) is not supported by lumaqc"},
        {{"-gb", "-gB4"}, "grit's -gB4 (bitmaps of 4 bits a pixel) is not supported by lumaqc"},
        {{"-gBa3i5"}, "grit's -gBa3i5 (NDS texture formats) is not supported by lumaqc"},
        {{"-gx"}, "grit's -gx (NDS textures) is not supported by lumaqc"},
        {{"-ga1"}, "grit's -ga1 (pixel offsets) is not supported by lumaqc"},
        {{"-gb", "-gB8", "-pT3"},
         "grit's -pT3 (a transparent palette index for bitmaps) is not supported by lumaqc"},
        {{"-gb", "-gB16", "-gT00FF00"},
         "grit's -gT00FF00 (a transparent colour for bitmaps) is not supported by lumaqc"},
        {{"-gB4", "-Mw2", "-Mh2", "-m", "-ftb"},
         "grit's metatile maps (-Mw, -Mh with a map) as binary files are not supported by lumaqc: "
         "give -ftc or -fts"},
        {{"-gB4", "-mLs", "-tc"},
         "grit's -tc with -mLs (a screenblock map column by column) is not supported by lumaqc: "
         "give -mLf"},
        {{"-tw16"}, "grit's -tw16 (tiles other than 8x8) is not supported by lumaqc"},
        {{"-pu32"},
         "grit's -pu32 (palettes in elements other than halfwords) is not supported "
         "by lumaqc"},
        {{"-mu32"}, "grit's -mu32 (maps in 32-bit elements) is not supported by lumaqc"},
        {{"-U8"},
         "grit's -U8 (palettes and maps in elements other than halfwords) is not "
         "supported by lumaqc"},
        {{"-MRp"}, "grit's -MRp (metatile palette reduction) is not supported by lumaqc"},
        {{"-gB4", "-Mw2", "-Mh2", "-mLs"},
         "grit's -mLs (metatile maps in screenblocks or affine) is not supported by lumaqc"},
        {{"-O", "shared.s"}, "grit's -O shared.s (shared data files) is not supported by lumaqc"},
        {{"-gt", "-gb"}, "grit's -gt and -gb contradict each other"},
        {{"-gB4", "-g!", "-p!"}, "grit's -g! and -p! leave nothing to write"},
        {{"-gB4", "-gu12"}, "invalid value in grit's -gu12 (8, 16 or 32)"},
        {{"-gB4", "-mLq"}, "invalid value in grit's -mLq (f, s or a)"},
        {{"-gB4", "-Mwx"}, "invalid value in grit's -Mwx (a whole number)"},
        // The user's own words, never the range they become.
        {{"-gB4", "-ps300"},
         "invalid value in grit's -ps300 (0 to 256: a palette has 256 entries)"},
        {{"-gB4", "-ps200", "-pn100"}, "grit's -ps200 and -pn100 reach past the 256-entry palette"},
    };
    // An exception of any type other than TranslationError is not caught here, so it escapes and
    // fails the test.
    for (const auto& [grit, message] : rows) {
        SCOPED_TRACE(message);
        try {
            Translate(grit);
            // Reached only if Translate returned, meaning the line was accepted instead of
            // refused.
            ADD_FAILURE() << "no refusal";
        } catch (const TranslationError& error) {
            EXPECT_EQ(error.message, message);
        }
    }
}

// Six words give five flags: -Mw takes the next word 2, and its word field keeps the spacing as
// typed ("-Mw 2"). A bang is split into key and value, so -m! becomes key -m and value !.
TEST(GritFlags, ValuesAttachedOrFollowingAndWordsThatAreNoFlag) {
    const std::vector<Flag> flags = ReadFlags({"-Mw", "2", "-Mh4", "-gT", "-m!", "-fh!"});
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_EQ(flags[0].key, "-Mw");
    EXPECT_EQ(flags[0].value, "2");
    EXPECT_EQ(flags[0].word, "-Mw 2");
    EXPECT_EQ(flags[1].value, "4");
    EXPECT_EQ(flags[2].key, "-gT");
    // -gT has an empty value: the following -m! is read as a flag of its own, not as -gT's value.
    EXPECT_EQ(flags[2].value, "");
    EXPECT_EQ(flags[3].key, "-m");
    EXPECT_EQ(flags[3].value, "!");
    EXPECT_EQ(flags[4].key, "-fh");

    // Both value forms fail when the value is missing: at the end of the line, or when the next
    // word is a flag such as -ftc. Trailing letters (-gbx) or a sign (-m?) make the whole word
    // unknown.
    const std::vector<std::pair<Words, std::string>> wrong = {
        {{"-x"}, "'-x' is not one of grit's flags"},
        {{"-gbx"}, "'-gbx' is not one of grit's flags"},
        {{"-m?"}, "'-m?' is not one of grit's flags"},
        {{"-gB4", "stray"}, "'stray' is not one of grit's flags"},
        {{"-Mw"}, "'-Mw' needs a value"},
        {{"-o", "-ftc"}, "'-o' needs a value"},
    };
    // Each case runs through the single-argument ReadFlags, which refuses words that the
    // two-argument form below only sets aside.
    for (const auto& [words, message] : wrong) {
        SCOPED_TRACE(message);
        try {
            ReadFlags(words);
            ADD_FAILURE() << "read";
        } catch (const FlagError& error) {
            EXPECT_EQ(error.message, message);
        }
    }
}

TEST(GritFlags, WordsGritIgnoresAreSetAsideInOrder) {
    // A stray space in a real option file ("- ah536") and a flag grit never had ("-bG").
    std::vector<std::string> ignored;
    // With the ignored list given, -bG and the split "- ah536" are collected in the order they
    // appear instead of throwing. Reading resumes at -p!, so -gB4 and -p! are the two flags.
    const std::vector<Flag> flags = ReadFlags({"-gB4", "-bG", "-", "ah536", "-p!"}, ignored);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[1].key, "-p");
    EXPECT_EQ(ignored, (Words{"-bG", "-", "ah536"}));
}

TEST(GritFlags, OptionFileWordsSkipCommentsAcrossLines) {
    // Carriage returns, tabs and blank lines all separate words, and # starts a comment even in
    // the middle of a word, so -mLs#sbb yields just -mLs.
    EXPECT_EQ(OptionFileWords("# title screen\r\n-gt -gB4\t# 16 colours\n\n  -mRtpf\n-mLs#sbb\n-p"),
              (Words{"-gt", "-gB4", "-mRtpf", "-mLs", "-p"}));
    // Empty text and text that is all comment both give no words.
    EXPECT_EQ(OptionFileWords(""), Words{});
    EXPECT_EQ(OptionFileWords("#-gB8"), Words{});
}

TEST(GritFlags, IdentifiersAsGritMakesThem) {
    // A name that is already an identifier is kept as it is.
    EXPECT_EQ(GritIdentifier("title"), "title");
    // Each '-' becomes '_'.
    EXPECT_EQ(GritIdentifier("brin-tiles"), "brin_tiles");
    // A leading digit is replaced by '_' rather than prefixed, so the length stays the same:
    // 8x8font becomes _x8font.
    EXPECT_EQ(GritIdentifier("8x8font"), "_x8font");
    EXPECT_EQ(GritIdentifier("_hud"), "_hud");
}

} // namespace
