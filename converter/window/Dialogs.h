// The seam for the window's modal dialogs and boxes: Qt's in the program, scripted in tests.
#pragma once

#include <QString>

class QWidget;

namespace lumaq {

/// What a file dialog keeps from one run to the next; the caller may preset it.
struct FileDialogState {
    QString Title;
    QString Filter; ///< label and pattern pairs, all separated by "|"
    QString FileName;
    int FilterIndex = 1; ///< counted from 1
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// The open-picture dialog for existing files only; true when the user confirmed a file,
    /// whose full path is then in `dialog.FileName`.
    virtual bool ExecuteOpen(QWidget* parent, FileDialogState& dialog) = 0;
    /// The save dialog: no overwrite question, no extension added. True when confirmed, with
    /// `dialog.FileName` and `dialog.FilterIndex` set to the choice.
    virtual bool ExecuteSave(QWidget* parent, FileDialogState& dialog) = 0;
    /// The message box: caption "Lumaq", no icon, one OK button; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    /// The box of the platform error report: caption "Lumaq", error icon, one OK button.
    virtual void ShowError(const QString& text) = 0;
};

} // namespace lumaq
