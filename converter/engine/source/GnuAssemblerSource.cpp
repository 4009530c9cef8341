// GNU assembler source of data arrays: GNU syntax as arm-none-eabi-as takes it.
#include "engine/source/CommentSafe.h"
#include "engine/source/SourceText.h"
#include "engine/source/SourceWriters.h"

namespace lumaq {

std::string GnuAssemblerText(const SourceFile& file) {
    std::string text = source::CheckedSourceText(file, 512);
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
