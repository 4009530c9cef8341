// Fixtures the engine tests share: a scripted noise source and a temporary folder.
#pragma once

#include "RandomSource.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lumaq::test {

/// Answers `script(drawIndex)` and records the bound of every draw.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::function<std::int32_t(std::size_t)> script)
        : script_(std::move(script)) {}
    std::int32_t Next(std::int32_t bound) override {
        bounds.push_back(bound);
        return script_(bounds.size() - 1);
    }
    std::vector<std::int32_t> bounds;

private:
    std::function<std::int32_t(std::size_t)> script_;
};

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("engine_tests_" + std::to_string(std::random_device{}()) + "_" +
                 std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace lumaq::test
