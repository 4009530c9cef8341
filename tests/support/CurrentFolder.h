// The process's current folder changed for as long as an object lives.
#pragma once

#include <filesystem>

namespace gbakit::test {

/// Changes the current folder while it lives, and changes it back when it goes.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path saved_;
};

} // namespace gbakit::test
