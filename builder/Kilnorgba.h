// The kilnorgba build driver: its step sequence, colour routine and failure reports.
#pragma once

#include "builder/CommandRunner.h"
#include "builder/Console.h"

#include <string>

namespace kiln {

class FileProbe {
public:
    virtual ~FileProbe() = default;
    /// Whether the named file in the current folder opens for reading; nothing is read.
    virtual bool OpensForReading(const std::string& name) = 0;
};

/// Opens the file with an input file stream; any reason it fails counts as absence.
class StreamFileProbe final : public FileProbe {
public:
    bool OpensForReading(const std::string& name) override;
};

class Kilnorgba {
public:
    Kilnorgba(Console& console, CommandRunner& commands, FileProbe& files);

    /// The whole run; returns 0 on every path.
    int main();
    void setcolor(Attribute attribute);
    void codeerrorcheck();
    void elferrorcheck();
    void gbaerrorcheck();

private:
    void WriteLine(std::string_view text);
    void ReportFailure(std::string_view message);

    Console& console_;
    CommandRunner& commands_;
    FileProbe& files_;
};

} // namespace kiln
