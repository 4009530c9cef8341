// Tests of the error report's text and box.
#include "window/ErrorReport.h"

#include "QtPrinters.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// The cases show a full stop added after a letter, digit, slash or non-ASCII letter, but not after
// a closing parenthesis, full stop or dash; an empty message stays empty.
TEST(ErrorReport, AppendsFullStopOnlyAfterCharactersAboveIt) {
    const std::pair<QString, QString> cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Cannot open file pics/a.bmp", "Cannot open file pics/a.bmp."},
        {"Unknown picture file extension (.png)", "Unknown picture file extension (.png)"},
        {"Ends in a full stop.", "Ends in a full stop."},
        {"Ends in a dash -", "Ends in a dash -"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Ends in a digit 0", "Ends in a digit 0."},
        {QString::fromUtf8("Datei ö"), QString::fromUtf8("Datei ö.")},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        // Names the message in any failure, since the loop alone would not say which case failed.
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(lumaq::ErrorReportText(message), shown);
    }
}

// An EWriteError lands in the errors list with its text ending in a full stop, an EAbort shows
// nothing, and neither stops the next call from running.
TEST(ErrorReport, ShowsEscapingExceptionsExceptTheSilentKind) {
    lumaq::ScriptedDialogs dialogs;
    bool ranOn = false;
    lumaq::RunReported(dialogs, [] { throw lumaq::EWriteError("Stream write error"); });
    lumaq::RunReported(dialogs, [] { throw lumaq::EAbort("dropped"); });
    lumaq::RunReported(dialogs, [&] { ranOn = true; });
    EXPECT_TRUE(ranOn);
    EXPECT_EQ(dialogs.errors, QStringList{"Stream write error."});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace
