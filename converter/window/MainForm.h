// The converter's only window: its controls, its handlers and the conversion workspace it owns.
#pragma once

#include "engine/GbaFormats.h"
#include "engine/RandomSource.h"
#include "window/Dialogs.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumaq {

struct ConversionWorkspace;
class ImageBox;
class PaintBox;
class RadioGroup;
class UpDown;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    /// Builds the controls, then runs `FormCreate`. `dialogs` must outlive the window.
    explicit TMainForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    FileDialogState OpenDialog;
    QPushButton* OpenButton;
    QPushButton* ExportButton;
    RadioGroup* GBAModeGroup;
    RadioGroup* DitherGroup;
    FileDialogState ExportDialog;
    PaintBox* GBAPaintBox;
    ImageBox* OrigImage;
    QLineEdit* BrightnessEdit;
    UpDown* UpDown1;
    QLabel* Label1;
    QLineEdit* ContrastEdit;
    UpDown* UpDown2;
    QLabel* Label2;
    QLineEdit* SaturationEdit;
    UpDown* UpDown3;
    QLabel* Label3;

    bool ImageLoaded = false;
    bool AboutPending = false;
    /// The adjustments for which the edits last asked for a repaint.
    std::int32_t LastBrightness = 0;
    std::int32_t LastContrast = 0;
    std::int32_t LastSaturation = 0;

    void OpenButtonClick();
    void GBAModeGroupClick();
    void FormCreate();
    void DitherGroupClick();
    void ExportButtonClick();
    void GBAPaintBoxPaint();
    void BrightnessEditChange();
    void FormActivate();

    const ConversionWorkspace& Workspace() const { return *workspace_; }
    /// How many times a paint has run the conversion itself; lets tests count repaints that
    /// convert.
    int ConversionRuns() const { return conversionRuns_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ConvertImage();
    void ReportMode4Overflow();
    void PlaceInPreviewArea(QWidget* control, const ModeGeometry& geometry);
    template <typename Handler> void Handle(Handler handler);

    Dialogs& dialogs_;
    std::unique_ptr<ConversionWorkspace> workspace_;
    LinearCongruentialRandom random_;
    int conversionRuns_ = 0;
    bool overflowReportPending_ = false;
    bool centred_ = false;
};

} // namespace lumaq
