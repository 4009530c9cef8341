// The window's dialogs and boxes as Qt shows them.
#include "QtDialogs.h"

#include "Exception.h"
#include "PictureLoader.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace lumaq {

namespace {

constexpr int PreviewSide = 160;

// "label|pattern|label|pattern" as Qt's name filters, whose patterns stand in parentheses.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QStringLiteral("(%1)").arg(parts[i + 1]);
        names << (parts[i].contains(pattern) ? parts[i] : parts[i] + u' ' + pattern);
    }
    return names;
}

// The picture and its size beside the file list, for the file the user has selected.
void AddPicturePreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) {
        return;
    }
    auto* panel = new QWidget(&dialog);
    auto* layout = new QVBoxLayout(panel);
    auto* picture = new QLabel(panel);
    picture->setFixedSize(PreviewSide, PreviewSide);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::StyledPanel);
    auto* size = new QLabel(panel);
    size->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addWidget(size);
    layout->addStretch();
    grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(
        &dialog, &QFileDialog::currentChanged, panel, [picture, size](const QString& path) {
            picture->clear();
            size->clear();
            if (!QFileInfo(path).isFile()) {
                return;
            }
            try {
                const LoadedPicture loaded = LoadPicture(path);
                size->setText(QStringLiteral("%1 x %2").arg(loaded.width).arg(loaded.height));
                if (!loaded.image.isNull()) {
                    const QImage shown =
                        loaded.image.width() > PreviewSide || loaded.image.height() > PreviewSide
                            ? loaded.image.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio)
                            : loaded.image;
                    picture->setPixmap(QPixmap::fromImage(shown));
                }
            } catch (const Exception&) {
                // Folders and unreadable files simply show no preview.
            }
        });
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

bool QtDialogs::ExecuteOpen(QWidget* parent, FileDialogState& state) {
    QFileDialog dialog(parent, state.Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(state.Filter));
    if (!state.FileName.isEmpty()) {
        dialog.selectFile(state.FileName);
    }
    AddPicturePreview(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}

bool QtDialogs::ExecuteSave(QWidget* parent, FileDialogState& state) {
    QFileDialog dialog(parent, state.Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(state.Filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(state.FilterIndex - 1));
    if (!state.FileName.isEmpty()) {
        dialog.selectFile(state.FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    state.FileName = dialog.selectedFiles().constFirst();
    state.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

void QtDialogs::ShowMessage(const QString& text) {
    ShowBox(QMessageBox::NoIcon, text);
}

void QtDialogs::ShowError(const QString& text) {
    ShowBox(QMessageBox::Critical, text);
}

} // namespace lumaq
