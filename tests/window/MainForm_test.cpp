// Tests of the main window: its controls, handlers, conversion on repaint and export.
#include "window/MainForm.h"

#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "engine/ConversionWorkspace.h"
#include "engine/ExportWriters.h"
#include "window/GroupItems.h"
#include "window/ImageBox.h"
#include "window/PaintBox.h"
#include "window/RadioGroup.h"
#include "window/UpDown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumaq {
namespace {

const QString AboutPrefix = "Lumaq Version 1.3";
// These texts must match the window's messages character for character, because the tests compare
// whole message lists against them, while the about message is matched only by its start.
const QString SizeMessage = "Bitmap must be either 240x160 or 160x128 in size!";
const QString OverflowMessage = "Couldn't convert to Mode 4 - More than 256 unique colors!";
const QString SuccessMessage = "Successfully exported the image!";

// A picture with at most 16 distinct GBA colours, so that every mode converts it.
QImage FewColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red steps with x and green with y in bands of 16 pixels that repeat every 64, with
            // blue fixed at 128. For example, x = 0..15 gives red 0, x = 16..31 gives 64, and x =
            // 64 starts again at 0. That gives 4 x 4 = 16 colours, none of them white. A 160 x 128
            // picture is also the exact top-left crop of the 240 x 160 one.
            image.setPixel(x, y, qRgb((x / 16 % 4) * 64, (y / 16 % 4) * 64, 128));
        }
    }
    return image;
}

// 257 distinct GBA colours in the first pixels, one more than Mode 4 holds.
QImage TooManyColours() {
    QImage image(240, 160, QImage::Format_RGB32);
    // The black background is the first colour. Pixel (0,0) stays black, since the loop starts at
    // i = 1.
    image.fill(Qt::black);
    for (int i = 1; i <= 256; ++i) {
        // Each i gives a distinct pair (i % 32, i / 32) that is never (0,0), so all 256 differ
        // from black and from each other. Pixel i lands at x = i % 240 and y = i / 240, so i =
        // 1..239 fill the first row and i = 240..256 fill x = 0..16 of the second.
        image.setPixel(i % 240, i / 240, qRgb((i % 32) * 8, (i / 32) * 8, 0));
    }
    return image;
}

// Unpacks a workspace colour that keeps red in the low byte, green in the next and blue in the
// third. For example, 0x00804020 gives red 0x20, green 0x40 and blue 0x80, the reverse of the
// packing in the open test.
QRgb ToQRgb(std::uint32_t sourceColor) {
    return qRgb(sourceColor & 0xFF, (sourceColor >> 8) & 0xFF, (sourceColor >> 16) & 0xFF);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing export compares as empty
    // rather than failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder, a set of scripted dialogs and a new window built on
// them. The form is declared after the dialogs, so it is destroyed before them.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TMainForm>(dialogs);
        form->show();
        // The window must be exposed and active before any test runs, because the about message
        // and repaint-driven conversions depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Delivers the startup events, including the single about message that the first test
        // counts.
        Settle();
    }

    // Lets Qt deliver what is queued (late paints, the overflow report) before counting.
    static void Settle() {
        // An event handled in one round may post another, so repeating the pair picks up
        // follow-ups a few levels deep.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QString Save(const QString& name, const QImage& image) const {
        const QString path = Path(name);
        // EXPECT rather than ASSERT, so the test goes on and fails later on the missing file; the
        // path is returned either way.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    QString SaveBytes(const QString& name, const QByteArray& bytes) const {
        // Writes raw bytes, which lets a test hand the loaders files whose content contradicts
        // their extension.
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    void Open(const QString& path) {
        // Queues the path as the answer to the open dialog before clicking. With nothing queued,
        // the scripted dialog counts as cancelled.
        dialogs.openAnswers.push_back(path);
        form->OpenButton->click();
    }

    void LoadAndSettle(const QImage& image) {
        Open(Save("picture.bmp", image));
        Settle();
        // Clears the messages, including the about message from startup, so tests see only what
        // follows the load.
        dialogs.messages.clear();
    }

    void Export(const QString& fileName, int filterIndex) {
        // The filter index is 1-based here: the export cases map 1 to .bin, 2 to .asm and 3 to .c.
        dialogs.saveAnswers.push_back(ScriptedDialogs::SaveAnswer{fileName, filterIndex});
        form->ExportButton->click();
    }

    QAbstractButton* ModeButton(int index) const {
        // Relies on the group's child buttons being listed in item order, so that the index from
        // ItemOf picks the matching button.
        return form->GBAModeGroup->findChildren<QAbstractButton*>().at(index);
    }

    // The state after a refused, failed or cancelled open: any earlier image is dropped too, not
    // just left unreplaced.
    void ExpectWithoutImage() const {
        EXPECT_FALSE(form->ImageLoaded);
        EXPECT_TRUE(form->OrigImage->isHidden());
        EXPECT_TRUE(form->GBAPaintBox->isHidden());
        EXPECT_FALSE(form->ExportButton->isEnabled());
    }

    // The grab paints the preview, and so converts; the workspace then holds what was drawn.
    void ExpectPreviewShowsWorkspace() const {
        const QImage shown = form->GBAPaintBox->grab().toImage();
        const ConversionWorkspace& ws = form->Workspace();
        // The size is asserted first, so the pixel loop never reads outside the grabbed image.
        ASSERT_EQ(shown.size(), QSize(ws.GBAWidth, ws.GBAHeight));
        int mismatches = 0;
        for (int x = 0; x < ws.GBAWidth; ++x) {
            for (int y = 0; y < ws.GBAHeight; ++y) {
                // Mismatches are counted rather than asserted one by one, so a bad preview fails
                // once instead of once per pixel.
                mismatches += shown.pixel(x, y) != ToQRgb(ws.PreviewPixels[CellIndex(x, y)]);
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // The folder, dialogs and form are rebuilt for every test, so no file, scripted answer or
    // window state carries over.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, StartsInDesignedStateAndShowsAboutOnce) {
    EXPECT_EQ(form->windowTitle(),
              "Lumaq - Game Boy Advance Bitmap Mode Graphics Converter - V1.3");
    EXPECT_EQ(form->size(), QSize(538, 288));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        // Each requested icon size must come back at exactly that size, not scaled from a
        // neighbour.
        EXPECT_EQ(form->windowIcon().pixmap(QSize(side, side), 1.0).size(), QSize(side, side));
    }
    EXPECT_EQ(form->windowIcon().availableSizes().size(), 6);
    EXPECT_EQ(form->GBAModeGroup->ItemIndex(), ItemOf(GbaMode::Mode3));
    EXPECT_EQ(form->DitherGroup->ItemIndex(), ItemOf(NoiseDithering::Smooth));
    EXPECT_TRUE(form->DitherGroup->isEnabled());
    EXPECT_FALSE(form->ExportButton->isEnabled());
    for (const QLineEdit* edit : {form->BrightnessEdit, form->ContrastEdit, form->SaturationEdit}) {
        EXPECT_EQ(edit->text(), "0");
    }
    // The Mode 3 placement: a 240 x 160 area at (8,16) inside each group box.
    EXPECT_EQ(form->OrigImage->geometry(), QRect(8, 16, 240, 160));
    EXPECT_EQ(form->GBAPaintBox->geometry(), QRect(8, 16, 240, 160));
    EXPECT_EQ(form->focusWidget(), form->OpenButton);
    // The about message is shown once, on the first activation.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(AboutPrefix));
    EXPECT_FALSE(form->AboutPending);

    // Taking activation away and back must not show the about message again. No conversion runs
    // while no image is loaded.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(form->ConversionRuns(), 0);
}

// What users read is fixed by the window's design: a rename in the code must not reach it.
TEST_F(MainFormTest, EveryCaptionAndItemReadsAsDesigned) {
    // All visible texts are gathered and then sorted, so the order in which findChildren lists
    // widgets does not matter. Buttons and labels without text, such as spinner arrows, are
    // skipped. The '&' marks accelerators, and the trailing spaces in group titles are part of the
    // design.
    QStringList shown{form->windowTitle()};
    for (const QGroupBox* box : form->findChildren<QGroupBox*>())
        shown << "group: " + box->title();
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            shown << "button: " + button->text();
    for (const QLabel* label : form->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            shown << "label: " + label->text();
    shown.sort();
    QStringList designed{"Lumaq - Game Boy Advance Bitmap Mode Graphics Converter - V1.3",
                         "group: Original Image ",
                         "group: GBA Converted Image ",
                         "group: GBA Graphics Mode ",
                         "group: Dithering ",
                         "button: &Open...",
                         "button: E&xport...",
                         "button: Mode &3",
                         "button: Mode &4",
                         "button: Mode &5",
                         "button: &None",
                         "button: S&mooth",
                         "button: &Rough",
                         "label: &Brightness:",
                         "label: &Contrast:",
                         "label: &Saturation:"};
    designed.sort();
    EXPECT_EQ(shown, designed);
}

// Each step gives what is typed, what the edit must then show, and how many conversions the change
// must cause. Only a change of the value converts. For example, "05" after "+5" stays 5 and
// converts nothing, while "5 " is read as 0 and converts once. The table implies that a leading $
// or x reads the rest as hexadecimal: $10 shows 16, and x1f is 31, clamped to 16. Values outside
// -16..16 are clamped, as with -99 to -16.
TEST_F(MainFormTest, AdjustmentEditsNormaliseAndConvertOncePerChangedValue) {
    LoadAndSettle(FewColours(240, 160));
    struct Step {
        // A pointer to member lets one table drive all three edits.
        QLineEdit* TMainForm::*edit;
        const char* typed;
        const char* shown;
        int conversions;
    };
    const Step steps[] = {
        {&TMainForm::BrightnessEdit, "007", "7", 1},   {&TMainForm::BrightnessEdit, "+5", "5", 1},
        {&TMainForm::BrightnessEdit, "05", "5", 0},    {&TMainForm::BrightnessEdit, "+5", "5", 0},
        {&TMainForm::BrightnessEdit, " 5", "5", 0},    {&TMainForm::BrightnessEdit, "5 ", "0", 1},
        {&TMainForm::BrightnessEdit, "ab", "0", 0},    {&TMainForm::BrightnessEdit, "$10", "16", 1},
        {&TMainForm::BrightnessEdit, "-99", "-16", 1}, {&TMainForm::BrightnessEdit, "", "0", 1},
        {&TMainForm::BrightnessEdit, "-", "0", 0},     {&TMainForm::BrightnessEdit, "2", "2", 1},
        {&TMainForm::BrightnessEdit, "20", "16", 1},   {&TMainForm::ContrastEdit, "-3", "-3", 1},
        {&TMainForm::SaturationEdit, "x1f", "16", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        const int before = form->ConversionRuns();
        (form.get()->*step.edit)->setText(step.typed);
        EXPECT_EQ((form.get()->*step.edit)->text(), step.shown);
        // Conversions are counted right after setText, so each must run synchronously within the
        // text change.
        EXPECT_EQ(form->ConversionRuns() - before, step.conversions);
        // Lets late paints arrive before the next step takes its count, so they are not charged to
        // it.
        Settle();
    }
    const ConversionWorkspace& ws = form->Workspace();
    // The last brightness step typed "20", clamped to 16.
    EXPECT_EQ(ws.Brightness, 16);
    EXPECT_EQ(ws.Contrast, -3);
    EXPECT_EQ(ws.Saturation, 16);
    EXPECT_EQ(form->LastBrightness, 16);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainFormTest, SpinnersAndArrowKeysStepWithinLimits) {
    LoadAndSettle(FewColours(240, 160));
    form->BrightnessEdit->setText("15");
    Settle();
    QToolButton* up = nullptr;
    // The up arrow is found by its arrow type, not by its position among the spinner's buttons.
    for (QToolButton* button : form->UpDown1->findChildren<QToolButton*>()) {
        if (button->arrowType() == Qt::UpArrow) {
            up = button;
        }
    }
    ASSERT_NE(up, nullptr);
    int before = form->ConversionRuns();
    up->click();
    EXPECT_EQ(form->BrightnessEdit->text(), "16");
    EXPECT_EQ(form->ConversionRuns() - before, 1);
    before = form->ConversionRuns();
    // At the top limit, neither the arrow button nor the Up key changes the text or converts
    // again.
    up->click();
    QTest::keyClick(form->BrightnessEdit, Qt::Key_Up);
    EXPECT_EQ(form->BrightnessEdit->text(), "16");
    EXPECT_EQ(form->ConversionRuns() - before, 0);

    form->ContrastEdit->setText("-15");
    for (int i = 0; i < 3; ++i) {
        // Down is pressed three times from -15, but the value stops at -16. One Up then returns to
        // -15, and the workspace follows the edit.
        QTest::keyClick(form->ContrastEdit, Qt::Key_Down);
    }
    EXPECT_EQ(form->ContrastEdit->text(), "-16");
    QTest::keyClick(form->ContrastEdit, Qt::Key_Up);
    EXPECT_EQ(form->ContrastEdit->text(), "-15");
    EXPECT_EQ(form->Workspace().Contrast, -15);
}

TEST_F(MainFormTest, ModeChangesLayOutControlsAndKeepDithering) {
    struct Case {
        int mode;
        QRect placement;
        bool ditherEnabled;
    };
    // Mode 5 centres its 160 x 128 area in the 240 x 160 one: 8 + (240 - 160) / 2 = 48 and 16 +
    // (160 - 128) / 2 = 32. Mode 4 disables dithering but keeps its selection.
    const Case cases[] = {
        {ItemOf(GbaMode::Mode5), {48, 32, 160, 128}, true},
        {ItemOf(GbaMode::Mode4), {8, 16, 240, 160}, false},
        {ItemOf(GbaMode::Mode3), {8, 16, 240, 160}, true},
    };
    // Rough is chosen first so that each mode change can be seen to keep it.
    form->DitherGroup->SetItemIndex(ItemOf(NoiseDithering::Rough));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ModeButton(c.mode)->click();
        EXPECT_EQ(form->GBAModeGroup->ItemIndex(), c.mode);
        EXPECT_EQ(form->OrigImage->geometry(), c.placement);
        EXPECT_EQ(form->GBAPaintBox->geometry(), c.placement);
        EXPECT_EQ(form->DitherGroup->isEnabled(), c.ditherEnabled);
        EXPECT_EQ(form->DitherGroup->ItemIndex(), ItemOf(NoiseDithering::Rough));
    }
    Settle();
    // Without an image, mode changes only rearrange the controls and never convert.
    EXPECT_EQ(form->ConversionRuns(), 0);

    LoadAndSettle(FewColours(240, 160));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        int before = form->ConversionRuns();
        ModeButton(c.mode)->click();
        // With an image, choosing a different mode converts once, and choosing the selected mode
        // again converts nothing.
        EXPECT_EQ(form->ConversionRuns() - before, 1);
        Settle();
        before = form->ConversionRuns();
        ModeButton(c.mode)->click();
        EXPECT_EQ(form->ConversionRuns() - before, 0);
        EXPECT_EQ(form->OrigImage->geometry(), c.placement);
        ExpectPreviewShowsWorkspace();
    }
    // In Mode 5 the picture box shows only the part that Mode 5 converts.
    ModeButton(ItemOf(GbaMode::Mode5))->click();
    // The grab may come in another pixel format, so it is converted before comparing it with the
    // crop of the same pattern.
    EXPECT_EQ(form->OrigImage->grab().toImage().convertToFormat(QImage::Format_RGB32),
              FewColours(240, 160).copy(0, 0, 160, 128));

    const int before = form->ConversionRuns();
    // Rough is already selected, so the two Rough clicks change nothing, and only the first None
    // click is a change: one conversion in all.
    for (int dither : {ItemOf(NoiseDithering::Rough), ItemOf(NoiseDithering::Rough),
                       ItemOf(NoiseDithering::None), ItemOf(NoiseDithering::None)}) {
        form->DitherGroup->Items().at(dither)->click();
    }
    EXPECT_EQ(form->ConversionRuns() - before, 1);
}

TEST_F(MainFormTest, OpensBothSizesInEachModeAndConvertsOnce) {
    struct Case {
        QSize size;
        int startMode;
        int mode;
        QRect placement;
    };
    // Opening sets the mode from the size: 240 x 160 leaves Mode 3 or 4 as they are but turns Mode
    // 5 into Mode 3, and 160 x 128 always selects Mode 5.
    const Case cases[] = {
        {{240, 160}, ItemOf(GbaMode::Mode3), ItemOf(GbaMode::Mode3), {8, 16, 240, 160}},
        {{240, 160}, ItemOf(GbaMode::Mode4), ItemOf(GbaMode::Mode4), {8, 16, 240, 160}},
        {{240, 160}, ItemOf(GbaMode::Mode5), ItemOf(GbaMode::Mode3), {8, 16, 240, 160}},
        {{160, 128}, ItemOf(GbaMode::Mode3), ItemOf(GbaMode::Mode5), {48, 32, 160, 128}},
        {{160, 128}, ItemOf(GbaMode::Mode4), ItemOf(GbaMode::Mode5), {48, 32, 160, 128}},
        {{160, 128}, ItemOf(GbaMode::Mode5), ItemOf(GbaMode::Mode5), {48, 32, 160, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " in mode " << c.startMode);
        form->GBAModeGroup->SetItemIndex(c.startMode);
        const QImage picture = FewColours(c.size.width(), c.size.height());
        const QString path = Save("picture.bmp", picture);
        // Changing the mode with the previous image loaded may convert or repaint, so this is
        // settled before the count that belongs to the open.
        Settle();
        const int before = form->ConversionRuns();
        Open(path);
        EXPECT_EQ(form->ConversionRuns() - before, 1);
        EXPECT_EQ(form->GBAModeGroup->ItemIndex(), c.mode);
        EXPECT_EQ(form->DitherGroup->isEnabled(), c.mode != ItemOf(GbaMode::Mode4));
        EXPECT_EQ(form->OrigImage->geometry(), c.placement);
        EXPECT_EQ(form->GBAPaintBox->geometry(), c.placement);
        EXPECT_TRUE(form->OrigImage->isVisible());
        EXPECT_TRUE(form->ExportButton->isEnabled());
        const ConversionWorkspace& ws = form->Workspace();
        EXPECT_TRUE(form->ImageLoaded);
        int wrongCells = 0;
        for (int x = 0; x < GridWidth; ++x) {
            for (int y = 0; y < GridHeight; ++y) {
                const bool inside = x < picture.width() && y < picture.height();
                const QRgb p = inside ? picture.pixel(x, y) : 0;
                const std::uint32_t expected =
                    inside ? qRed(p) | qGreen(p) << 8 | qBlue(p) << 16 : 0xFFFFFFFFu;
                wrongCells += ws.SourcePixels[CellIndex(x, y)] != expected;
            }
        }
        EXPECT_EQ(wrongCells, 0);
        ExpectPreviewShowsWorkspace();
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // No messages were cleared in this test, so the about message is still the only one.
    EXPECT_EQ(dialogs.messages.size(), 1); // the about message alone
}

TEST_F(MainFormTest, RefusesOtherSizesAndCancelLeavesNoImage) {
    const QSize sizes[] = {{240, 161}, {241, 160}, {240, 128}, {160, 160}, {100, 160}, {320, 240}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        // A valid image is loaded first, so that each refusal can be seen to drop it and to
        // disable export.
        LoadAndSettle(FewColours(240, 160));
        ASSERT_TRUE(form->ExportButton->isEnabled());
        const int before = form->ConversionRuns();
        Open(Save("refused.bmp", FewColours(size.width(), size.height())));
        Settle();
        // The sizes are accepted only as whole pairs: 240 x 128 and 160 x 160 are refused although
        // each side appears in an allowed size.
        EXPECT_EQ(dialogs.messages, QStringList{SizeMessage});
        ExpectWithoutImage();
        // After a refusal, the picture box is back to sizing itself.
        EXPECT_TRUE(form->OrigImage->AutoSize());
        EXPECT_EQ(form->ConversionRuns(), before);
    }

    LoadAndSettle(FewColours(240, 160));
    form->OpenButton->click(); // no answer scripted: the dialog is cancelled
    Settle();
    ExpectWithoutImage();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const int before = form->ConversionRuns();
    // With the image dropped, neither a mode change nor a new brightness converts.
    ModeButton(ItemOf(GbaMode::Mode5))->click();
    form->BrightnessEdit->setText("4");
    Settle();
    EXPECT_EQ(form->ConversionRuns(), before);
}

TEST_F(MainFormTest, ReportsLoaderFailuresAndLeavesNoImage) {
    QImage icon(240, 160, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(Path("icon.ico"), "ICO"));
    struct Case {
        QString path;
        QString error;
    };
    // The error texts differ by kind: a missing file names its path, and an unknown extension is
    // named although the file starts like a PNG. Broken content is reported per loader, for
    // bitmap, icon and metafile alike.
    const Case cases[] = {
        {Path("missing.bmp"), "Cannot open file " + Path("missing.bmp") + "."},
        {SaveBytes("picture.png", "\x89PNG\r\n"), "Unknown picture file extension (.png)"},
        {SaveBytes("broken.bmp", QByteArray("BM") + QByteArray(60, '\0')),
         "Bitmap image is not valid."},
        {SaveBytes("text.bmp", "not a bitmap at all"), "Bitmap image is not valid."},
        {SaveBytes("broken.ico", QByteArray(40, '\x7f')), "Icon image is not valid."},
        {SaveBytes("broken.wmf", QByteArray(40, '\x7f')), "Metafile is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LoadAndSettle(FewColours(240, 160));
        dialogs.errors.clear();
        Open(c.path);
        Settle();
        // Loader failures go to the error dialog, not to the message list.
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
        EXPECT_TRUE(dialogs.messages.isEmpty());
        ExpectWithoutImage();
    }

    LoadAndSettle(FewColours(160, 128));
    const ConversionWorkspace& ws = form->Workspace();
    const std::uint32_t formerCell = ws.SourcePixels[0];
    dialogs.errors.clear();
    // A valid icon loads but is not a bitmap. Unlike the failures above, this keeps the earlier
    // 160 x 128 image: it stays loaded and visible, its source cells are unchanged, and the mode
    // stays Mode 5. Only the picture box's auto-sizing is left off.
    Open(Path("icon.ico"));
    EXPECT_EQ(dialogs.errors, QStringList{"Can only modify an image if it contains a bitmap."});
    EXPECT_TRUE(form->ImageLoaded);
    EXPECT_TRUE(form->OrigImage->isVisible());
    EXPECT_FALSE(form->OrigImage->AutoSize());
    EXPECT_EQ(ws.SourcePixels[0], formerCell);
    EXPECT_EQ(form->GBAModeGroup->ItemIndex(), ItemOf(GbaMode::Mode5));
}

TEST_F(MainFormTest, LoadsUpperCaseExtensionAndPresetsExportName) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("my.pics"));
    // The dot in the folder name shows that the extension is taken from the file name alone, and
    // the upper-case .BMP shows that it is matched regardless of case.
    const QString path = Save("my.pics/TITLE.BMP", FewColours(240, 160));
    Open(path);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(form->ImageLoaded);
    // The export name is preset to the opened path without its extension.
    EXPECT_EQ(form->ExportDialog.FileName, Path("my.pics/TITLE"));

    Open(Save("my.pics/plain", FewColours(240, 160)));
    // A file with no extension is reported with an empty extension after the dot.
    EXPECT_EQ(dialogs.errors, QStringList{"Unknown picture file extension (.)"});
}

TEST_F(MainFormTest, EveryRepaintConvertsAgainWithFreshNoiseOnlyWhenDithering) {
    LoadAndSettle(FewColours(240, 160));
    const ConversionWorkspace& ws = form->Workspace();
    for (int dither : {ItemOf(NoiseDithering::Smooth), ItemOf(NoiseDithering::None)}) {
        SCOPED_TRACE(dither);
        form->DitherGroup->SetItemIndex(dither);
        // auto deduces a value type here, so this is a copy. The workspace reference would
        // otherwise change along with it.
        const auto before = ws.BitmapData;
        const int runs = form->ConversionRuns();
        form->GBAPaintBox->repaint();
        EXPECT_EQ(form->ConversionRuns() - runs, 1);
        // A repaint always converts again. With dithering, fresh noise changes the bitmap, and
        // with None the result is identical.
        EXPECT_EQ(ws.BitmapData != before, dither != ItemOf(NoiseDithering::None));
        ExpectPreviewShowsWorkspace();
    }
}

TEST_F(MainFormTest, ExposingTheWindowConvertsAgainAndPresetsTheExportName) {
    LoadAndSettle(FewColours(240, 160));
    const ConversionWorkspace& ws = form->Workspace();
    dialogs.saveAnswers.push_back({Path("elsewhere"), 1});
    form->ExportButton->click();
    // The export is recorded as cancelled or done, but it moves the preset name away from the
    // picture's, so the reset after exposure can be seen.
    ASSERT_EQ(form->ExportDialog.FileName, Path("elsewhere"));

    // What the window system sends when the window is uncovered or restored.
    auto before = ws.BitmapData;
    int runs = form->ConversionRuns();
    QExposeEvent expose(QRegion(form->rect()));
    QCoreApplication::sendEvent(form->windowHandle(), &expose);
    Settle();
    EXPECT_EQ(form->ConversionRuns() - runs, 1);
    EXPECT_NE(ws.BitmapData, before);
    EXPECT_EQ(form->ExportDialog.FileName, Path("picture"));

    before = ws.BitmapData;
    runs = form->ConversionRuns();
    form->hide();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Settle();
    // At least one conversion is required, since showing the window again may paint it more than
    // once.
    EXPECT_GE(form->ConversionRuns() - runs, 1);
    EXPECT_NE(ws.BitmapData, before);
}

TEST_F(MainFormTest, ReopeningTheSameFileConvertsAgainWithNewNoise) {
    const QString path = Save("picture.bmp", FewColours(240, 160));
    Open(path);
    const auto first = form->Workspace().BitmapData;
    const int runs = form->ConversionRuns();
    Open(path);
    // Reopening the same file still counts as a new load: it converts once, and under Smooth
    // dithering with different noise.
    EXPECT_EQ(form->ConversionRuns() - runs, 1);
    EXPECT_NE(form->Workspace().BitmapData, first);
}

TEST_F(MainFormTest, SmallPictureInMode4CountsTheWhiteAroundItAsOneMoreColour) {
    LoadAndSettle(FewColours(160, 128)); // 16 colours, none of them white
    ModeButton(ItemOf(GbaMode::Mode4))->click();
    const ConversionWorkspace& ws = form->Workspace();
    // Mode 4 converts the whole grid, so the white cells around the 160 x 128 picture add one
    // colour to its 16.
    EXPECT_EQ(ws.ColorCount, 17);
    // Each palette entry takes two bytes. With the first as the low byte, this entry reads 0x7FFF,
    // with all fifteen colour bits set.
    EXPECT_EQ(ws.PaletteData[2 * ws.BitmapData[160]], 0xFF); // the first pixel right of it
    EXPECT_EQ(ws.PaletteData[2 * ws.BitmapData[160] + 1], 0x7F);
}

TEST_F(MainFormTest, TypingKeepsTheCaretWhereTheUserTyped) {
    struct Case {
        const char* text;
        int caret;
        Qt::Key key;
        const char* shown;
        int caretAfter;
    };
    // Each case fixes the text, where the caret stands, a key, and the text and caret that must
    // follow. For example, Minus before "5" gives "-5" with the caret after the sign.
    const Case cases[] = {
        {"5", 0, Qt::Key_Minus, "-5", 1},
        {"12", 1, Qt::Key_Backspace, "2", 0},
        {"7", 1, Qt::Key_Left, "7", 0},
    };
    QLineEdit* edit = form->ContrastEdit;
    // Key clicks must go to a focused edit for the caret to be checked the way a user would see
    // it.
    edit->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(c.text);
        edit->setCursorPosition(c.caret);
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
    }
    edit->setText("16");
    edit->setCursorPosition(1);
    // Contrast is already at 16, so a step up leaves the text unchanged, and the caret must not
    // jump to the end.
    form->UpDown2->Step(1); // at the limit the text stays, and so does the caret
    EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(MainFormTest, TabReachesTheSelectedItemOfEachRadioGroup) {
    ModeButton(ItemOf(GbaMode::Mode5))->click();
    form->DitherGroup->SetItemIndex(ItemOf(NoiseDithering::Rough));
    form->SaturationEdit->setFocus();
    // Tab enters each radio group at its checked item, not at the first: Mode 5, then Rough, then
    // on to the Open button.
    QTest::keyClick(form->SaturationEdit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ModeButton(ItemOf(GbaMode::Mode5)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(),
              form->DitherGroup->Items().at(ItemOf(NoiseDithering::Rough)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->OpenButton);

    // The arrow keys move the selection inside a group, and Tab follows it.
    form->SaturationEdit->setFocus();
    QTest::keyClick(form->SaturationEdit, Qt::Key_Tab);
    // Up moves both the selection and the focus from Mode 5 to Mode 4, and a later Tab enters the
    // group at the new item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(form->GBAModeGroup->ItemIndex(), ItemOf(GbaMode::Mode4));
    EXPECT_EQ(QApplication::focusWidget(), ModeButton(ItemOf(GbaMode::Mode4)));
    form->SaturationEdit->setFocus();
    QTest::keyClick(form->SaturationEdit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ModeButton(ItemOf(GbaMode::Mode4)));

    // Items that Tab passes by still answer their accelerators, with a click shown briefly.
    QTest::keyClick(form.get(), Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->GBAModeGroup->ItemIndex() == ItemOf(GbaMode::Mode3); }));
    QTest::keyClick(form.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->DitherGroup->ItemIndex() == ItemOf(NoiseDithering::None); }));
}

// Before a conversion both boxes show only their background inside the frame, and the frame
// lies around the 240 x 160 area, clear of the pictures.
TEST_F(MainFormTest, EmptyBoxesLookAlikeWithTheFrameAroundThePictureArea) {
    // The area is in group-box coordinates. The loops extend one pixel beyond it on every side, so
    // the ring just around the area must be background too.
    const QRect area(QPoint(8, 16), QSize(240, 160));
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    for (QGroupBox* box : {form->GroupBox1, form->GroupBox2}) {
        SCOPED_TRACE(box->title().toStdString());
        const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(257, 185));
        int marked = 0;
        for (int y = area.top() - 1; y <= area.bottom() + 1; ++y) {
            for (int x = area.left() - 1; x <= area.right() + 1; ++x) {
                marked += shown.pixel(x, y) != background;
            }
        }
        EXPECT_EQ(marked, 0);
        // With right() = 8 + 240 - 1 = 247, this column is 227.
        const int column = area.right() - 20; // clear of the title
        int frameTop = 0;
        while (frameTop < area.top() && shown.pixel(column, frameTop) == background) {
            ++frameTop;
        }
        // Walking down from the top must meet the frame above row 15, the row just above the area.
        EXPECT_LT(frameTop, area.top() - 1);
    }
}

TEST_F(MainFormTest, Mode4OverflowReportsThenFallsBackToMode3) {
    // Mode 4 is chosen without an image, so the overflow is found by the open itself.
    ModeButton(ItemOf(GbaMode::Mode4))->click();
    // The preview is painted again while the first message is open, still in Mode 4.
    dialogs.whileNextMessageOpen = [this] {
        EXPECT_EQ(form->GBAModeGroup->ItemIndex(), ItemOf(GbaMode::Mode4));
        form->GBAPaintBox->repaint();
        Settle();
    };
    Open(Save("colours.bmp", TooManyColours()));
    // Export stays disabled while the overflow is pending, and becomes enabled only once the
    // fallback to Mode 3 has been delivered.
    EXPECT_FALSE(form->ExportButton->isEnabled());
    Settle();
    // The about message was never cleared, so the overflow must be the only message after it.
    EXPECT_EQ(dialogs.messages.mid(1), QStringList{OverflowMessage});
    EXPECT_EQ(form->GBAModeGroup->ItemIndex(), ItemOf(GbaMode::Mode3));
    EXPECT_TRUE(form->DitherGroup->isEnabled());
    EXPECT_TRUE(form->ExportButton->isEnabled());
    // After the fallback, the workspace holds a full Mode 3 bitmap.
    EXPECT_EQ(form->Workspace().BitmapDataSize, Mode3Geometry.dataSize);
    ExpectPreviewShowsWorkspace();
}

class MainFormExportTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkdir("gfx"));
        // Two dots in the name show that only the last extension is stripped from the preset
        // export name. Mode 4 is chosen before opening, and the 16-colour picture keeps it.
        source = Save("gfx/a.b.bmp", FewColours(240, 160));
        ModeButton(ItemOf(GbaMode::Mode4))->click();
        Open(source);
        Settle();
        dialogs.messages.clear();
    }

    ExportData Data() const {
        const ConversionWorkspace& ws = form->Workspace();
        // The span is a view into the workspace's bitmap without copying, limited to its used
        // size. It stays valid only while the form lives.
        return {ModeOfItem(form->GBAModeGroup->ItemIndex()),
                std::span(ws.BitmapData.data(), std::size_t(ws.BitmapDataSize)), ws.PaletteData};
    }

    QString source;
};

TEST_F(MainFormExportTest, WritesWhatTheEnginesWritersGive) {
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* target;
    };
    // The chosen filter sets the extension. It replaces a last extension that is already there
    // (.txt, .c, .old.c to .old.bin) or a trailing dot, and it leaves dots in folder names alone.
    const Case cases[] = {
        {"gfx/title", 1, "gfx/title.bin"},       {"gfx/title.txt", 3, "gfx/title.c"},
        {"gfx/title.c", 2, "gfx/title.asm"},     {"gfx/title.old.c", 1, "gfx/title.old.bin"},
        {"my.gfx/title", 1, "my.gfx/title.bin"}, {"gfx/title.", 1, "gfx/title.bin"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("my.gfx"));
    EXPECT_EQ(form->ExportDialog.FileName, Path("gfx/a.b"));
    // The file name and base name the text writers embed, taken from the opened picture.
    const ImageNames names{"a.b.bmp", "a.b"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.messages.clear();
        Export(Path(c.chosen), c.filterIndex);
        EXPECT_EQ(dialogs.messages, QStringList{SuccessMessage});
        const QByteArray written = ReadAll(Path(c.target));
        QByteArray expected;
        if (c.filterIndex == 1) {
            // The binary expectation is written by the engine's own writer to a side file, then
            // read back for a byte-for-byte comparison.
            ASSERT_EQ(WriteBinaryExport(Path("expected.bin").toStdString(), Data()),
                      BinaryWriteOutcome::Complete);
            expected = ReadAll(Path("expected.bin"));
            EXPECT_EQ(written.size(), 512 + Mode4Geometry.dataSize);
        } else {
            expected =
                QByteArray::fromStdString(c.filterIndex == 2 ? AssemblerExportText(Data(), names)
                                                             : CExportText(Data(), names));
        }
        // Checked separately, because two unreadable files would otherwise compare equal as empty
        // arrays.
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(written, expected);
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // The dialog state keeps the last filter chosen, which was 1 in the final case.
    EXPECT_EQ(form->ExportDialog.FilterIndex, 1);
}

TEST_F(MainFormExportTest, CancelTouchesNothing) {
    // No save answer is scripted, so the dialog is cancelled. No message or error appears, and no
    // file is added beside the source.
    form->ExportButton->click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(QDir(Path("gfx")).entryList(QDir::Files), QStringList{"a.b.bmp"});
}

TEST_F(MainFormExportTest, ReportsFailuresByKind) {
    // Writes to /dev/full fail once opened, so these links test write failures apart from create
    // failures. Full.bin serves filter 1 and full.c serves filter 3.
    ASSERT_TRUE(QFile::link("/dev/full", Path("full.bin")));
    ASSERT_TRUE(QFile::link("/dev/full", Path("full.c")));
    // The save dialog refuses a folder that does not exist, so a target that cannot be created
    // lies in a folder that exists: /proc refuses new files to every user, root included, where
    // permission bits would not stop the tests when they run as root.
    const QString locked = "/proc/lumaq-title";
    ASSERT_TRUE(QFileInfo("/proc").isDir());
    struct Case {
        QString chosen;
        int filterIndex;
        QStringList messages;
        QStringList errors;
    };
    // Each failure is reported by kind and by writer: the binary export reports through messages,
    // and the text exports through error dialogs.
    const Case cases[] = {
        {locked, 1, {"Couldn't create file!"}, {}},
        {locked, 2, {}, {"Cannot create file " + locked + ".asm."}},
        {Path("full"), 1, {"Couldn't write to file!"}, {}},
        {Path("full"), 3, {}, {"Stream write error."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen.toStdString() << " " << c.filterIndex);
        dialogs.messages.clear();
        dialogs.errors.clear();
        Export(c.chosen, c.filterIndex);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(dialogs.errors, c.errors);
        // A failed export leaves the export button enabled, so the user can try again.
        EXPECT_TRUE(form->ExportButton->isEnabled());
    }
    // Neither refused target was left behind as a file.
    EXPECT_FALSE(QFileInfo::exists(locked + ".bin"));
    EXPECT_FALSE(QFileInfo::exists(locked + ".asm"));
}

} // namespace
} // namespace lumaq
