// Reading the pictures of a batch one ahead of their conversion, on a thread of its own.
#pragma once

#include "PictureLoader.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumaqc {

class StandardErrorCapture;

/// A picture as read, or why it could not be.
struct ReadPicture {
    lumaq::LoadedPicture picture;
    std::string failure; ///< empty when the picture was read
};

/// Decoding takes about half of a picture's time, so on a second core it overlaps the conversion
/// and the writing of the picture before. A reader that complains while reading fails its picture
/// with what it said: libjpeg, for one, fills what a damaged file lacks with grey and only warns.
class PictureReader {
public:
    /// Starts reading `paths` in order. What libraries print on their own lands in `capture`.
    PictureReader(const std::vector<std::string>& paths, const StandardErrorCapture& capture);
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;
    /// Stops reading, even in the middle of the list.
    ~PictureReader();

    /// The next picture in order, once it has been read; call it once per path.
    ReadPicture Next();

private:
    void Run();
    ReadPicture Read(const std::string& path);

    const std::vector<std::string>& paths_;
    const StandardErrorCapture& capture_;
    std::mutex mutex_;
    std::condition_variable changed_;
    ReadPicture next_;
    bool ready_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

/// Takes a message of Qt's log when the calling thread is reading a picture; answers false
/// otherwise, and the caller reports the message itself.
bool TakeReaderMessage(const QString& message);

} // namespace lumaqc
