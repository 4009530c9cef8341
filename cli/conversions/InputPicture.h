// One input of a batch read into a plain picture, or the one-line reason it cannot be.
#pragma once

#include "cli/options/Options.h"
#include "picture/Picture.h"

#include <optional>
#include <string>

namespace lumaqc {

class OutputWriter;

/// A picture as read, or why it could not be.
struct ReadPicture {
    lumaq::Picture picture;
    std::string failure; ///< empty when the picture was read
};

/// What a conversion takes of `read`: the picture itself, or the part of it that `area` names,
/// cut into `part`. Null with the reason in `failure` when the picture was not read or the area
/// cannot be cut.
const lumaq::Picture* PictureToConvert(const ReadPicture& read, const std::optional<Area>& area,
                                       lumaq::Picture& part, std::string& failure);

/// The same for a job that owns `read`, whose conversion may release what it no longer needs of
/// the picture: null once `out` has failed the job with the reason.
lumaq::Picture* PictureToConvert(ReadPicture& read, const std::optional<Area>& area,
                                 lumaq::Picture& part, OutputWriter& out);

/// Reads `path` ("-" is standard input), decoding a picture up to `limits`; never throws.
ReadPicture ReadInput(const std::string& path, const lumaq::PictureLimits& limits);

} // namespace lumaqc
