// One input of a batch read into a plain picture, or the one-line reason it cannot be.
#include "cli/conversions/InputPicture.h"

#include "cli/PosixProcess.h"
#include "cli/outputs/Outputs.h"
#include "engine/Exception.h"
#include "picture/PictureFile.h"

#include <new>
#include <utility>
#include <vector>

namespace lumaqc {
namespace {

// The rectangle `area` of `picture` into `part`, indices and palette included; false with the
// reason in `failure` when the area does not lie within the picture or it was not decoded.
bool PartOf(const lumaq::Picture& picture, const Area& area, lumaq::Picture& part,
            std::string& failure) {
    // Joins two numbers with a separator: (64, 32, "x") gives "64x32".
    const auto text = [](int a, int b, const char* between) {
        return std::to_string(a) + between + std::to_string(b);
    };
    // Only the area's far edges are checked. An area at 200,0 of 64x32 in a 240x160 picture fails
    // because 200 + 64 = 264 > 240.
    if (area.x + area.width > picture.width || area.y + area.height > picture.height) {
        failure = "the area " + text(area.x, area.y, ",") + " of " +
                  text(area.width, area.height, "x") + " does not lie within the " +
                  text(picture.width, picture.height, "x") + " picture";
        return false;
    }
    // The bounds are checked first, so a misplaced area is reported as such even in a picture too
    // large to decode. Then a picture whose pixels were not decoded fails, its size given as the
    // reason.
    if (!picture.Decoded()) {
        failure =
            "the picture is " + text(picture.width, picture.height, "x") + ", too large to read";
        return false;
    }
    // The part keeps the whole palette and index depth, so its indices still name the same entries
    // as in the source.
    part.width = area.width;
    part.height = area.height;
    part.palette = picture.palette;
    part.indexBits = picture.indexBits;
    part.warnings = picture.warnings;
    part.rgba.clear();
    part.indices.clear();
    // Each row of the area starts at y * width + x in the source. Exactly area.width pixels are
    // copied from there: 4 bytes each of RGBA and one index byte each.
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::size_t row = std::size_t(y) * std::size_t(picture.width) + std::size_t(area.x);
        part.rgba.insert(part.rgba.end(), picture.rgba.begin() + std::ptrdiff_t(4 * row),
                         picture.rgba.begin() + std::ptrdiff_t(4 * (row + area.width)));
        // Indices are copied only when the source has them, so a part of an RGBA-only picture
        // keeps an empty index list.
        if (!picture.indices.empty())
            part.indices.insert(part.indices.end(), picture.indices.begin() + std::ptrdiff_t(row),
                                picture.indices.begin() + std::ptrdiff_t(row + area.width));
    }
    return true;
}

} // namespace

const lumaq::Picture* PictureToConvert(const ReadPicture& read, const std::optional<Area>& area,
                                       lumaq::Picture& part, std::string& failure) {
    // A read failure comes first, and its reason is passed on unchanged.
    if (!read.failure.empty()) {
        failure = read.failure;
        return nullptr;
    }
    // With no area, the picture is used where it lies and `part` is left untouched.
    if (!area)
        return &read.picture;
    return PartOf(read.picture, *area, part, failure) ? &part : nullptr;
}

lumaq::Picture* PictureToConvert(ReadPicture& read, const std::optional<Area>& area,
                                 lumaq::Picture& part, OutputWriter& out) {
    std::string failure;
    // The const overload does the work. Comparing its result with `part` then picks the matching
    // mutable object, with no const_cast.
    const lumaq::Picture* taken = PictureToConvert(std::as_const(read), area, part, failure);
    if (!taken) {
        out.Fail(failure);
        return nullptr;
    }
    return taken == &part ? &part : &read.picture;
}

ReadPicture ReadInput(const std::string& path, const lumaq::PictureLimits& limits) {
    ReadPicture read;
    try {
        // Any path other than "-" is read and decoded as a file under `limits`.
        if (path != "-") {
            read.picture = lumaq::ReadPictureFile(path, limits);
            return read;
        }
        std::vector<unsigned char> bytes;
        // Standard input is capped at LargestPictureFile bytes. When reading it fails,
        // ReadStandardInput has already filled read.failure, and nothing is decoded.
        if (ReadStandardInput(bytes, lumaq::LargestPictureFile, read.failure))
            read.picture = lumaq::ReadPictureData(bytes, "", limits);
    } catch (const lumaq::Exception& error) {
        // A library error becomes the one-line failure, leaving the picture as far as it was
        // filled.
        read.failure = error.Message();
    } catch (const std::bad_alloc&) {
        // Running out of memory while decoding also ends as a failure text rather than an
        // exception.
        read.failure = "not enough memory to read the picture";
    }
    return read;
}

} // namespace lumaqc
