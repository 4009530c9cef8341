// Start-up of lumaq: the application object, the one main window and the message loop.
#include "ErrorReport.h"
#include "MainForm.h"
#include "QtDialogs.h"

#include <QApplication>

#include <cstdio>

namespace {

// Qt aborts the whole process when no platform can start; say so plainly instead.
bool DisplayAvailable() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fputs("lumaq: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaq"));
    lumaq::QtDialogs dialogs;
    try {
        lumaq::TMainForm MainForm(dialogs);
        MainForm.show();
        // Without a window manager nothing activates a new window, and the first activation is
        // what shows the about message and lets conversions start.
        MainForm.activateWindow();
        QApplication::exec();
    } catch (const lumaq::Exception& error) {
        lumaq::ReportException(dialogs, error);
    }
    return 0;
}
