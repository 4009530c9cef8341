// Showing an exception that leaves an event handler, so that it never crosses Qt's dispatch.
#pragma once

#include "engine/Exception.h"

#include <QString>

namespace lumaq {

class Dialogs;

/// The text of the error box: `message` with a full stop appended when it is not empty and its
/// last character's code is greater than that of ".".
QString ErrorReportText(const QString& message);

/// Shows `error` in the error box; the silent kind (`EAbort`) is dropped.
void ReportException(Dialogs& dialogs, const Exception& error);

/// Runs `handler`; an `Exception` that leaves it is reported, and the program goes on.
template <typename Handler> void RunReported(Dialogs& dialogs, Handler&& handler) {
    try {
        handler();
    } catch (const Exception& error) {
        ReportException(dialogs, error);
    }
}

} // namespace lumaq
