// One picture converted into tiles, a map and a palette, and written in the chosen form.
#pragma once

#include "cli/Batch.h"
#include "cli/options/Options.h"
#include "engine/RandomSource.h"
#include "engine/tiles/TiledGraphics.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumaq {
struct Picture;
struct GbaPicture;
struct SourceArray;
} // namespace lumaq

namespace lumaqc {

class Console;
class OutputWriter;
struct SharedPalette;
struct GritSummary;
struct GritSummaryMap;

class TileConversion {
public:
    /// With `shared`, every picture is indexed into that palette and writes none of its own.
    TileConversion(const Options& options, const SharedPalette* shared, Console& console)
        : options_(options), shared_(shared), console_(console) {}

    /// Converts `given` and writes `job`'s files through `out`; reports its own failures and
    /// answers whether it succeeded. The picture's pixels are released as the steps no longer
    /// need them.
    bool Run(const Job& job, lumaq::Picture& given, OutputWriter& out);

private:
    struct Made;
    struct Packed;

    /// Whether `given` can be laid out in tiles (failing the job through `out` if not); tells its
    /// warnings and an affine map's size that the console does not show.
    bool TakesPicture(const Job& job, const lumaq::Picture& given, OutputWriter& out);
    /// The arrays as they are written: packed as asked, the palette over the range asked for, or
    /// over as many entries as the file's indices can name where grit's whole palette is asked.
    Packed PackedArrays(const Made& made, const lumaq::GbaPicture& gba,
                        const lumaq::Picture& given) const;
    /// Whether the colours are rounded to the console's levels rather than truncated.
    bool Rounded() const;
    /// The picture's pixels as GBA colours, adjusted and dithered as the bitmap modes are; sets
    /// `clear_`, and releases the RGBA pixels where the file's indices give the colours and
    /// nothing else needs them.
    lumaq::GbaPicture AdjustedPicture(const Job& job, lumaq::Picture& picture);
    /// Each step below answers false with `failure` set when the picture cannot be converted.
    /// Moves the file's indices into `gba` when they are kept.
    bool TakeFilePalette(const Job& job, lumaq::Picture& picture, lumaq::GbaPicture& gba,
                         std::string& failure) const;
    bool SwapTransparentIndex(lumaq::GbaPicture& gba, std::string& failure) const;
    bool IndexIntoSharedPalette(const lumaq::Picture& picture, lumaq::GbaPicture& gba,
                                std::string& failure) const;
    /// A colour reduction releases the pixels of `picture` and `gba` once it has taken them.
    bool MakeGraphics(lumaq::Picture& picture, lumaq::GbaPicture& gba, std::uint16_t transparent,
                      Made& made, std::string& failure) const;
    bool MakeMetatiles(const lumaq::GbaPicture& gba, std::uint16_t transparent, Made& made,
                       std::string& failure) const;
    bool MakeReduced(lumaq::Picture& picture, lumaq::GbaPicture& gba, std::uint16_t transparent,
                     Made& made, std::string& failure) const;
    /// The tiles of `gba` as `with` lays them out, the most alike merged first where a limit
    /// asks for it; `merged` counts those. A picture that is not merged is not copied.
    lumaq::TiledGraphics MergedTiles(const lumaq::GbaPicture& gba, const lumaq::TileSettings& with,
                                     int& merged) const;
    lumaq::TiledGraphics MergedTiles(lumaq::GbaPicture&& gba, const lumaq::TileSettings& with,
                                     int& merged) const;
    /// How many tiles `with` leaves a map: 0 when nothing is merged.
    int MergeLimit(const lumaq::TileSettings& with) const;
    bool WriteBinary(const Job& job, const Made& made, const Packed& packed,
                     OutputWriter& out) const;
    /// The source and its header: the arrays, the header's constants, and grit's summary
    /// above both for --summary.
    bool WriteSource(const Job& job, const lumaq::Picture& picture, const Made& made,
                     const Packed& packed, OutputWriter& out) const;
    /// The source's arrays, in the order they are written; they refer to `packed`, `made` and
    /// `metaMap` (the map of metatiles as bytes), which must outlive them.
    std::vector<lumaq::SourceArray> SourceArrays(const Job& job, const Made& made,
                                                 const Packed& packed,
                                                 std::span<const std::uint8_t> metaMap) const;
    /// The header's constants: only the palette's compression for --palette-only.
    std::vector<std::pair<std::string, std::int64_t>> SourceConstants(const Job& job,
                                                                      const lumaq::Picture& picture,
                                                                      const Made& made,
                                                                      const Packed& packed) const;
    /// What grit's summary says of the arrays written; `metaMapBytes` is the map of metatiles'
    /// size, 0 for none.
    GritSummary GritSummaryOf(const Job& job, const lumaq::Picture& picture, const Made& made,
                              const Packed& packed, std::size_t metaMapBytes) const;
    GritSummaryMap GritSummaryMapOf(const lumaq::Picture& picture, const Made& made,
                                    const Packed& packed, std::size_t metaMapBytes) const;
    /// The preview and the verbose lines, once every file is written.
    bool WritePreviewAndReport(const Job& job, const lumaq::Picture& picture, const Made& made,
                               const Packed& packed, OutputWriter& out) const;

    const Options& options_;
    TileOptions tiles_; ///< the run's tile options, sprite sides swapped for column order
    const SharedPalette* shared_;
    Console& console_;
    lumaq::LinearCongruentialRandom random_;
    /// The run's fully transparent pixels, apart from the RGBA pixels, which can go early.
    std::vector<bool> clear_;
};

} // namespace lumaqc
