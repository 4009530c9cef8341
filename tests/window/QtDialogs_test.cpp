// Tests of the Qt dialogs behind the window's open and export commands.
#include "window/QtDialogs.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lumaq {
namespace {

const QString ExportFilter =
    "Binary (*.bin)|*.bin|Assembler Source (*.asm)|*.asm|C Source (*.c)|*.c";

// Answers the real modal windows as a user would: a timer polls the top modal window while its
// event loop runs and hands it to the next step, which answers true once it has acted. A step
// that closes a window queues the close, so the window's own loop carries it out.
class ModalScript {
public:
    using Step = std::function<bool(QWidget* top)>;

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    ~ModalScript() { EXPECT_EQ(next_, steps_.size()) << "steps left unanswered"; }

private:
    void Poll() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top) {
            return;
        }
        // No count of polls stands in for a deadline: a step waits for its window however long
        // a busy machine takes, and CTest's timeout ends one that never comes true.
        if (next_ < steps_.size() && steps_[next_](top)) {
            ++next_;
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

void Close(QWidget* window, const char* slot) {
    QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
}

void TypeFileName(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

class QtDialogsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    FileDialogState ExportDialog() const {
        FileDialogState state;
        state.Title = "Export Image";
        state.Filter = ExportFilter;
        state.FileName = Path("picture"); // as a conversion presets it
        return state;
    }

    QTemporaryDir dir;
    QtDialogs dialogs;
};

TEST_F(QtDialogsTest, SaveDialogOpensWithThePresetNameAndRemembersTheConfirmedType) {
    FileDialogState state = ExportDialog();
    {
        ModalScript script({[&](QWidget* top) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog) {
                return false;
            }
            EXPECT_EQ(dialog->windowTitle(), "Export Image");
            EXPECT_EQ(dialog->selectedNameFilter(), "Binary (*.bin)");
            EXPECT_EQ(dialog->selectedFiles(), QStringList{Path("picture")});
            dialog->selectNameFilter("C Source (*.c)");
            TypeFileName(dialog, "title");
            Close(dialog, "accept");
            return true;
        }});
        ASSERT_TRUE(dialogs.ExecuteSave(nullptr, state));
    }
    EXPECT_EQ(state.FilterIndex, 3);
    EXPECT_EQ(state.FileName, Path("title")); // no extension added

    // The next export offers the type chosen last; a cancelled choice is not kept.
    state.FileName = Path("picture");
    {
        ModalScript script({[&](QWidget* top) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog) {
                return false;
            }
            EXPECT_EQ(dialog->selectedNameFilter(), "C Source (*.c)");
            EXPECT_EQ(dialog->selectedFiles(), QStringList{Path("picture")});
            dialog->selectNameFilter("Assembler Source (*.asm)");
            Close(dialog, "reject");
            return true;
        }});
        EXPECT_FALSE(dialogs.ExecuteSave(nullptr, state));
    }
    EXPECT_EQ(state.FilterIndex, 3);
}

TEST_F(QtDialogsTest, SaveDialogRefusesAFolderThatDoesNotExistAndStaysOpen) {
    FileDialogState state = ExportDialog();
    QString refusal;
    QFileDialog* first = nullptr;
    {
        ModalScript script({
            [&](QWidget* top) {
                first = qobject_cast<QFileDialog*>(top);
                if (!first) {
                    return false;
                }
                TypeFileName(first, "nosuchdir/title");
                Close(first, "accept");
                return true;
            },
            [&](QWidget* top) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box) {
                    return false;
                }
                refusal = box->text();
                Close(box, "accept");
                return true;
            },
            [&](QWidget* top) {
                if (top != first || !top->isVisible()) {
                    return false;
                }
                TypeFileName(first, "title");
                Close(first, "accept");
                return true;
            },
        });
        ASSERT_TRUE(dialogs.ExecuteSave(nullptr, state));
    }
    EXPECT_TRUE(refusal.startsWith(Path("nosuchdir") + "\n")) << refusal.toStdString();
    EXPECT_EQ(state.FileName, Path("title"));
}

TEST_F(QtDialogsTest, OpenDialogShowsThePictureSizesInFull) {
    const QString picture = Path("title.bmp");
    ASSERT_TRUE(QImage(240, 160, QImage::Format_RGB32).save(picture, "BMP"));
    FileDialogState state;
    state.Title = "Open Image";
    state.Filter = "Bitmap (*.bmp)|*.bmp";
    state.FileName = picture;
    // Each detail of the picture's row fits its column with the margins an item view keeps
    // beside a text, so none is drawn cut short.
    const auto detailsInFull = [](const QTreeView* list) {
        const QAbstractItemModel* model = list->model();
        if (model->rowCount(list->rootIndex()) == 0) {
            return false;
        }
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
        bool full = true;
        for (int column = 1; column < model->columnCount(); ++column) {
            const QString text = model->index(0, column, list->rootIndex()).data().toString();
            const int wanted = list->fontMetrics().horizontalAdvance(text) + 2 * (margin + 1);
            full = full && !text.isEmpty() && list->header()->sectionSize(column) >= wanted;
        }
        return full;
    };
    int polls = 0;
    {
        ModalScript script({[&](QWidget* top) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            auto* list = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
            // The file list is read in the background: give it a second to show the picture.
            if (!list || (!detailsInFull(list) && ++polls < 100)) {
                return false;
            }
            EXPECT_TRUE(detailsInFull(list));
            const auto* size = dialog->findChild<QLabel*>("pictureSize");
            EXPECT_NE(size, nullptr);
            if (size) {
                const QString fileSize = QLocale().formattedDataSize(QFileInfo(picture).size());
                EXPECT_EQ(size->text(), "240 x 160\n" + fileSize);
                EXPECT_LE(size->sizeHint().width(), size->width());
            }
            Close(dialog, "accept");
            return true;
        }});
        ASSERT_TRUE(dialogs.ExecuteOpen(nullptr, state));
    }
    EXPECT_EQ(state.FileName, picture);
}

} // namespace
} // namespace lumaq
