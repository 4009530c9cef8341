// Names shown in a comment line can neither end the line nor open, close or continue a comment.
#include "engine/source/CommentSafe.h"

#include <gtest/gtest.h>

namespace lumaq {
namespace {

TEST(CommentSafe, ReplacesOnlyWhatCouldLeaveTheComment) {
    const struct {
        std::string text, safe;
    } cases[] = {
        {"title.png", "title.png"},
        {"évité ✓.png", "évité ✓.png"},
        {"evil\nint injected = 42;\n#define x.png", "evil?int injected = 42;?#define x.png"},
        {"cr\rtab\tdel\x7f.png", "cr?tab?del?.png"},
        {std::string("nul\0.png", 8), "nul?.png"},
        {"a*/b/*c.png", "a*?b?*c.png"},
        {"/*/", "?*?"},
        {"ends in a backslash\\", "ends in a backslash?"},
        {"ends in a trigraph?\?/", "ends in a trigraph???"},
        {"back\\slash inside.png", "back\\slash inside.png"},
        {"control then slash\x01\x02/", "control then slash???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommentSafe(c.text), c.safe);
    }
}

} // namespace
} // namespace lumaq
