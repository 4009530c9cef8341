// The console on Windows: the title and text attributes through the console API.
#include "builder/Console.h"

#include <iostream>
#include <string>
#include <windows.h>

namespace kiln {
namespace {

class Win32Console final : public StandardOutputConsole {
public:
    void SetTitle(std::string_view title) override { SetConsoleTitleA(std::string(title).c_str()); }

    void SetAttribute(Attribute attribute) override {
        // Text still buffered belongs to the attribute before this one.
        std::cout.flush();
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute);
    }
};

} // namespace

std::unique_ptr<Console> MakeSystemConsole() {
    return std::make_unique<Win32Console>();
}

} // namespace kiln
