// Tests of the conversion: worked values, invariants, the Mode 4 palette limit and the noise.
#include "engine/ConvertPixels.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace lumaq {
namespace {

using test::ScriptedRandom;

// Packs red into the low byte, green into the next and blue into the third, leaving the top byte
// 0. For example, Rgb(200, 100, 50) is 0x003264C8.
constexpr std::uint32_t Rgb(int red, int green, int blue) {
    return static_cast<std::uint32_t>(red | green << 8 | blue << 16);
}

// Values no conversion writes, so a cell or byte still holding one was left alone.
constexpr std::uint32_t UntouchedPreview = 0xDEADBEEF;
// The stale values are filled into the bitmap and palette. Any byte a run must clear, but skips,
// then shows up as 0xAA.
constexpr std::uint8_t StaleByte = 0xAA;

// A workspace holding the leftovers of some other run, so that a missed clear shows.
std::unique_ptr<ConversionWorkspace> DirtyWorkspace() {
    auto ws = std::make_unique<ConversionWorkspace>();
    // Bitmap bytes past the mode's data size must come back 0, so ExpectInvariants catches a run
    // that leaves this fill there.
    ws->BitmapData.fill(StaleByte);
    ws->PaletteData.fill(StaleByte);
    // A histogram that is added to without being zeroed first ends 7 above the recount in
    // ExpectInvariants.
    ws->ColorHistogram.fill(7);
    ws->PaletteMap.fill(0xEE);
    ws->PreviewPixels.fill(UntouchedPreview);
    // Neither 5 nor 999 is a size or count that any mode gives, so a run that does not reset them
    // fails the checks.
    ws->BitmapDataSize = 5;
    ws->ColorCount = 999;
    return ws;
}

// Converts with a noise source that fails the test if it is ever called. Use it only where no
// noise may be drawn: dithering is off, or the mode is Mode 4.
ConvertResult Convert(ConversionWorkspace& ws, GbaMode mode,
                      NoiseDithering ditherLevel = NoiseDithering::None) {
    // The lambda gets the draw's number and must return the drawn value. Here the returned 0 only
    // matters after the failure is already recorded.
    ScriptedRandom never([](std::size_t) -> std::int32_t {
        ADD_FAILURE() << "the noise source was asked";
        return 0;
    });
    return ConvertPixels(ws, mode, ditherLevel, never);
}

// Mode 3 and Mode 5 keep two bytes per pixel, low byte first. For example, bytes 0x99 then 0x19
// read back as colour 0x1999.
std::uint16_t StoredColor(const ConversionWorkspace& ws, int index) {
    const auto i = static_cast<std::size_t>(index);
    return static_cast<std::uint16_t>(ws.BitmapData[2 * i] | ws.BitmapData[2 * i + 1] << 8);
}

// Palette entries use the same little-endian pair layout, two bytes per entry.
std::uint16_t PaletteEntry(const ConversionWorkspace& ws, int entry) {
    const auto i = static_cast<std::size_t>(entry);
    return static_cast<std::uint16_t>(ws.PaletteData[2 * i] | ws.PaletteData[2 * i + 1] << 8);
}

// Every invariant a successful run keeps, checked against the data it wrote.
void ExpectInvariants(const ConversionWorkspace& ws, GbaMode mode) {
    // ASSERTs here only leave this helper, so the caller still runs its later expectations after a
    // failure.
    const ModeGeometry geometry = GeometryOf(mode);
    ASSERT_EQ(ws.GBAWidth, geometry.width);
    ASSERT_EQ(ws.GBAHeight, geometry.height);
    ASSERT_EQ(ws.BitmapDataSize, geometry.dataSize);
    // The loop starts at the mode's data size. This checks that the unused tail of the bitmap was
    // cleared, not just left unwritten.
    for (std::size_t i = static_cast<std::size_t>(geometry.dataSize); i < ws.BitmapData.size();
         ++i) {
        ASSERT_EQ(ws.BitmapData[i], 0) << "byte " << i;
    }

    const bool mode4 = mode == GbaMode::Mode4;
    // In Mode 4 the used entries must be distinct, because insert reports false on a repeat.
    // Entries past ColorCount must be 0. Other modes must leave the whole palette zero.
    if (mode4) {
        ASSERT_LE(ws.ColorCount, PaletteEntries);
        std::set<std::uint16_t> entries;
        for (int e = 0; e < PaletteEntries; ++e) {
            if (e < ws.ColorCount) {
                EXPECT_TRUE(entries.insert(PaletteEntry(ws, e)).second) << "entry " << e;
            } else {
                EXPECT_EQ(PaletteEntry(ws, e), 0) << "entry " << e;
            }
        }
    } else {
        for (const std::uint8_t byte : ws.PaletteData) {
            ASSERT_EQ(byte, 0);
        }
    }

    // The recount is kept in uint16_t, which holds up to 65535. That is enough for 38400, the most
    // pixels any mode here converts.
    std::vector<std::uint16_t> counted(GbaColorCount, 0);
    for (int y = 0; y < geometry.height; ++y) {
        for (int x = 0; x < geometry.width; ++x) {
            // The bitmap is indexed with the mode's own width, but the preview uses the full
            // grid's CellIndex. The two differ in Mode 5, whose rows are 160 wide.
            const int pixel = y * geometry.width + x;
            std::uint16_t gba = 0;
            if (mode4) {
                // A Mode 4 pixel is one byte holding its palette entry. The entry must be below
                // ColorCount.
                const int entry = ws.BitmapData[static_cast<std::size_t>(pixel)];
                ASSERT_LT(entry, ws.ColorCount);
                gba = PaletteEntry(ws, entry);
                // PaletteMap must send the entry's colour back to the same entry, so the map and
                // the palette agree.
                ASSERT_EQ(ws.PaletteMap[gba], entry);
            } else {
                gba = StoredColor(ws, pixel);
                // Direct colours are 15 bits, so the top bit of the stored pair must stay clear.
                ASSERT_LT(gba, 0x8000);
            }
            ++counted[gba];
            ASSERT_EQ(ws.PreviewPixels[static_cast<std::size_t>(CellIndex(x, y))],
                      PreviewColor(gba))
                << "pixel " << x << ", " << y;
        }
    }
    int nonZero = 0;
    for (int g = 0; g < GbaColorCount; ++g) {
        // This is compared for every colour, including ones never seen, so any stale count left in
        // the histogram fails here.
        ASSERT_EQ(ws.ColorHistogram[static_cast<std::size_t>(g)],
                  counted[static_cast<std::size_t>(g)])
            << "colour " << g;
        nonZero += counted[static_cast<std::size_t>(g)] != 0;
    }
    // ColorCount must equal the number of distinct colours actually present in the converted
    // pixels.
    EXPECT_EQ(nonZero, ws.ColorCount);
}

// Each row holds one source colour with its settings, then the expected GBA colour, its two stored
// bytes and its preview. In the first row, 200, 100, 50 come out as channels 25, 12, 6, and 25 |
// 12 << 5 | 6 << 10 = 0x1999, stored as 0x99 then 0x19. The preview is 8 times each channel plus
// 4: 204, 100, 52.
struct WorkedValue {
    std::uint32_t source;
    int contrast, brightness, saturation;
    int noise; // the n of the noise step; NoNoise when dithering is off
    std::uint16_t gba;
    std::uint8_t low, high;
    std::uint32_t preview;
};
// The sentinel lies outside every noise value a row uses (-7..8), so it cannot be mistaken for a
// real n.
constexpr int NoNoise = 100;

// The worked-value table, plus a source value with all 32 bits set, which converts as white.
const WorkedValue WorkedValues[] = {
    {Rgb(200, 100, 50), 0, 0, 0, NoNoise, 0x1999, 0x99, 0x19, Rgb(204, 100, 52)},
    {Rgb(200, 100, 50), 16, 0, 0, NoNoise, 0x013F, 0x3F, 0x01, Rgb(252, 76, 4)},
    {Rgb(200, 100, 50), -16, 0, 0, NoNoise, 0x4210, 0x10, 0x42, Rgb(132, 132, 132)},
    {Rgb(200, 100, 50), 8, 0, 0, NoNoise, 0x055D, 0x5D, 0x05, Rgb(236, 84, 12)},
    {Rgb(200, 100, 50), -8, 0, 0, NoNoise, 0x2DD4, 0xD4, 0x2D, Rgb(164, 116, 92)},
    {Rgb(200, 100, 50), 0, 4, 0, NoNoise, 0x2A1D, 0x1D, 0x2A, Rgb(236, 132, 84)},
    {Rgb(200, 100, 50), 0, -16, 0, NoNoise, 0x0009, 0x09, 0x00, Rgb(76, 4, 4)},
    {Rgb(200, 100, 50), 0, 0, 16, NoNoise, 0x015F, 0x5F, 0x01, Rgb(252, 84, 4)},
    {Rgb(200, 100, 50), 0, 0, -16, NoNoise, 0x39CE, 0xCE, 0x39, Rgb(116, 116, 116)},
    {Rgb(200, 100, 50), 0, 0, 8, NoNoise, 0x097E, 0x7E, 0x09, Rgb(244, 92, 20)},
    {Rgb(200, 100, 50), 16, 16, 16, NoNoise, 0x029F, 0x9F, 0x02, Rgb(252, 164, 4)},
    {Rgb(7, 7, 7), 2, 2, 0, NoNoise, 0x0421, 0x21, 0x04, Rgb(12, 12, 12)},
    {Rgb(121, 121, 121), -15, 0, 0, NoNoise, 0x4210, 0x10, 0x42, Rgb(132, 132, 132)},
    {Rgb(0, 14, 133), 0, 0, 3, NoNoise, 0x4820, 0x20, 0x48, Rgb(4, 12, 148)},
    {Rgb(250, 3, 128), 0, 0, 0, 4, 0x401F, 0x1F, 0x40, Rgb(252, 4, 132)},
    {Rgb(250, 3, 128), 0, 0, 0, -7, 0x3C1E, 0x1E, 0x3C, Rgb(244, 4, 124)},
    {0xFFFFFFFF, 0, 0, 0, NoNoise, 0x7FFF, 0xFF, 0x7F, Rgb(252, 252, 252)},
};

// Every pixel of the picture holds the row's colour, so the one colour also fills its counter to
// the pixel count of the mode: 38400 in Mode 3 must not wrap.
TEST(ConvertPixels, WorkedValuesInEveryMode) {
    for (const WorkedValue& row : WorkedValues) {
        for (const GbaMode mode : {GbaMode::Mode3, GbaMode::Mode4, GbaMode::Mode5}) {
            // A noisy row like Rgb(250, 3, 128) with n = 4 gives 254, 7, 132, which become
            // channels 31, 0, 16, so 0x401F. With n = -7 it gives 243, -4, 121, and green comes
            // out 0: 0x3C1E.
            const bool noisy = row.noise != NoNoise;
            if (noisy && mode == GbaMode::Mode4) {
                continue; // Mode 4 never dithers
            }
            SCOPED_TRACE(testing::Message()
                         << "source " << std::hex << row.source << std::dec << " C" << row.contrast
                         << " B" << row.brightness << " S" << row.saturation << " n" << row.noise
                         << " Mode " << ModeNumber(mode));
            auto ws = DirtyWorkspace();
            // Every cell gets the row's colour, including cells outside Mode 5's area.
            // ExpectInvariants only looks inside the mode.
            ws->SourcePixels.fill(row.source);
            ws->Contrast = row.contrast;
            ws->Brightness = row.brightness;
            ws->Saturation = row.saturation;
            // Rough: amplitude 16, so n = r + 1 - 8.
            ScriptedRandom noise([&](std::size_t) { return row.noise - 1 + 8; });
            const ConvertResult result = ConvertPixels(
                *ws, mode, noisy ? NoiseDithering::Rough : NoiseDithering::None, noise);

            ASSERT_EQ(result, ConvertResult::Success);
            ExpectInvariants(*ws, mode);
            const ModeGeometry geometry = GeometryOf(mode);
            // bounds gets one entry per draw, so its size is the draw count. That is one per
            // converted pixel when dithering, and none otherwise.
            EXPECT_EQ(noise.bounds.size(),
                      noisy ? static_cast<std::size_t>(geometry.width * geometry.height) : 0u);
            EXPECT_EQ(ws->ColorCount, 1);
            // The one colour's count is the mode's whole pixel count: 240 × 160 in Modes 3 and 4,
            // 160 × 128 in Mode 5.
            EXPECT_EQ(ws->ColorHistogram[row.gba], geometry.width * geometry.height);
            EXPECT_EQ(ws->PreviewPixels[0], row.preview);
            // Mode 4 places the colour in palette entry 0, and every pixel byte holds index 0. The
            // other modes store the colour itself in the first two bitmap bytes.
            if (mode == GbaMode::Mode4) {
                EXPECT_EQ(ws->PaletteData[0], row.low);
                EXPECT_EQ(ws->PaletteData[1], row.high);
                EXPECT_EQ(ws->BitmapData[0], 0);
            } else {
                EXPECT_EQ(ws->BitmapData[0], row.low);
                EXPECT_EQ(ws->BitmapData[1], row.high);
            }
        }
    }
}

// A picture with many colours, each mode and a spread of settings, on a dirty workspace.
TEST(ConvertPixels, KeepsTheInvariantsInEveryMode) {
    struct Case {
        GbaMode mode;
        int contrast, brightness, saturation;
        NoiseDithering dither;
    };
    // The cases mix modes, adjustment signs and dither levels. They include Mode 4 with Rough,
    // which must still convert without drawing noise.
    const Case cases[] = {
        {GbaMode::Mode3, 0, 0, 0, NoiseDithering::None},
        {GbaMode::Mode3, 9, -9, 9, NoiseDithering::Rough},
        {GbaMode::Mode5, 0, 0, 0, NoiseDithering::None},
        {GbaMode::Mode5, -9, 9, -9, NoiseDithering::Smooth},
        {GbaMode::Mode4, 0, 0, 0, NoiseDithering::Rough},
        {GbaMode::Mode4, 16, -5, 12, NoiseDithering::None},
        {GbaMode::Mode4, -16, 0, 0, NoiseDithering::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Mode " << ModeNumber(c.mode) << " C" << c.contrast << " B" << c.brightness
                     << " S" << c.saturation << " dither " << int(c.dither));
        auto ws = DirtyWorkspace();
        for (int x = 0; x < GridWidth; ++x) {
            for (int y = 0; y < GridHeight; ++y) {
                // At most 8 x 8 x 4 source colours in Mode 4, so its palette cannot overflow.
                const std::uint32_t value = c.mode == GbaMode::Mode4
                                                ? Rgb(x / 30 * 36, y / 20 * 36, (x + y) / 100 * 80)
                                                : Rgb(x, y + 40, (x * 7 + y * 13) & 0xFF);
                ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] = value;
            }
        }
        ws->Contrast = c.contrast;
        ws->Brightness = c.brightness;
        ws->Saturation = c.saturation;
        // A fixed seed keeps each case's noise, and therefore its result, the same from run to
        // run.
        LinearCongruentialRandom random(12345);
        ASSERT_EQ(ConvertPixels(*ws, c.mode, c.dither, random), ConvertResult::Success);
        ExpectInvariants(*ws, c.mode);
        // Only the contrast -16 case is singled out. It collapses every colour to the one grey
        // 0x4210, that is channels 16, 16, 16, as in the worked-value rows with contrast -16.
        if (c.contrast == -16 && c.brightness == 0 && c.saturation == 0) {
            EXPECT_EQ(ws->ColorCount, 1);
            EXPECT_EQ(PaletteEntry(*ws, 0), 0x4210);
        }
    }
}

TEST(ConvertPixels, Mode5TouchesOnlyTheTopLeftCells) {
    auto ws = DirtyWorkspace();
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            // Mode 5 converts only the 160 × 128 cells at the top left of the grid.
            const bool inside = x < 160 && y < 128;
            // Black only outside: a read outside the mode would count GBA colour 0.
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                inside ? Rgb(x, y, 64) : 0;
        }
    }
    ASSERT_EQ(Convert(*ws, GbaMode::Mode5), ConvertResult::Success);
    ExpectInvariants(*ws, GbaMode::Mode5);
    // Every inside cell carries blue 64, so none of them is black. A count for colour 0 would
    // therefore mean a cell outside the mode was read.
    EXPECT_EQ(ws->ColorHistogram[0], 0);
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            if (x >= 160 || y >= 128) {
                // Cells outside the mode's area must keep the dirty preview value, so the run must
                // not write there.
                ASSERT_EQ(ws->PreviewPixels[static_cast<std::size_t>(CellIndex(x, y))],
                          UntouchedPreview)
                    << x << ", " << y;
            }
        }
    }
}

// The window keeps adjustments in -16..16; one beyond must still convert safely, as the nearest
// end.
TEST(ConvertPixels, AdjustmentsBeyondTheRangeCountAsItsEnds) {
    auto beyond = DirtyWorkspace();
    auto ends = DirtyWorkspace();
    for (auto* ws : {beyond.get(), ends.get()}) {
        for (int cell = 0; cell < GridCells; ++cell) {
            // Channels cycle through every byte value across the grid, so clamping is tested over
            // a wide spread of colours.
            ws->SourcePixels[static_cast<std::size_t>(cell)] =
                Rgb(cell & 0xFF, (cell >> 8) & 0xFF, (cell * 37) & 0xFF);
        }
    }
    beyond->Contrast = 1000;
    beyond->Brightness = -77;
    beyond->Saturation = 40;
    ends->Contrast = 16;
    ends->Brightness = -16;
    ends->Saturation = 16;
    ASSERT_EQ(Convert(*beyond, GbaMode::Mode3), ConvertResult::Success);
    ASSERT_EQ(Convert(*ends, GbaMode::Mode3), ConvertResult::Success);
    // Identical bitmaps show that 1000, -77 and 40 act exactly like 16, -16 and 16.
    EXPECT_EQ(beyond->BitmapData, ends->BitmapData);
}

// Distinct GBA colour number i, for i < 1024: red and green carry its bits, blue stays 0.
std::uint32_t DistinctColor(int i) {
    // Red and green each carry 5 bits of i, scaled by 8, so converting drops the scale and leaves
    // GBA colour i. For example, i = 37 gives red 40 and green 8, which become channels 5 and 1,
    // and 5 | 1 << 5 = 37.
    return Rgb((i & 31) * 8, (i >> 5 & 31) * 8, 0);
}
std::uint16_t DistinctGba(int i) {
    // Only the low 10 bits fit in red and green, which is why i must stay below 1024 for the
    // colours to differ.
    return static_cast<std::uint16_t>(i & 1023);
}

// Colours 0..255 on the first 256 pixels in scan order: a column-by-column scan would number
// pixel (0, 1) second.
void PlaceFirst256(ConversionWorkspace& ws) {
    // Every other cell repeats colour 0, so it adds no new palette entry.
    ws.SourcePixels.fill(DistinctColor(0));
    for (int k = 0; k < 256; ++k) {
        // Pixels 0..239 fill row 0, and 240..255 fall on row 1 at x 0..15.
        ws.SourcePixels[static_cast<std::size_t>(CellIndex(k % 240, k / 240))] = DistinctColor(k);
    }
}

TEST(ConvertPixels, Mode4FillsThePaletteInOrderOfFirstAppearance) {
    auto ws = DirtyWorkspace();
    PlaceFirst256(*ws);
    // The noise source here fails the test if called. Passing Rough with it checks that Mode 4
    // ignores dithering.
    ASSERT_EQ(Convert(*ws, GbaMode::Mode4, NoiseDithering::Rough), ConvertResult::Success);
    ExpectInvariants(*ws, GbaMode::Mode4);
    EXPECT_EQ(ws->ColorCount, 256);
    for (int e = 0; e < 256; ++e) {
        // The colours first appear in order 0..255, so entry e must hold colour e.
        ASSERT_EQ(PaletteEntry(*ws, e), DistinctGba(e)) << "entry " << e;
    }
}

TEST(ConvertPixels, Mode4StopsAtTheEndOfTheRowOfThe257thColour) {
    auto ws = DirtyWorkspace();
    PlaceFirst256(*ws);
    // This is the 257th distinct colour, on row 5. The run must stop at the end of that row, after
    // also counting the 258th colour beside it.
    ws->SourcePixels[CellIndex(10, 5)] = DistinctColor(256);
    ws->SourcePixels[CellIndex(11, 5)] = DistinctColor(257);
    ws->SourcePixels[CellIndex(0, 6)] = DistinctColor(258); // beyond the stop: never read

    ASSERT_EQ(Convert(*ws, GbaMode::Mode4), ConvertResult::Mode4Overflow);
    // Rows 0..5 were converted, at 240 bytes each: 1440 bytes.
    EXPECT_EQ(ws->BitmapDataSize, 240 * 6);
    // Both new colours on row 5 are counted, giving 258, while the one on row 6 is not.
    EXPECT_EQ(ws->ColorCount, 258);
    for (std::size_t i = 240 * 6; i < ws->BitmapData.size(); ++i) {
        ASSERT_EQ(ws->BitmapData[i], 0) << "byte " << i;
    }
    // Only the 256 entries the palette holds are checked.
    for (int e = 0; e < 256; ++e) {
        ASSERT_EQ(PaletteEntry(*ws, e), DistinctGba(e)) << "entry " << e;
    }
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            // Rows up to the stopping row get a preview, and every row after it keeps the dirty
            // value.
            const bool converted = y <= 5;
            ASSERT_EQ(ws->PreviewPixels[static_cast<std::size_t>(CellIndex(x, y))] !=
                          UntouchedPreview,
                      converted)
                << x << ", " << y;
        }
    }
}

// The scan works through bands of rows; a stop must land on its row wherever that row lies in a
// band: its first or last row, the middle, or the picture's last row.
TEST(ConvertPixels, Mode4StopsOnTheRowOfThe257thColourAnywhereInThePicture) {
    struct Case {
        int x, row;
    };
    // The cases put the colour at the ends and starts of rows near the top, in the middle and on
    // the picture's last row.
    const Case cases[] = {{239, 2}, {0, 15}, {239, 15},  {0, 16},  {120, 16},
                          {7, 47},  {0, 48}, {200, 100}, {0, 159}, {239, 159}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "257th colour at " << c.x << ", " << c.row);
        auto ws = DirtyWorkspace();
        PlaceFirst256(*ws);
        ws->SourcePixels[static_cast<std::size_t>(CellIndex(c.x, c.row))] = DistinctColor(256);
        // On the last row there is no next row to mark, so that case only checks the stop itself.
        if (c.row + 1 < GridHeight) {
            // Beyond the stop: it must not be counted.
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(0, c.row + 1))] =
                DistinctColor(257);
        }

        ASSERT_EQ(Convert(*ws, GbaMode::Mode4), ConvertResult::Mode4Overflow);
        EXPECT_EQ(ws->BitmapDataSize, 240 * (c.row + 1));
        // Only the 257th colour is counted, so the mark on the next row stays unseen.
        EXPECT_EQ(ws->ColorCount, 257);
        // The mark on the next row must add nothing to the histogram.
        EXPECT_EQ(ws->ColorHistogram[DistinctGba(257)], 0);
        for (std::size_t i = static_cast<std::size_t>(240 * (c.row + 1)); i < ws->BitmapData.size();
             ++i) {
            ASSERT_EQ(ws->BitmapData[i], 0) << "byte " << i;
        }
        for (int e = 0; e < 256; ++e) {
            ASSERT_EQ(PaletteEntry(*ws, e), DistinctGba(e)) << "entry " << e;
        }
        for (int x = 0; x < GridWidth; ++x) {
            for (int y = 0; y < GridHeight; ++y) {
                const std::uint32_t preview =
                    ws->PreviewPixels[static_cast<std::size_t>(CellIndex(x, y))];
                if (y <= c.row) {
                    const int pixel = y * GridWidth + x;
                    const int entry = ws->BitmapData[static_cast<std::size_t>(pixel)];
                    // The pixel of the 257th colour holds a stale entry; its preview is its own.
                    const std::uint16_t gba =
                        x == c.x && y == c.row ? DistinctGba(256) : PaletteEntry(*ws, entry);
                    // The preview of each converted pixel shows its own colour, computed from the
                    // pixel's entry or, at the stopping pixel, from the colour itself.
                    ASSERT_EQ(preview, PreviewColor(gba)) << x << ", " << y;
                } else {
                    ASSERT_EQ(preview, UntouchedPreview) << x << ", " << y;
                }
            }
        }
    }
}

// Every pixel of row 0 differs from its neighbour's channels by one, so with 8 phases the 5-bit
// results pin the noise n exactly; the three channels lie apart, so each must get the same n.
TEST(ConvertPixels, NoiseIsDrawnValuePlusOneMinusHalfTheAmplitude) {
    struct Case {
        NoiseDithering dither;
        std::int32_t drawn;
        int noise;
    };
    // Smooth has amplitude 8, so drawn 0 gives 0 + 1 - 4 = -3 and drawn 7 gives 4. Rough has
    // amplitude 16, so drawn 0 gives -7 and drawn 15 gives 8.
    const Case cases[] = {
        {NoiseDithering::Smooth, 0, -3}, {NoiseDithering::Smooth, 3, 0},
        {NoiseDithering::Smooth, 7, 4},  {NoiseDithering::Rough, 0, -7},
        {NoiseDithering::Rough, 7, 0},   {NoiseDithering::Rough, 15, 8},
    };
    for (const GbaMode mode : {GbaMode::Mode3, GbaMode::Mode5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "Mode " << ModeNumber(mode) << " dither "
                                            << int(c.dither) << " drawn " << c.drawn);
            auto ws = DirtyWorkspace();
            for (int x = 0; x < GridWidth; ++x) {
                // Cycling j through 8 values spreads the channels across 3-bit phases, so the
                // quantised result shows exactly where the noise moved each one.
                const int j = x % 8;
                ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, 0))] =
                    Rgb(100 + j, 60 + j, 140 + j);
            }
            ScriptedRandom random([&](std::size_t) { return c.drawn; });
            ASSERT_EQ(ConvertPixels(*ws, mode, c.dither, random), ConvertResult::Success);
            // The loop stops at the mode's width, so Mode 5 only checks its 160 pixels of row 0.
            for (int x = 0; x < ws->GBAWidth; ++x) {
                const int j = x % 8;
                const std::uint16_t expected =
                    GbaColor(100 + j + c.noise, 60 + j + c.noise, 140 + j + c.noise);
                ASSERT_EQ(StoredColor(*ws, x), expected) << "x " << x;
            }
        }
    }
}

// The draw numbered k must land on pixel k in row order, with the bound of the amplitude.
TEST(ConvertPixels, DrawsOncePerPixelInRowOrderOnlyWhenDithering) {
    struct Case {
        GbaMode mode;
        NoiseDithering dither;
        std::size_t draws;
        std::int32_t bound;
    };
    const Case cases[] = {
        {GbaMode::Mode3, NoiseDithering::Smooth, 38400, 8},
        {GbaMode::Mode3, NoiseDithering::Rough, 38400, 16},
        {GbaMode::Mode5, NoiseDithering::Rough, 20480, 16},
        {GbaMode::Mode3, NoiseDithering::None, 0, 0},
        {GbaMode::Mode4, NoiseDithering::Rough, 0, 0},
        {GbaMode::Mode4, NoiseDithering::Smooth, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Mode " << ModeNumber(c.mode) << " dither " << int(c.dither));
        auto ws = DirtyWorkspace();
        ws->SourcePixels.fill(Rgb(128, 128, 128));
        const int width = GeometryOf(c.mode).width;
        // In row order, pixel (1, 1) is number width + 1: 241 in Mode 3, 161 in Mode 5.
        const std::size_t marked = static_cast<std::size_t>(width) + 1; // pixel (1, 1)
        // Only the marked draw returns the top value, bound - 1. Every other draw returns 0.
        ScriptedRandom random([&](std::size_t draw) { return draw == marked ? c.bound - 1 : 0; });
        ASSERT_EQ(ConvertPixels(*ws, c.mode, c.dither, random), ConvertResult::Success);
        // Mode 4 and dithering off must draw nothing. The other cases must draw once per pixel,
        // each time with the amplitude as the bound.
        ASSERT_EQ(random.bounds.size(), c.draws);
        for (const std::int32_t bound : random.bounds) {
            ASSERT_EQ(bound, c.bound);
        }
        if (c.draws == 0) {
            continue;
        }
        // Drawn 0 gives 128 + 1 - a/2, which quantises to 15; drawn a - 1 gives 128 + a/2.
        const std::uint16_t plain = GbaColor(120, 120, 120);
        for (std::size_t pixel = 0; pixel < c.draws; ++pixel) {
            // Only the pixel whose number matches the marked draw may differ, which shows that
            // draw k goes to pixel k.
            ASSERT_EQ(StoredColor(*ws, static_cast<int>(pixel)) != plain, pixel == marked)
                << "pixel " << pixel;
        }
        // The preview must place that row-order pixel at grid cell (1, 1), while its left
        // neighbour stays plain.
        EXPECT_NE(ws->PreviewPixels[CellIndex(1, 1)], PreviewColor(plain));
        EXPECT_EQ(ws->PreviewPixels[CellIndex(0, 1)], PreviewColor(plain));
    }
}

// The program's own generator takes a faster road than other sources; it must draw the same
// values and leave the generator where the other road would, run after run.
TEST(ConvertPixels, OwnGeneratorDrawsLikeAnyOtherSource) {
    // Hides the program's generator behind the plain interface, so the conversion treats it as any
    // other source.
    class Forwarding final : public RandomSource {
    public:
        explicit Forwarding(RandomSource& inner) : inner_(inner) {}
        std::int32_t Next(std::int32_t bound) override { return inner_.Next(bound); }

    private:
        RandomSource& inner_;
    };
    struct Case {
        GbaMode mode;
        NoiseDithering dither;
    };
    const Case cases[] = {{GbaMode::Mode3, NoiseDithering::Rough},
                          {GbaMode::Mode5, NoiseDithering::Smooth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Mode " << ModeNumber(c.mode) << " dither " << int(c.dither));
        auto direct = DirtyWorkspace();
        auto forwarded = DirtyWorkspace();
        for (auto* ws : {direct.get(), forwarded.get()}) {
            ws->SourcePixels.fill(Rgb(90, 130, 170));
            ws->Saturation = 5;
        }
        // Both generators start from the same seed, so any difference in output comes from the
        // road taken.
        LinearCongruentialRandom own(77);
        LinearCongruentialRandom wrapped(77);
        Forwarding forwarding(wrapped);
        // A second run checks that each road leaves its generator in the same state for the next
        // conversion.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(ConvertPixels(*direct, c.mode, c.dither, own), ConvertResult::Success);
            ASSERT_EQ(ConvertPixels(*forwarded, c.mode, c.dither, forwarding),
                      ConvertResult::Success);
            EXPECT_EQ(direct->BitmapData, forwarded->BitmapData);
            EXPECT_EQ(direct->PreviewPixels, forwarded->PreviewPixels);
            // More than one colour shows that the noise really varied the pixels, so matching
            // results are not trivial.
            EXPECT_GT(direct->ColorCount, 1);
        }
        // After both runs, the two generators must give the same next value, showing they advanced
        // by the same number of draws.
        EXPECT_EQ(own.Next(1 << 30), wrapped.Next(1 << 30));
    }
}

} // namespace
} // namespace lumaq
