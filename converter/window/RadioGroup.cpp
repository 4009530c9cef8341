// A group box of radio buttons whose selection is one item index.
#include "window/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>

namespace lumaq {

namespace {
constexpr int ItemLeft = 8;
constexpr int ItemTop = 16;
constexpr int BottomMargin = 4;
} // namespace

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
    }
    // idToggled comes for a program selection and a user click alike, and not at all when the
    // checked item is chosen again; idClicked would miss program selections.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        UpdateTabStop();
        if (checked) {
            emit Click();
        }
    });
    UpdateTabStop();
}

QList<QAbstractButton*> RadioGroup::Items() const {
    return buttons_->buttons();
}

// Tab enters a radio group at its selected item and leaves it at the next control; the arrow
// keys move the selection inside the group (Qt's own handling of exclusive buttons).
void RadioGroup::UpdateTabStop() {
    const QList<QAbstractButton*> items = buttons_->buttons();
    QAbstractButton* stop = buttons_->checkedButton();
    for (QAbstractButton* item : items) {
        const bool isStop = stop ? item == stop : item == items.constFirst();
        item->setFocusPolicy(isStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int RadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    const QList<QAbstractButton*> items = buttons_->buttons();
    if (items.isEmpty()) {
        return;
    }
    const int itemHeight = (height() - ItemTop - BottomMargin) / static_cast<int>(items.size());
    for (QAbstractButton* item : items) {
        item->setGeometry(ItemLeft, ItemTop + buttons_->id(item) * itemHeight,
                          width() - 2 * ItemLeft, itemHeight);
    }
}

void RadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
    }
}

} // namespace lumaq
