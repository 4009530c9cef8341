// The window's dialogs and boxes as Qt shows them.
#include "window/QtDialogs.h"

#include "engine/Exception.h"
#include "window/PictureLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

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

// The picture, its width and height and its file size beside the file list, for the file the
// user has selected.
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
    size->setObjectName(QStringLiteral("pictureSize"));
    size->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addWidget(size);
    layout->addStretch();
    grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    // The panel widens the dialog instead of narrowing the file list, as far as the screen allows.
    int width = dialog.sizeHint().width() + panel->sizeHint().width();
    if (const QScreen* screen = dialog.screen()) {
        width = std::min(width, screen->availableGeometry().width());
    }
    dialog.resize(width, dialog.sizeHint().height());
    const auto show = [picture, size](const QString& path) {
        picture->clear();
        size->clear();
        const QFileInfo file(path);
        if (!file.isFile()) {
            return;
        }
        try {
            const LoadedPicture loaded = LoadPicture(path);
            size->setText(QStringLiteral("%1 x %2\n%3")
                              .arg(loaded.width)
                              .arg(loaded.height)
                              .arg(QLocale().formattedDataSize(file.size())));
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
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, panel, show);
    // A preset file is selected without a change of the current file.
    const QStringList preset = dialog.selectedFiles();
    if (!preset.isEmpty()) {
        show(preset.constFirst());
    }
}

// The file list's columns after the name are narrow by default and cut sizes and dates short;
// they take the width of what they show once a folder is read.
void ShowDetailsInFull(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (!model) {
        return;
    }
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list, model] {
        for (int column = 1; column < model->columnCount(); ++column) {
            list->resizeColumnToContents(column);
        }
    });
}

// Qt's save dialog accepts a name in a folder that does not exist; this one refuses it and stays
// open, with the toolkit's own message, so the name never reaches the writers.
class SaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo target(files.constFirst());
            if (!target.isDir() && !QFileInfo(target.absolutePath()).isDir()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    QCoreApplication::translate(
                        "QFileDialog",
                        "%1\nDirectory not found.\nPlease verify the correct directory name was "
                        "given.")
                        .arg(QDir::toNativeSeparators(target.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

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
    ShowDetailsInFull(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}

bool QtDialogs::ExecuteSave(QWidget* parent, FileDialogState& state) {
    SaveDialog dialog(parent, state.Title);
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
