// Start-up of lumaq: the application object, the one main window and the message loop.
#include "window/ErrorReport.h"
#include "window/MainForm.h"
#include "window/QtDialogs.h"

#include <QApplication>

#include <QStringList>

#include <cstdio>
#include <cstdlib>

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

QtMessageHandler g_defaultHandler = nullptr;
QStringList g_startupMessages;

// A display that is named but cannot be reached only shows once the platform starts, and Qt then
// aborts after a page of advice: hold its messages until start-up is through, and turn the abort
// into one line.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("lumaq: no display could be reached, so no window can open\n", stderr);
        std::_Exit(1);
    }
    g_startupMessages.append(message);
}

void EndStartup() {
    qInstallMessageHandler(g_defaultHandler);
    for (const QString& message : g_startupMessages) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    g_startupMessages.clear();
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fputs("lumaq: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    g_defaultHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    EndStartup();
    QApplication::setApplicationName(QStringLiteral("Lumaq"));
    // Wayland compositors find the window's icon through its desktop entry, lumaq.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumaq"));
    lumaq::QtDialogs dialogs;
    try {
        lumaq::TMainForm MainForm(dialogs);
        // Boxes and dialogs without a parent window show the program's icon too.
        QApplication::setWindowIcon(MainForm.windowIcon());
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
