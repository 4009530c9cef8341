// Fixtures the engine tests share: a scripted noise source, a temporary folder, a file reader.
#pragma once

#include "engine/RandomSource.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

using TempFolder = gbakit::test::TempFolder;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace lumaq::test
