// A group box of radio buttons whose selection is one item index.
#pragma once

#include <QGroupBox>

class QAbstractButton;
class QButtonGroup;

namespace lumaq {

class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    /// The items in index order; only the selected one is a tab stop (the first while none is).
    QList<QAbstractButton*> Items() const;
    /// Selecting another item emits `Click` before this returns; the current one does nothing.
    void SetItemIndex(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    /// Another item was selected, by the user or by the program; never for the current item.
    void Click();

private:
    void UpdateTabStop();

    QButtonGroup* buttons_;
};

} // namespace lumaq
