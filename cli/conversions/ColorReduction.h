// lumaqc's colour reduction: a picture's colours brought within Mode 4 or a tiled format.
#pragma once

#include "cli/options/Options.h"
#include "engine/quantize/QuantizePicture.h"
#include "engine/tiles/TiledGraphics.h"
#include "picture/Picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumaqc {

/// The picture's colours as the reducer takes them: the file's own when no adjustment or noise
/// changes them, else the adjusted GBA colours as the console shows them.
lumaq::RgbPicture ReductionSource(const lumaq::Picture& picture,
                                  std::span<const std::uint16_t> adjusted, const Options& options);

/// `source` in one palette: entry 0 black, or the --backdrop colour, which the pixels may then
/// show too, and at most `--colors` (else 255) colours after it.
lumaq::ReducedBitmap ReduceMode4(const lumaq::RgbPicture& source, const QuantizeOptions& quantize);

/// `source` as a picture of palette indices that the tile builder keeps, within the palette and
/// banks that `settings` and `quantize` leave.
lumaq::GbaPicture ReduceTiles(const lumaq::RgbPicture& source, const lumaq::TileSettings& settings,
                              const QuantizeOptions& quantize, const lumaq::IndexZero& zero);

/// The --backdrop colour as the console shows it, if one is given.
std::optional<std::uint16_t> BackdropColor(const QuantizeOptions& quantize);

/// The PSNR of `shown` (15-bit colours) against `source`'s opaque pixels.
double ShownPsnr(const lumaq::RgbPicture& source, std::span<const std::uint16_t> shown);

/// "32.51 dB".
std::string PsnrText(double psnr);

} // namespace lumaqc
