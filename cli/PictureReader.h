// Reading the pictures of a batch ahead of their conversion, on threads of their own.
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

/// Decoding a PNG costs several times its conversion and writing, so the pictures after the one
/// being converted are decoded meanwhile, one per processor, each on a thread of its own; the
/// conversion still takes them strictly in order.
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
    /// Pictures read ahead, by their place in `paths_` modulo the window's size; at most that
    /// many are held at once, so a long batch never holds more than a few pictures.
    std::vector<ReadPicture> window_;
    std::vector<bool> ready_;
    std::size_t nextToRead_ = 0;
    std::size_t nextToTake_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace lumaqc
