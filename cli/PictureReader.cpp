// Reading the pictures of a batch one ahead of their conversion, on a thread of its own.
#include "PictureReader.h"

#include "Exception.h"
#include "PictureFile.h"
#include "Platform.h"

#include <utility>

namespace lumaqc {

PictureReader::PictureReader(const std::vector<std::string>& paths,
                             const lumaq::PictureLimits& limits)
    : paths_(paths), limits_(limits) {
    // One picture has nothing to overlap with: it is read when asked for, with no thread to start.
    if (paths_.size() > 1)
        thread_ = std::thread([this] { Run(); });
}

PictureReader::~PictureReader() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

ReadPicture PictureReader::Next() {
    if (!thread_.joinable())
        return Read(paths_.at(next_path_++));
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    ReadPicture picture = std::move(next_);
    ready_ = false;
    lock.unlock();
    changed_.notify_all();
    return picture;
}

void PictureReader::Run() {
    for (const std::string& path : paths_) {
        ReadPicture picture = Read(path);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_ || stopping_; });
        if (stopping_)
            return;
        next_ = std::move(picture);
        ready_ = true;
        lock.unlock();
        changed_.notify_all();
    }
}

ReadPicture PictureReader::Read(const std::string& path) const {
    ReadPicture read;
    try {
        if (path != "-") {
            read.picture = lumaq::ReadPictureFile(path, limits_);
            return read;
        }
        std::vector<unsigned char> bytes;
        if (ReadStandardInput(bytes, lumaq::LargestPictureFile, read.failure))
            read.picture = lumaq::ReadPictureData(bytes, "", limits_);
    } catch (const lumaq::Exception& error) {
        read.failure = error.Message();
    } catch (const std::bad_alloc&) {
        read.failure = "not enough memory to read the picture";
    }
    return read;
}

} // namespace lumaqc
