// The window's dialogs and boxes as Qt shows them.
#pragma once

#include "window/Dialogs.h"

namespace lumaq {

class QtDialogs final : public Dialogs {
public:
    bool ExecuteOpen(QWidget* parent, FileDialogState& dialog) override;
    bool ExecuteSave(QWidget* parent, FileDialogState& dialog) override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
};

} // namespace lumaq
