// Dialogs that answer as a test tells them and record what the window showed.
#pragma once

#include "window/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>

namespace lumaq {

class ScriptedDialogs final : public Dialogs {
public:
    struct SaveAnswer {
        QString fileName;
        int filterIndex = 1;
    };

    /// Answers of the coming dialogs in turn; none left, or an empty file name, cancels.
    std::deque<QString> openAnswers;
    std::deque<SaveAnswer> saveAnswers;
    QStringList messages;
    QStringList errors;
    QString offeredSaveName; ///< the file name the last save dialog opened with
    /// Runs once, inside the next message box, as the nested event loop of a real box would.
    std::function<void()> whileNextMessageOpen;

    bool ExecuteOpen(QWidget*, FileDialogState& dialog) override {
        const QString answer = Next(openAnswers);
        if (answer.isEmpty()) {
            return false;
        }
        dialog.FileName = answer;
        return true;
    }

    bool ExecuteSave(QWidget*, FileDialogState& dialog) override {
        offeredSaveName = dialog.FileName;
        const SaveAnswer answer = Next(saveAnswers);
        if (answer.fileName.isEmpty()) {
            return false;
        }
        dialog.FileName = answer.fileName;
        dialog.FilterIndex = answer.filterIndex;
        return true;
    }

    void ShowMessage(const QString& text) override {
        messages << text;
        if (std::function<void()> hook = std::exchange(whileNextMessageOpen, nullptr)) {
            hook();
        }
    }
    void ShowError(const QString& text) override { errors << text; }

private:
    template <typename T> static T Next(std::deque<T>& answers) {
        if (answers.empty()) {
            return T{};
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace lumaq
