// An up-down spinner attached to a one-line edit, stepping the number that stands in it.
#pragma once

#include <QWidget>

class QLineEdit;

namespace lumaq {

/// Writes `text` into `edit` only when it differs from what stands there: Qt's write would move
/// the caret to the end and drop the selection even for the same text.
void WriteEditText(QLineEdit* edit, const QString& text);

class UpDown : public QWidget {
    Q_OBJECT

public:
    /// Steps by 1 within [min..max] without wrapping, also on the arrow keys in `associate`.
    UpDown(QLineEdit* associate, int min, int max, QWidget* parent = nullptr);

    /// Starts from the number in the edit and writes the new value into it as decimal text.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* associate_;
    QWidget* up_;
    QWidget* down_;
    int min_;
    int max_;
    int position_ = 0;
};

} // namespace lumaq
