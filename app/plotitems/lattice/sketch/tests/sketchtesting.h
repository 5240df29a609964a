#pragma once
// What the sketch tests share: a page test whose sketch items read a model description made in
// the test (through the kernel, as the item does in the program), the polygons of one legend
// entry, boxes around polygons, plot-file bytes, a dialog service that records its boxes and a
// description with many joints and clusters.

#include "plotitemtesting.h"

#include "lattice/sketch/plotitemsketchmodel.h"

#include "gravik005_64/dialogservice.h"
#include "ostrel005_64/vect.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace voduzavavedur {
class ModelData;
}

namespace sketchtest {

using plotitems::SketchShapes;

// While it lives the kernel holds the given description (null: none).
class UseDescription {
public:
    explicit UseDescription(const voduzavavedur::ModelData* model);
    ~UseDescription();
    UseDescription(const UseDescription&) = delete;
    UseDescription& operator=(const UseDescription&) = delete;

private:
    voduzavavedur::ModelData* saved_;
};

class SketchTest : public plotitemtest::PlotItemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sketch added to the page as the menu adds it.
    plotitems::PlotItemSketchModel* addSketch();
    // The kernel holds model until the test ends; a new sketch regenerated on it.
    plotitems::PlotItemSketchModel* sketchOf(const voduzavavedur::ModelData& model);

private:
    voduzavavedur::ModelData* saved_ = nullptr;
};

// Indices of the polygons drawn under the entry of that name (none when it has no entry).
std::vector<int> polygonsOf(const plotitems::PlotItemSketchModel& item, const QString& name);
inline std::vector<int> polygonsOf(const plotitems::PlotItemSketchModel& item, const char* name) {
    return polygonsOf(item, QString::fromLatin1(name));
}
// Indices of the polygons of that entry index.
std::vector<int> polygonsWithEntry(const plotitems::PlotItemSketchModel& item, int entry);

struct Box {
    kavoro::DVect lo{1e300, 1e300, 1e300};
    kavoro::DVect hi{-1e300, -1e300, -1e300};
};
// The box around the corners of the given polygons.
Box boxOf(const plotitems::PlotItemSketchModel& item, const std::vector<int>& polygons);

QByteArray saved(const plotitems::PlotItemSketchModel& item);
// Restores the item from plot-file bytes (throws what the item throws).
void restoreInto(plotitems::PlotItemSketchModel& item, const QByteArray& bytes);

// Reads a dataset into model; fails the test when it cannot be read.
void loadDataset(const QString& file, voduzavavedur::ModelData& model);
// Adds joints statistical single joints and clusters spherical clusters on one borehole.
void fillLarge(voduzavavedur::ModelData& model, int joints, int clusters);

// Records every message box (title, text) and answers OK; installed while it lives.
class RecordingDialogs : public didodave::DialogService {
public:
    RecordingDialogs();
    ~RecordingDialogs() override;
    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QList<QPair<QString, QString>> messages;

private:
    didodave::DialogService* previous_;
};

} // namespace sketchtest
