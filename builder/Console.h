// The console that kilnorgba writes to: title, text attributes and text.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace kiln {

/// A Windows console text attribute word: foreground bits 0..3 (blue 0x01, green 0x02, red 0x04,
/// intensity 0x08), background bits 4..7 (blue 0x10, green 0x20, red 0x40, intensity 0x80).
using Attribute = std::uint16_t;

class Console {
public:
    virtual ~Console() = default;
    /// Sets the window title; failures are ignored.
    virtual void SetTitle(std::string_view title) = 0;
    /// Makes `attribute` govern all output that follows, that of child commands included; has no
    /// effect and reports nothing when standard output is no console.
    virtual void SetAttribute(Attribute attribute) = 0;
    /// Writes `text` unchanged, without flushing.
    virtual void Write(std::string_view text) = 0;
    /// Writes a newline and flushes.
    virtual void EndLine() = 0;
};

/// Text goes to std::cout; title and attributes are the platform's.
class StandardOutputConsole : public Console {
public:
    void Write(std::string_view text) override;
    void EndLine() override;
};

/// The console of this platform, writing to standard output.
std::unique_ptr<Console> MakeSystemConsole();

} // namespace kiln
