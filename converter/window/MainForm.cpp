// The converter's only window: its controls, its handlers and the conversion workspace it owns.
#include "window/MainForm.h"

#include "engine/ConversionWorkspace.h"
#include "engine/ConvertPixels.h"
#include "engine/ExportWriters.h"
#include "engine/PathNames.h"
#include "window/ErrorReport.h"
#include "window/GroupItems.h"
#include "window/ImageBox.h"
#include "window/PaintBox.h"
#include "window/PictureColors.h"
#include "window/RadioGroup.h"
#include "window/StrToIntDef.h"
#include "window/UpDown.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <algorithm>
#include <array>

namespace lumaq {

namespace {

// The sizes in which the program's icon is built in.
constexpr std::array IconSizes{16, 32, 48, 64, 128, 256};
// The 240 x 160 area of each group box in which a picture is centred.
constexpr QPoint PreviewAreaOrigin{8, 16};

// One row for each item of the export dialog's filter. Binary rows have no text writer and go
// through `WriteBinaryExport` instead.
struct ExportType {
    const char* extension;
    bool binary;
    void (*writeText)(const std::string&, const ExportData&, const ImageNames&);
};

// The order must match `ExportDialog.Filter` (bin, asm, c), because the dialog's 1-based filter
// index selects the row.
constexpr std::array<ExportType, 3> ExportTypes{{
    {".bin", true, nullptr},
    {".asm", false, &WriteAssemblerExport},
    {".c", false, &WriteCExport},
}};

// An adjustment edit starts at "0" and takes at most three characters.
QLineEdit* AdjustmentEdit(QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setGeometry(geometry);
    edit->setMaxLength(3);
    return edit;
}

// The label sits left of its edit. Its buddy makes the label's & shortcut move focus to that edit.
QLabel* AdjustmentLabel(const QString& caption, QLineEdit* buddy, QWidget* parent, int top) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(144, top, 65, 21);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

// Paths go to the engine in the file system's own encoding, and come back from it alike.
std::string StdPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

// The window flags give a fixed-size window with no maximize button. The workspace is owned by
// this form for its whole life.
TMainForm::TMainForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs), workspace_(std::make_unique<ConversionWorkspace>()) {
    setWindowTitle(
        QStringLiteral("Lumaq - Game Boy Advance Bitmap Mode Graphics Converter - V1.3"));
    setFixedSize(538, 288);
    QIcon icon;
    for (const int side : IconSizes) {
        // The icon file for each size comes from the program's resources.
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/lumaq.png").arg(side), QSize(side, side));
    }
    setWindowIcon(icon);
    // "MS Sans Serif" at 8 points does not exist here; DejaVu Sans at 11 pixels fits the boxes.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);

    GroupBox1 = new QGroupBox(QStringLiteral("Original Image "), this);
    GroupBox1->setGeometry(8, 8, 257, 185);
    GroupBox2 = new QGroupBox(QStringLiteral("GBA Converted Image "), this);
    GroupBox2->setGeometry(272, 8, 257, 185);
    OpenDialog.Title = QStringLiteral("Open Image");
    OpenDialog.Filter = QStringLiteral("Bitmap (*.bmp)|*.bmp");
    OpenButton = new QPushButton(QStringLiteral("&Open..."), this);
    OpenButton->setGeometry(8, 206, 121, 35);
    ExportButton = new QPushButton(QStringLiteral("E&xport..."), this);
    ExportButton->setGeometry(8, 246, 121, 35);
    // Export stays off until a conversion succeeds in `ConvertImage`.
    ExportButton->setEnabled(false);
    GBAModeGroup = new RadioGroup(
        QStringLiteral("GBA Graphics Mode "),
        {QStringLiteral("Mode &3"), QStringLiteral("Mode &4"), QStringLiteral("Mode &5")}, this);
    GBAModeGroup->setGeometry(272, 200, 153, 81);
    // The window starts in Mode 3 with smooth dithering.
    GBAModeGroup->SetItemIndex(ItemOf(GbaMode::Mode3));
    DitherGroup = new RadioGroup(
        QStringLiteral("Dithering "),
        {QStringLiteral("&None"), QStringLiteral("S&mooth"), QStringLiteral("&Rough")}, this);
    DitherGroup->setGeometry(432, 200, 97, 81);
    DitherGroup->SetItemIndex(ItemOf(NoiseDithering::Smooth));
    ExportDialog.Title = QStringLiteral("Export Image");
    ExportDialog.Filter =
        QStringLiteral("Binary (*.bin)|*.bin|Assembler Source (*.asm)|*.asm|C Source (*.c)|*.c");
    // Both preview controls start at the grid area's origin. `PlaceInPreviewArea` later recentres
    // them for each mode.
    GBAPaintBox = new PaintBox(GroupBox2);
    GBAPaintBox->setGeometry(8, 16, 240, 160);
    OrigImage = new ImageBox(GroupBox1);
    OrigImage->setGeometry(8, 16, 240, 160);
    BrightnessEdit = AdjustmentEdit(this, {217, 210, 25, 21});
    UpDown1 = new UpDown(BrightnessEdit, AdjustmentMin, AdjustmentMax, this);
    UpDown1->setGeometry(242, 210, 15, 21);
    Label1 = AdjustmentLabel(QStringLiteral("&Brightness:"), BrightnessEdit, this, 210);
    ContrastEdit = AdjustmentEdit(this, {217, 234, 25, 21});
    UpDown2 = new UpDown(ContrastEdit, AdjustmentMin, AdjustmentMax, this);
    UpDown2->setGeometry(242, 234, 15, 21);
    Label2 = AdjustmentLabel(QStringLiteral("&Contrast:"), ContrastEdit, this, 234);
    SaturationEdit = AdjustmentEdit(this, {217, 258, 25, 21});
    UpDown3 = new UpDown(SaturationEdit, AdjustmentMin, AdjustmentMax, this);
    UpDown3->setGeometry(242, 258, 15, 21);
    Label3 = AdjustmentLabel(QStringLiteral("&Saturation:"), SaturationEdit, this, 258);
    // Qt's own look draws a group box's frame below its title, where the pictures and items of
    // this layout already begin; the classic look draws it through the middle of the title.
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        // `setStyle` does not take ownership, so parenting the style to the window ensures it is
        // deleted along with the window.
        classic->setParent(this);
        for (QGroupBox* box : {GroupBox1, GroupBox2, static_cast<QGroupBox*>(GBAModeGroup),
                               static_cast<QGroupBox*>(DitherGroup)}) {
            box->setStyle(classic);
        }
    }

    // The tab order runs through the buttons, then the three edits, then every radio item of both
    // groups.
    setTabOrder(OpenButton, ExportButton);
    setTabOrder(ExportButton, BrightnessEdit);
    setTabOrder(BrightnessEdit, ContrastEdit);
    setTabOrder(ContrastEdit, SaturationEdit);
    QWidget* previous = SaturationEdit;
    for (const RadioGroup* group : {GBAModeGroup, DitherGroup}) {
        for (QAbstractButton* item : group->Items()) {
            setTabOrder(previous, item);
            previous = item;
        }
    }
    OpenButton->setFocus();

    // Every handler runs inside `Handle`, so an exception ends as an error box instead of reaching
    // Qt's dispatch.
    connect(OpenButton, &QPushButton::clicked, this,
            [this] { Handle([this] { OpenButtonClick(); }); });
    connect(GBAModeGroup, &RadioGroup::Click, this,
            [this] { Handle([this] { GBAModeGroupClick(); }); });
    connect(DitherGroup, &RadioGroup::Click, this,
            [this] { Handle([this] { DitherGroupClick(); }); });
    connect(ExportButton, &QPushButton::clicked, this,
            [this] { Handle([this] { ExportButtonClick(); }); });
    connect(GBAPaintBox, &PaintBox::Paint, this,
            [this] { Handle([this] { GBAPaintBoxPaint(); }); });
    // All three edits share one handler, which rereads every edit each time.
    for (QLineEdit* edit : {BrightnessEdit, ContrastEdit, SaturationEdit}) {
        connect(edit, &QLineEdit::textChanged, this,
                [this] { Handle([this] { BrightnessEditChange(); }); });
    }

    // `FormCreate` runs only once every control exists, because it repaints the preview box.
    FormCreate();
}

TMainForm::~TMainForm() = default;

template <typename Handler> void TMainForm::Handle(Handler handler) {
    RunReported(dialogs_, handler);
}

bool TMainForm::event(QEvent* event) {
    // The base class handles the event first. The about box is shown on activation after that.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        Handle([this] { FormActivate(); });
    }
    return handled;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Widgets serve an uncovered or restored window from their backing store and paint nothing;
    // the preview is painted, and so converted, again whenever the window system exposes it.
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        // Scheduling a paint of the preview box leads through its `Paint` signal to
        // `ConvertImage`.
        GBAPaintBox->update();
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The expose reaches the window's QWindow, which exists only from the first show on; a filter
    // installed twice is kept once.
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this);
    }
    // Centring happens on the first show only, so a later show keeps wherever the user moved the
    // window.
    if (centred_) {
        return;
    }
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::PlaceInPreviewArea(QWidget* control, const ModeGeometry& geometry) {
    // Centres the control in the preview area. With a 240 x 160 grid, a 160 x 128 geometry lands
    // at x = 40 + 8 = 48 and y = 16 + 16 = 32.
    control->setGeometry((GridWidth - geometry.width) / 2 + PreviewAreaOrigin.x(),
                         (GridHeight - geometry.height) / 2 + PreviewAreaOrigin.y(), geometry.width,
                         geometry.height);
}

void TMainForm::OpenButtonClick() {
    ConversionWorkspace& ws = *workspace_;
    // State is reset before the dialog opens, so cancelling or a failed load leaves no picture
    // shown and export off.
    ImageLoaded = false;
    OrigImage->hide();
    GBAPaintBox->hide();
    ExportButton->setEnabled(false);
    if (!dialogs_.ExecuteOpen(this, OpenDialog)) {
        return;
    }
    OrigImage->SetAutoSize(true);
    // A load that throws ends this handler here, inside `Handle`, with both previews hidden.
    OrigImage->LoadFromFile(OpenDialog.FileName);
    const LoadedPicture& picture = OrigImage->Picture();
    const QSize size(picture.width, picture.height);
    // Only the Mode 3 and Mode 5 sizes are accepted. Any other size leaves the picture hidden and
    // `ImageLoaded` false.
    if (size != QSize(Mode3Geometry.width, Mode3Geometry.height) &&
        size != QSize(Mode5Geometry.width, Mode5Geometry.height)) {
        dialogs_.ShowMessage(QStringLiteral("Bitmap must be either 240x160 or 160x128 in size!"));
        return;
    }
    OrigImage->SetAutoSize(false);
    OrigImage->show();
    GBAPaintBox->show();
    ImageLoaded = true;
    CapturePixels(picture, ws.SourcePixels);
    // Only the two accepted sizes reach this point, so the width alone tells them apart.
    if (picture.width == Mode5Geometry.width) {
        PlaceInPreviewArea(OrigImage, Mode5Geometry);
        if (ModeOfItem(GBAModeGroup->ItemIndex()) != GbaMode::Mode5) {
            // When the mode must change, this returns before the repaint at the end. That repaint
            // runs only when the selected mode already fits the picture.
            GBAModeGroup->SetItemIndex(ItemOf(GbaMode::Mode5));
            return;
        }
    } else {
        PlaceInPreviewArea(OrigImage, Mode3Geometry);
        if (ModeOfItem(GBAModeGroup->ItemIndex()) == GbaMode::Mode5) {
            GBAModeGroup->SetItemIndex(ItemOf(GbaMode::Mode3));
            return;
        }
    }
    // `repaint` paints at once, so the conversion is done before this handler returns.
    GBAPaintBox->repaint();
}

void TMainForm::GBAModeGroupClick() {
    const GbaMode mode = ModeOfItem(GBAModeGroup->ItemIndex());
    // Dithering is not offered in Mode 4.
    DitherGroup->setEnabled(mode != GbaMode::Mode4);
    const ModeGeometry geometry = GeometryOf(mode);
    PlaceInPreviewArea(OrigImage, geometry);
    // These sizes are what `ConvertImage` clears on its next run.
    workspace_->GBAWidth = geometry.width;
    workspace_->GBAHeight = geometry.height;
    PlaceInPreviewArea(GBAPaintBox, geometry);
    GBAPaintBox->repaint();
}

void TMainForm::FormCreate() {
    // The dithering randomness is seeded from the clock, once per window.
    random_.Seed(ClockSeed());
    ConversionWorkspace& ws = *workspace_;
    ImageLoaded = false;
    // No conversion runs until the about box has been shown on the first activation.
    AboutPending = true;
    ws.Brightness = ws.Contrast = ws.Saturation = 0;
    LastBrightness = LastContrast = LastSaturation = 0;
    GBAPaintBox->repaint();
}

void TMainForm::DitherGroupClick() {
    GBAPaintBox->repaint();
}

void TMainForm::ExportButtonClick() {
    if (!dialogs_.ExecuteSave(this, ExportDialog)) {
        return;
    }
    // The dialog's index is forced into 1..3 and then made 0-based. An index of 0 gives .bin, and
    // 5 gives .c.
    const int typeIndex = std::clamp(ExportDialog.FilterIndex, 1, int(ExportTypes.size())) - 1;
    const ExportType& type = ExportTypes[typeIndex];
    // Whatever extension the user typed is replaced by the chosen type's own.
    const std::string target = ChangeFileExt(StdPath(ExportDialog.FileName), type.extension);
    bool written = true;
    const ConversionWorkspace& ws = *workspace_;
    const ExportData data{ModeOfItem(GBAModeGroup->ItemIndex()),
                          std::span(ws.BitmapData.data(), std::size_t(ws.BitmapDataSize)),
                          ws.PaletteData};
    if (type.binary) {
        switch (WriteBinaryExport(target, data)) {
        // A file that cannot be created gets its own message. A short write falls through to
        // "Couldn't write to file!".
        case BinaryWriteOutcome::CannotCreate:
            dialogs_.ShowMessage(QStringLiteral("Couldn't create file!"));
            return;
        case BinaryWriteOutcome::ShortWrite:
            written = false;
            break;
        case BinaryWriteOutcome::Complete:
            break;
        }
    } else {
        // The names written into the source come from the opened picture's path, not from the
        // export target.
        const std::string source = StdPath(OpenDialog.FileName);
        // If the text writer throws, the success message is skipped and `Handle` reports the
        // error.
        type.writeText(target, data, ImageNames{ExtractFileName(source), ImageBaseName(source)});
    }
    dialogs_.ShowMessage(written ? QStringLiteral("Successfully exported the image!")
                                 : QStringLiteral("Couldn't write to file!"));
}

void TMainForm::GBAPaintBoxPaint() {
    ConvertImage();
}

void TMainForm::BrightnessEditChange() {
    ConversionWorkspace& ws = *workspace_;
    // Text that is not a number counts as 0.
    ws.Brightness = StrToIntDef(BrightnessEdit->text(), 0);
    ws.Contrast = StrToIntDef(ContrastEdit->text(), 0);
    ws.Saturation = StrToIntDef(SaturationEdit->text(), 0);
    for (std::int32_t* value : {&ws.Brightness, &ws.Contrast, &ws.Saturation}) {
        *value = std::clamp(*value, AdjustmentMin, AdjustmentMax);
    }
    // Each write that changes a text runs this handler again, nested, before it returns.
    WriteEditText(BrightnessEdit, QString::number(ws.Brightness));
    WriteEditText(ContrastEdit, QString::number(ws.Contrast));
    WriteEditText(SaturationEdit, QString::number(ws.Saturation));
    BrightnessEdit->repaint();
    ContrastEdit->repaint();
    SaturationEdit->repaint();
    // Conversion runs only when a value really changed. A value typed beyond the range that clamps
    // to the same number as before converts nothing.
    if (ws.Brightness != LastBrightness || ws.Contrast != LastContrast ||
        ws.Saturation != LastSaturation) {
        GBAPaintBox->repaint();
        LastBrightness = ws.Brightness;
        LastContrast = ws.Contrast;
        LastSaturation = ws.Saturation;
    }
}

void TMainForm::FormActivate() {
    // The about box is shown once, on the first activation only.
    if (!AboutPending) {
        return;
    }
    dialogs_.ShowMessage(QStringLiteral("Lumaq Version 1.3 - Game Boy Advance bitmap converter, "
                                        "by the makers of the GBA bitmap kit"));
    AboutPending = false;
}

void TMainForm::ConvertImage() {
    ConversionWorkspace& ws = *workspace_;
    // Nothing is drawn before a picture is loaded or before the about box has been shown.
    if (!ImageLoaded || AboutPending) {
        return;
    }
    // The area of the previous mode's size is cleared with the window colour before the box is
    // moved to the current mode.
    GBAPaintBox->FillRect(QRect(0, 0, ws.GBAWidth, ws.GBAHeight),
                          palette().color(QPalette::Window));
    // The original picture needs no forced redraw here: Qt flushes every pending region of the
    // window together with this paint, so it is on screen no later than the preview.
    const GbaMode mode = ModeOfItem(GBAModeGroup->ItemIndex());
    PlaceInPreviewArea(GBAPaintBox, GeometryOf(mode));
    // Counts every run that reaches conversion, failed Mode 4 runs included.
    ++conversionRuns_;
    if (ConvertPixels(ws, mode, DitheringOfItem(DitherGroup->ItemIndex()), random_) ==
        ConvertResult::Mode4Overflow) {
        // Export stays off until a later run succeeds.
        ExportButton->setEnabled(false);
        // A modal box must not open while this paint is under way: the message and the switch to
        // Mode 3 come right after it returns, and this failed run draws no preview. Repaints until
        // the switch fail alike and are answered by the one report already on its way, which
        // would otherwise come late and speak of Mode 4 with Mode 3 selected.
        if (!overflowReportPending_) {
            overflowReportPending_ = true;
            // The queued call runs from the event loop once this paint has returned.
            QMetaObject::invokeMethod(this, &TMainForm::ReportMode4Overflow, Qt::QueuedConnection);
        }
        return;
    }
    GBAPaintBox->DrawImage(QPoint(0, 0), PreviewImage(ws));
    ExportButton->setEnabled(true);
    // The default export name is the source path without its extension; `ExportButtonClick`
    // appends the chosen type's extension.
    ExportDialog.FileName = QtPath(ChangeFileExt(StdPath(OpenDialog.FileName), ""));
}

void TMainForm::ReportMode4Overflow() {
    // The report runs inside `Handle`, so a throwing message box still reaches the line that
    // clears the flag.
    Handle([this] {
        dialogs_.ShowMessage(
            QStringLiteral("Couldn't convert to Mode 4 - More than 256 unique colors!"));
        GBAModeGroup->SetItemIndex(ItemOf(GbaMode::Mode3));
    });
    // The flag is cleared only after the box closes and Mode 3 is selected, so overflows in the
    // meantime add no second report.
    overflowReportPending_ = false;
}

} // namespace lumaq
