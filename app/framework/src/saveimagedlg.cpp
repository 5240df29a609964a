/*
 * Runs a save dialog that yields a file name and a bitmap size in pixels; width() and height()
 * give that size and hide the widget functions of the same names. The spin boxes feed setWidth()
 * and setHeight(), which work out the other side by the current aspect rule and emit both numbers
 * back to the boxes. Picking a rule goes through setAspectType() and refit(). The constructor
 * reads the custom size and the rule from the settings and the destructor writes them back.
 */
#include "saveimagedlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

namespace didodave {

namespace {
const char* const kGroup = "PlotModule/Bitmap Output";
}

// A window height of zero or less, as in a default QSize, gives a ratio of 1.0, so the division is
// not done with it.
SaveImageDlg::SaveImageDlg(const QSize& windowSize, QWidget* parent)
    : QFileDialog(parent, QString(), QString(), QString()),
      width_(windowSize.width()),
      height_(windowSize.height()),
      windowRatio_(windowSize.height() > 0 ? double(windowSize.width()) / double(windowSize.height()) : 1.0) {
    setObjectName(QStringLiteral("SaveImageDlg"));
    // The size fields go into the dialog's own layout, which only Qt's dialog has.
    setOption(QFileDialog::DontUseNativeDialog, true);
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kGroup));
    customWidth_ = settings.value(QStringLiteral("custom size x"), 1024).toInt();
    customHeight_ = settings.value(QStringLiteral("custom size y"), 768).toInt();
    const int stored = settings.value(QStringLiteral("aspect type"), 0).toInt();
    aspectType_ = stored;
    // Rule 0 needs no refit, because the size starts as the window's own. A stored value outside 0
    // to 2 is kept as it is: no radio button gets checked and the setters leave the other side
    // alone.
    if (stored == 1 || stored == 2) refit(stored);
    setModal(true);

    auto* box = new QGroupBox(QStringLiteral("Size"), this);
    box->setObjectName(QStringLiteral("sizeGroup"));
    auto* grid = new QGridLayout(box);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    auto* widthSpin = new QSpinBox(box);
    auto* heightSpin = new QSpinBox(box);
    widthSpin->setObjectName(QStringLiteral("widthSpin"));
    heightSpin->setObjectName(QStringLiteral("heightSpin"));
    for (QSpinBox* spin : {widthSpin, heightSpin}) {
        spin->setRange(16, 10240);
        spin->setSingleStep(128);
    }
    // Filled before the signals are connected below, so this does not call setWidth() or
    // setHeight().
    widthSpin->setValue(width_);
    heightSpin->setValue(height_);
    widthSpin->setToolTip(QStringLiteral("Width of image (number of pixels)"));
    widthSpin->setWhatsThis(QStringLiteral("Width of image (number of pixels)"));
    heightSpin->setToolTip(QStringLiteral("Height of image (number of pixels)"));
    heightSpin->setWhatsThis(QStringLiteral("Height of image (number of pixels)"));
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"), box);
    auto* heightLabel = new QLabel(QStringLiteral("&Height:"), box);
    widthLabel->setBuddy(widthSpin);
    heightLabel->setBuddy(heightSpin);
    auto* windowAspect = new QRadioButton(QStringLiteral("Window aspect"), box);
    auto* fourThirds = new QRadioButton(QStringLiteral("4/3 aspect"), box);
    auto* custom = new QRadioButton(QStringLiteral("Custom"), box);
    windowAspect->setToolTip(QStringLiteral("Fix bitmap resolution to maintain the same aspect ratio as the window."));
    fourThirds->setToolTip(QStringLiteral("Fix bitmap resolution to maintain a 4/3 aspect ratio."));
    custom->setToolTip(QStringLiteral("Use a cusom resolution at any aspect ratio."));
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(widthSpin, 0, 1);
    grid->addWidget(windowAspect, 0, 2);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(heightSpin, 1, 1);
    grid->addWidget(fourThirds, 1, 2);
    grid->addWidget(custom, 2, 2);
    auto* group = new QButtonGroup(box);
    group->addButton(windowAspect, 0);
    group->addButton(fourThirds, 1);
    group->addButton(custom, 2);
    if (QAbstractButton* checked = group->button(aspectType_)) checked->setChecked(true);
    // The loop between a field and its setter ends because QSpinBox emits valueChanged() only on a
    // real change and the setters return on an equal value.
    connect(widthSpin, &QSpinBox::valueChanged, this, &SaveImageDlg::setWidth);
    connect(this, &SaveImageDlg::widthChanged, widthSpin, &QSpinBox::setValue);
    connect(heightSpin, &QSpinBox::valueChanged, this, &SaveImageDlg::setHeight);
    connect(this, &SaveImageDlg::heightChanged, heightSpin, &QSpinBox::setValue);
    connect(group, &QButtonGroup::idClicked, this, &SaveImageDlg::setAspectType);
    if (auto* layout = qobject_cast<QGridLayout*>(this->layout())) layout->addWidget(box, 4, 1, 1, -1);

    setNameFilters({QStringLiteral("Portable Network Graphics (*.png)"), QStringLiteral("Windows Bitmap (*.bmp)")});
    setWindowTitle(QStringLiteral("Save Image As"));
    setAcceptMode(QFileDialog::AcceptSave);
}

// Runs however the dialog ended, so a custom size typed before a cancel is remembered too.
SaveImageDlg::~SaveImageDlg() {
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.setValue(QStringLiteral("custom size x"), customWidth_);
    settings.setValue(QStringLiteral("custom size y"), customHeight_);
    settings.setValue(QStringLiteral("aspect type"), aspectType_);
}

// With a window of 1600 by 900, a width of 800 gives a height of 450 under rule 0 and 600 under
// rule 1. Under rule 2 the height stays and the width is noted as the custom one.
void SaveImageDlg::setWidth(int w) {
    if (w == width_) return;
    width_ = w;
    switch (aspectType_) {
    case 0: height_ = qRound(w / windowRatio_); break;
    case 1: height_ = qRound(w * 0.75); break;
    case 2: customWidth_ = w; break;
    default: break;
    }
    emit widthChanged(width_);
    emit heightChanged(height_);
}

void SaveImageDlg::setHeight(int h) {
    if (h == height_) return;
    height_ = h;
    switch (aspectType_) {
    case 0: width_ = qRound(h * windowRatio_); break;
    case 1: width_ = qRound(h * 4.0 / 3.0); break;
    case 2: customHeight_ = h; break;
    default: break;
    }
    // The slots run inside the emit and may change the members. Under the 4/3 rule a height of
    // 10240 gives a width of 13653; a width field that stood lower stops at 10240 and calls
    // setWidth(), which makes the height 7680. The next line then sends 7680.
    emit widthChanged(width_);
    emit heightChanged(height_);
}

// Emits nothing, so that the constructor can call it before the fields exist; setAspectType()
// announces the result. Under the 4/3 rule 1600 by 900 is too wide and its height grows to 1200,
// while 800 by 900 is too narrow and its width grows to 1200.
void SaveImageDlg::refit(int type) {
    // Keeps the division below from dividing by zero.
    if (height_ <= 0) height_ = 1;
    const double ratio = double(width_) / double(height_);
    switch (type) {
    case 0:
        if (ratio > windowRatio_) height_ = qRound(width_ / windowRatio_);
        else width_ = qRound(height_ * windowRatio_);
        break;
    case 1:
        if (ratio > 4.0 / 3.0) height_ = qRound(width_ * 0.75);
        else width_ = qRound(height_ * 4.0 / 3.0);
        break;
    case 2:
        width_ = customWidth_;
        height_ = customHeight_;
        break;
    default: break;
    }
}

void SaveImageDlg::setAspectType(int type) {
    if (type == aspectType_) return;
    aspectType_ = type;
    refit(type);
    emit widthChanged(width_);
    emit heightChanged(height_);
}

// The extension is cut from the filter text: "Windows Bitmap (*.bmp)" leaves ".bmp)" after the
// star, and chop() drops the bracket.
QString SaveImageDlg::selectedImageFile() const {
    QString extension = selectedNameFilter();
    extension = extension.mid(extension.lastIndexOf(QLatin1Char('*')) + 1);
    extension.chop(1);
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return QString();
    QString file = files.first();
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name: "/a/b.c/plot" keeps its whole path,
    // while "/a/plot.tif" loses ".tif" before the new extension is added.
    if (dot > slash) file.truncate(dot);
    return file + extension;
}

} // namespace didodave
