// Showing an exception that leaves an event handler, so that it never crosses Qt's dispatch.
#include "window/ErrorReport.h"

#include "window/Dialogs.h"

namespace lumaq {

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

void ReportException(Dialogs& dialogs, const Exception& error) {
    if (dynamic_cast<const EAbort*>(&error)) {
        return;
    }
    dialogs.ShowError(ErrorReportText(QString::fromStdString(error.Message())));
}

} // namespace lumaq
