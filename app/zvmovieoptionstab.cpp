/*
 * Builds the movie page's widgets in code, keeps the edited values in members and writes them out
 * in apply. The constructor reads the global plot settings twice over, into working copies and
 * into the shown values that apply compares against. Frame size lives in two spin boxes and a
 * preset list that update each other: an edited number selects the matching preset, and a chosen
 * preset fills in both numbers. The sampling interval bypasses apply, since its spin box writes
 * straight to the static member.
 */
#include "zvmovieoptionstab.h"

#include "framework/src/optiontabs.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "framework/src/plotpageproperties.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

using didodave::GlobalPlotPageProperties;
using didodave::PlotModule;

// Starts at one millisecond of simulated time; a page built later opens with whatever value was
// last set here.
double ZvMovieOptionsTab::intervalSampling = 0.001;

namespace {

struct Preset {
    const char* text;
    int width;
    int height;
};
// Text and size both act as keys: the size finds the text in updateResolutionCombo, the text finds
// the size in resolutionComboChanged. Each must therefore stay unique within the table; of two
// entries with one size, the later would win.
const Preset kPresets[] = {
    {"Widescreen (16:9) UHD/4K (3840 X 2160)", 3840, 2160}, {"Widescreen (16:9) HD (1920 X 1080)", 1920, 1080},
    {"Widescreen (16:9) SD (854 X 480)", 854, 480},         {"Widescreen (16:9) LD (640 X 360)", 640, 360},
    {"Standard (4:3) HD (1024 X 768)", 1024, 768},          {"Standard (4:3) SD (800 X 600)", 800, 600},
    {"Standard (4:3) LD (400 X 300)", 400, 300},
};
const char* const kCustom = "Custom";

} // namespace

ZvMovieOptionsTab::ZvMovieOptionsTab() {
    setObjectName(QStringLiteral("ZvMovieOptionsTab"));
    GlobalPlotPageProperties* global = GlobalPlotPageProperties::global_;
    // Without global settings the page stays empty: the widget pointers remain null and movieData
    // has no records. apply makes the same test before it touches the settings.
    if (global == nullptr) return;
    extensionIndex = global->movieFileExtensionIndex();
    sizeX = global->movieImageSize().width();
    sizeY = global->movieImageSize().height();
    prefix = global->movieFilePrefix();
    // Reference values for apply, which writes size and prefix only where the working copy differs
    // from these.
    shownSizeX = sizeX;
    shownSizeY = sizeY;
    shownPrefix = prefix;

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(1);

    auto* first = new QGridLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(1);
    auto* about = new QLabel(QStringLiteral("The Movie option will generate bitmap movie frames during cycling, at the "
                                            "specified simulation interval, from each of the selected Plot Views."),
                             this);
    about->setWordWrap(true);
    first->addWidget(about, 0, 0, 1, 2);
    auto* intervalLabel = new QLabel(QStringLiteral("&Sampling Interval (Seconds): "), this);
    auto* interval = new QDoubleSpinBox(this);
    interval->setObjectName(QStringLiteral("samplingIntervalDsb"));
    interval->setDecimals(8);
    interval->setRange(9e-12, 10000.0);
    // Set before the connect below, so that building the page does not write to the static member.
    interval->setValue(intervalSampling);
    connect(interval, &QDoubleSpinBox::valueChanged, this, &ZvMovieOptionsTab::setIntervalSampling);
    intervalLabel->setBuddy(interval);
    first->addWidget(intervalLabel, 1, 0);
    first->addWidget(interval, 1, 1);
    main->addLayout(first);

    auto* second = new QGridLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(1);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* sizeLabel = new QLabel(QStringLiteral("&Image Size:"), this);
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(sizeLabel);
    labels->addWidget(new QLabel(QStringLiteral(" "), this));
    second->addLayout(labels, 2, 0);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(2);
    auto* sizes = new QHBoxLayout;
    // The value goes in before the caller connects the box, so no slot runs while the page is
    // being built. The range has to come first, as a spin box clamps its value to the range in
    // force, by default 0 to 99.
    const auto sizeBox = [this](int value, const char* name) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setRange(1, INT_MAX);
        box->setValue(value);
        return box;
    };
    sizeXSpinBox = sizeBox(sizeX, "sizeXSpinBox");
    // From here on a change of the box leads through setSizeX to updateResolutionCombo, which uses
    // resolutionCombo unchecked. Nothing may change either box until the combo exists further
    // down.
    connect(sizeXSpinBox, &QSpinBox::valueChanged, this, &ZvMovieOptionsTab::setSizeX);
    sizeYSpinBox = sizeBox(sizeY, "sizeYSpinBox");
    connect(sizeYSpinBox, &QSpinBox::valueChanged, this, &ZvMovieOptionsTab::setSizeY);
    sizeLabel->setBuddy(sizeXSpinBox);
    auto* times = new QLabel(QStringLiteral(" X "), this);
    times->setAlignment(Qt::AlignCenter);
    sizes->addWidget(sizeXSpinBox);
    sizes->addWidget(times);
    sizes->addWidget(sizeYSpinBox);
    sizes->addStretch();
    fields->addLayout(sizes);
    auto* presets = new QHBoxLayout;
    resolutionCombo = new QComboBox(this);
    resolutionCombo->setObjectName(QStringLiteral("resolutionCombo"));
    for (const Preset& p : kPresets) resolutionCombo->addItem(QString::fromLatin1(p.text));
    resolutionCombo->addItem(QString::fromLatin1(kCustom));
    // Connected only after the items are in. The first item added to an empty combo box becomes
    // current, and with the slot attached that would load 3840 x 2160 over the stored size.
    connect(resolutionCombo, &QComboBox::currentTextChanged, this, &ZvMovieOptionsTab::resolutionComboChanged);
    presets->addWidget(resolutionCombo);
    presets->addStretch();
    fields->addLayout(presets);
    second->addLayout(fields, 2, 1);
    auto* prefixLabel = new QLabel(QStringLiteral("Prefix: "), this);
    auto* prefixEdit = new QLineEdit(prefix, this);
    prefixEdit->setObjectName(QStringLiteral("prefixEdt"));
    connect(prefixEdit, &QLineEdit::textChanged, this, &ZvMovieOptionsTab::setPrefix);
    prefixLabel->setBuddy(prefixEdit);
    second->addWidget(prefixLabel, 3, 0);
    second->addWidget(prefixEdit, 3, 1);
    main->addLayout(second);

    main->addWidget(new QLabel(QStringLiteral("Plot Views:"), this));
    auto* views = new QGridLayout;
    views->setContentsMargins(5, 3, 3, 0);
    views->setHorizontalSpacing(3);
    views->setVerticalSpacing(2);
    views->addWidget(new QLabel(QStringLiteral("On"), this), 1, 0);
    views->addWidget(new QLabel(QStringLiteral(" Name"), this), 1, 1);
    views->addWidget(new QLabel(QStringLiteral(" Index"), this), 1, 2);
    // Row 1 holds the headings, so page 0 goes to row 2. A null page is skipped and its row number
    // simply stays unused.
    for (int i = 0; i < PlotModule::plotPageCount(); ++i) {
        didodave::PlotPage* page = PlotModule::plotPageAt(i);
        if (page == nullptr) continue;
        movieData.append(new didodave::MovieData(page, this));
        movieData.last()->addRow(this, views, i + 2);
    }
    main->addLayout(views);
    main->addStretch(1);
    // Comes last because it may fire resolutionComboChanged, which needs both spin boxes. For 1920
    // x 1080 the combo moves from entry 0 to entry 1 and the slot sets the boxes to the numbers
    // they already hold.
    updateResolutionCombo(sizeX, sizeY);
}

// Width and height must both match, otherwise the text stays "Custom". Going from 1920 x 1080 to
// 640 x 360 by hand passes through 640 x 1080, which is "Custom", before the second edit selects
// the 640 x 360 entry.
void ZvMovieOptionsTab::updateResolutionCombo(int width, int height) {
    QString text = QString::fromLatin1(kCustom);
    for (const Preset& p : kPresets)
        if (p.width == width && p.height == height) text = QString::fromLatin1(p.text);
    const int index = resolutionCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Choosing the entry that is already current emits nothing; a real change runs
    // resolutionComboChanged before this call returns.
    if (index >= 0) resolutionCombo->setCurrentIndex(index);
}

void ZvMovieOptionsTab::setSizeX(int width) {
    sizeX = width;
    updateResolutionCombo(sizeX, sizeY);
}

void ZvMovieOptionsTab::setSizeY(int height) {
    sizeY = height;
    updateResolutionCombo(sizeX, sizeY);
}

void ZvMovieOptionsTab::resolutionComboChanged(const QString& text) {
    // Without the blockers, setting the width alone would run setSizeX, find no preset for the
    // half-changed size and switch the combo to "Custom" in the middle of this slot.
    const QSignalBlocker blockX(sizeXSpinBox);
    const QSignalBlocker blockY(sizeYSpinBox);
    for (const Preset& p : kPresets)
        if (text == QLatin1String(p.text)) {
            sizeXSpinBox->setValue(p.width);
            sizeYSpinBox->setValue(p.height);
        }
    // The blocked boxes did not call setSizeX and setSizeY, so the copies are read back here. For
    // "Custom" no preset matches and the boxes keep their numbers.
    sizeX = sizeXSpinBox->value();
    sizeY = sizeYSpinBox->value();
}

void ZvMovieOptionsTab::apply() {
    GlobalPlotPageProperties* global = GlobalPlotPageProperties::global_;
    if (global == nullptr) return;
    // A stored format that cannot be written becomes the first one that can; one stored in
    // capitals is written back as the format's own lower-case name.
    const QStringList formats = GlobalPlotPageProperties::movieFormats();
    // extensionIndex dates from when the page was built. The comparison in the second branch uses
    // the extension as it is now, so a different format set in the meantime is left alone.
    if (!formats.isEmpty() && (extensionIndex < 0 || extensionIndex >= formats.size()))
        global->setMovieFileExtension(formats.first());
    else if (!formats.isEmpty() && global->movieFileExtension().toLower() == formats.at(extensionIndex))
        global->setMovieFileExtension(formats.at(extensionIndex));
    // A change in one dimension writes both. A size edited and then put back counts as unchanged.
    if (sizeX != shownSizeX || sizeY != shownSizeY) global->setMovieImageSize(QSize(sizeX, sizeY));
    if (prefix != shownPrefix) global->setMovieFilePrefix(prefix);
    for (didodave::MovieData* record : movieData) record->apply();
}
