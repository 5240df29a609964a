#pragma once
// The "&Movie" page of the options dialog in this program: the simulation-time interval
// between movie frames, the frame size (typed or from a list of presets), the frame file
// prefix, and for every plot page whether it records, its name and its next frame number.

#include "framework/src/iconresources.h"
#include "framework/src/optionsdialog.h"

#include <QVector>

class QComboBox;
class QSpinBox;

namespace didodave {
class MovieData;
}

class ZvMovieOptionsTab : public didodave::OptionsTab {
    Q_OBJECT
public:
    ZvMovieOptionsTab();

    // Simulation seconds between two frames of a recording; program-wide, takes effect at once.
    static double intervalSampling;

    // Writes the global movie settings changed on this page; one left as the page found it is
    // not written, so an edit of the same setting on the "&Display" page, applied before this
    // page, stands.  Then every plot page gets the recording switch, next frame number and
    // name of its row.
    void apply() override;
    QString title() const override { return QStringLiteral("&Movie"); }
    QString description() const override { return QStringLiteral("Movie file generation options"); }
    // The framework's movie page picture, which this page replaces.
    QString activeIcon() const override { return QString::fromLatin1(didodave::icons::kMovie); }
    QString normalIcon() const override { return QString::fromLatin1(didodave::icons::kMovie); }

    // Makes current the preset of that size, or "Custom".
    void updateResolutionCombo(int width, int height);

    int sizeX = 0;
    int sizeY = 0;
    QString prefix;
    QSpinBox* sizeXSpinBox = nullptr;
    QSpinBox* sizeYSpinBox = nullptr;
    QComboBox* resolutionCombo = nullptr;

private slots:
    void setIntervalSampling(double seconds) { intervalSampling = seconds; }
    void setSizeX(int width);
    void setSizeY(int height);
    void setPrefix(const QString& text) { prefix = text; }
    void resolutionComboChanged(const QString& text);

private:
    int extensionIndex = -1;
    // The values the page was built with.
    int shownSizeX = 0, shownSizeY = 0;
    QString shownPrefix;
    // One record per plot page shown: recording, name and next frame number, applied with OK
    // or Apply (the name renames the page to it).  Children of the tab.
    QVector<didodave::MovieData*> movieData;
};
