#pragma once
// The file dialog in which the user names a bitmap file for a plot page and chooses its size
// in pixels: a save-mode file dialog with a "Size" group of width and height fields and three
// aspect rules ("Window aspect", "4/3 aspect", "Custom") that keep the two numbers in step.
// The custom size and the rule are kept in the settings ("PlotModule/Bitmap Output").

#include <QFileDialog>
#include <QSize>

class QSpinBox;

namespace didodave {

class SaveImageDlg : public QFileDialog {
    Q_OBJECT
public:
    SaveImageDlg(const QSize& windowSize, QWidget* parent = nullptr);
    // Writes the custom size and the aspect rule back to the settings.
    ~SaveImageDlg() override;

    int width() const { return width_; }
    int height() const { return height_; }
    int aspectType() const { return aspectType_; }
    // The chosen file with the extension of the selected filter (".png" or ".bmp"), or empty.
    QString selectedImageFile() const;

public slots:
    void setWidth(int w);
    void setHeight(int h);
    void setAspectType(int type);

signals:
    void widthChanged(int width);
    void heightChanged(int height);
    void aspectTypeChanged(int aspect);

private:
    // Grows the smaller side so the size keeps the ratio of the given rule.
    void refit(int type);

    int width_;
    int height_;
    int customWidth_ = 1024;
    int customHeight_ = 768;
    double windowRatio_;
    int aspectType_ = 0;
};

} // namespace didodave
