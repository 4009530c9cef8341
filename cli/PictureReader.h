// Reading the pictures of a batch one ahead of their conversion, on a thread of its own.
#pragma once

#include "Picture.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumaqc {

/// A picture as read, or why it could not be.
struct ReadPicture {
    lumaq::Picture picture;
    std::string failure; ///< empty when the picture was read
};

/// Decoding takes about half of a picture's time, so on a second core it overlaps the conversion
/// and the writing of the picture before.
class PictureReader {
public:
    /// Starts reading `paths` in order ("-" is standard input), decoding pictures up to `limits`.
    PictureReader(const std::vector<std::string>& paths, const lumaq::PictureLimits& limits);
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;
    /// Stops reading, even in the middle of the list.
    ~PictureReader();

    /// The next picture in order, once it has been read; call it once per path.
    ReadPicture Next();

private:
    void Run();
    ReadPicture Read(const std::string& path) const;

    const std::vector<std::string>& paths_;
    const lumaq::PictureLimits limits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    ReadPicture next_;
    bool ready_ = false;
    bool stopping_ = false;
    std::size_t next_path_ = 0; ///< without a thread: the next path to read
    std::thread thread_;
};

} // namespace lumaqc
