// GNU assembler source of data arrays: GNU syntax as arm-none-eabi-as takes it.
#include "engine/source/CommentSafe.h"
#include "engine/source/SourceText.h"
#include "engine/source/SourceWriters.h"

namespace lumaq {

std::string GnuAssemblerText(const SourceFile& file) {
    source::CheckSourceFile(file);
    std::size_t dataBytes = 0;
    for (const SourceArray& array : file.arrays) {
        dataBytes += array.bytes.size();
    }
    std::string text;
    text.reserve(dataBytes * 4 + 512);
    text += "@ Original image: " + CommentSafe(file.origin) + "\n";
    for (const SourceArray& array : file.arrays) {
        const std::string& symbol = array.symbol;
        text += "\n";
        if (!array.comment.empty()) {
            text += "@ " + CommentSafe(array.comment) + "\n";
        }
        text += "    .section .rodata." + symbol + ",\"a\",%progbits\n";
        text += "    .balign 4\n";
        text += "    .global " + symbol + "\n";
        text += "    .type " + symbol + ", %object\n";
        text += symbol + ":\n";
        const char* directive = array.elementBytes == 1   ? "    .byte "
                                : array.elementBytes == 4 ? "    .word "
                                                          : "    .hword ";
        source::AppendDataLines(text, array, directive, false);
        text += "    .size " + symbol + ", .-" + symbol + "\n";
    }
    return text;
}

} // namespace lumaq
