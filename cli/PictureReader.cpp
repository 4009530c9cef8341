// Reading the pictures of a batch ahead of their conversion, on threads of their own.
#include "PictureReader.h"

#include "Exception.h"
#include "PictureFile.h"
#include "Platform.h"

#include <algorithm>
#include <utility>

namespace lumaqc {

PictureReader::PictureReader(const std::vector<std::string>& paths,
                             const lumaq::PictureLimits& limits)
    : paths_(paths), limits_(limits) {
    // One picture has nothing to overlap with: it is read when asked for, with no thread to start.
    if (paths_.size() < 2)
        return;
    const std::size_t readers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, paths_.size() - 1);
    window_.resize(readers + 1);
    ready_.resize(readers + 1);
    for (std::size_t i = 0; i < readers; ++i)
        threads_.emplace_back([this] { Run(); });
}

PictureReader::~PictureReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

ReadPicture PictureReader::Next() {
    if (threads_.empty())
        return Read(paths_.at(nextToTake_++));
    std::unique_lock lock(mutex_);
    const std::size_t slot = nextToTake_ % window_.size();
    changed_.wait(lock, [&] { return ready_[slot]; });
    ReadPicture picture = std::move(window_[slot]);
    ready_[slot] = false;
    ++nextToTake_;
    lock.unlock();
    changed_.notify_all();
    return picture;
}

void PictureReader::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A picture is read only when the window has room for it beside those not yet taken.
        changed_.wait(lock, [this] {
            return stopping_ || nextToRead_ == paths_.size() ||
                   nextToRead_ < nextToTake_ + window_.size();
        });
        if (stopping_ || nextToRead_ == paths_.size())
            return;
        const std::size_t index = nextToRead_++;
        lock.unlock();
        ReadPicture picture = Read(paths_[index]);
        lock.lock();
        window_[index % window_.size()] = std::move(picture);
        ready_[index % window_.size()] = true;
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
