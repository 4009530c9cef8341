// One input of a batch read into a plain picture, or the one-line reason it cannot be.
#pragma once

#include "Picture.h"

#include <string>

namespace lumaqc {

/// A picture as read, or why it could not be.
struct ReadPicture {
    lumaq::Picture picture;
    std::string failure; ///< empty when the picture was read
};

/// Reads `path` ("-" is standard input), decoding a picture up to `limits`; never throws.
ReadPicture ReadInput(const std::string& path, const lumaq::PictureLimits& limits);

} // namespace lumaqc
