// One input of a batch read into a plain picture, or the one-line reason it cannot be.
#pragma once

#include "Options.h"
#include "Picture.h"

#include <string>

namespace lumaqc {

/// A picture as read, or why it could not be.
struct ReadPicture {
    lumaq::Picture picture;
    std::string failure; ///< empty when the picture was read
};

/// The rectangle `area` of `picture` into `part`, indices and palette included; false with the
/// reason in `failure` when the area does not lie within the picture or it was not decoded.
bool PartOf(const lumaq::Picture& picture, const Area& area, lumaq::Picture& part,
            std::string& failure);

/// Reads `path` ("-" is standard input), decoding a picture up to `limits`; never throws.
ReadPicture ReadInput(const std::string& path, const lumaq::PictureLimits& limits);

} // namespace lumaqc
