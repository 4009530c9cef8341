// Reading the pictures of a batch one ahead of their conversion, on a thread of its own.
#include "PictureReader.h"

#include "Exception.h"
#include "PictureFile.h"
#include "Platform.h"

#include <QByteArray>
#include <QFile>

#include <utility>

namespace lumaqc {
namespace {

// What the reading thread's image readers said during the current read.
thread_local std::vector<std::string>* t_messages = nullptr;

// The first line of what a library printed, without its line end.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

bool TakeReaderMessage(const QString& message) {
    if (t_messages == nullptr)
        return false;
    t_messages->push_back(message.toStdString());
    return true;
}

PictureReader::PictureReader(const std::vector<std::string>& paths,
                             const StandardErrorCapture& capture)
    : paths_(paths), capture_(capture), thread_([this] { Run(); }) {}

PictureReader::~PictureReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

ReadPicture PictureReader::Next() {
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

ReadPicture PictureReader::Read(const std::string& path) {
    ReadPicture read;
    std::vector<std::string> messages;
    t_messages = &messages;
    const auto printedFrom = capture_.Mark();
    try {
        read.picture = lumaq::LoadAnyPicture(QFile::decodeName(QByteArray::fromStdString(path)));
    } catch (const lumaq::Exception& error) {
        read.failure = error.Message();
    }
    t_messages = nullptr;
    // Only this thread runs the readers, so whatever was printed meanwhile is theirs.
    const std::string printed = FirstLine(capture_.Since(printedFrom));
    if (!printed.empty())
        messages.insert(messages.begin(), printed);
    if (!read.failure.empty() && !messages.empty())
        read.failure += " (" + messages.front() + ")";
    else if (!messages.empty())
        read.failure = "damaged picture data (" + messages.front() + ")";
    if (!read.failure.empty())
        read.picture = {};
    return read;
}

} // namespace lumaqc
