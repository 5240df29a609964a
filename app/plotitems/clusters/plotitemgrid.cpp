/*
 * Turns zones read from the running model, and blocks read from a text file, into outlined faces
 * that can be hovered and cut by a plane. A build refills two lists through addBlock: one pick
 * record per face, which processMouseOver indexes by object number, and one set of corners per
 * block, which addSections cuts later. The file takes a slower path: a build that finds it unread
 * draws no external blocks and schedules a read from the event loop, and a successful read asks
 * for another build. The loaded_ and readPending_ flags tie these steps together, and a changed
 * file name clears loaded_ to start them again.
 */
#include "plotitemgrid.h"

#include "common/settingsignals.h"

#include "common/itemconstants.h"
#include "framework/src/iconset.h"

#include "common/boxsections.h"
#include "common/modelread.h"

#include "gravik005_64/dialogservice.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "ostrel005_64/exception.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"

#include "clusteritems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace plotitems::clusters {

using kavoro::DVect;

namespace {
// The blocks' outlines, in pixels.
constexpr double kOutlineWidth = 2.0;
} // namespace

} // namespace plotitems::clusters

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::kernel;
using plotitems::kFeetPerMetre;
using plotitems::kHuge;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::countGridLines;
using plotitems::clusters::DVect;
using plotitems::clusters::GridBlock;
using plotitems::clusters::gridConversionFactor;
using plotitems::clusters::GridReadResult;
using plotitems::clusters::kGridFaces;
using plotitems::clusters::kOutlineWidth;
using plotitems::clusters::openGridFile;
using plotitems::clusters::runningParts;

// The conversion is held as the position of its text in the list: 0 for none, 1 for oil field to
// SI, 2 for SI to oil field. That number goes to gridConversionFactor and into the saved layout,
// so the texts must keep their order.
PlotItemGrid::PlotItemGrid(QObject* parent)
    : PlotItem(parent),
      filename_(addText(QStringLiteral("File"), QString())),
      position_(addVector(QStringLiteral("Position"), DVect(0.0, 0.0, 0.0))),
      conversionMode_(addChoice(QStringLiteral("Conversion"),
                                QStringLiteral("No Conversion,Oil Field to SI,SI to Oil Field").split(QLatin1Char(',')), 0)),
      grids_(QStringLiteral("Grids"), this) {
    position_->setRange(-kHuge, kHuge);
    // These label texts are keys: build looks the labels up by the same words with
    // findOrCreateLabel. A text changed here alone would make build create a second label and
    // ignore the switch and colour set up here.
    grids_.addLabel(QStringLiteral("Internal Grid"), QColor(40, 40, 160), true);
    grids_.addLabel(QStringLiteral("External Grid"), QColor(160, 40, 40), false);
    grids_.addLabel(QStringLiteral("Relaxation Grid"), QColor(40, 140, 40), false);
    // The colour list is not one of the item's attributes, so its changes are passed on by hand:
    // one connection redraws the blocks, the other tells listeners that the item changed.
    connect(&grids_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    connect(&grids_, &didodave::AttList::changed, this, &Entity::changed);
    // The blocks are outlines over what lies inside them: the item starts translucent.
    setTransparencyActive(true);
    setTransparency(75);
    followKernel(this, true);
    announceSetting(this, filename_, &PlotItemGrid::filenameChanged);
    announceSetting(this, position_, &PlotItemGrid::positionChanged);
    announceSetting(this, conversionMode_, &PlotItemGrid::conversionModeChanged);
}

void PlotItemGrid::setPosition(const DVect& value) { position_->setValue(QVariant::fromValue(value)); }

void PlotItemGrid::setConversionMode(int value) { conversionMode_->setValue(value); }

QString PlotItemGrid::filename() const { return filename_->toText(); }
void PlotItemGrid::setFilename(const QString& name) { filename_->setValue(name); }
DVect PlotItemGrid::position() const { return position_->toDVect(); }
int PlotItemGrid::conversionMode() const { return conversionMode_->toInt(); }

void PlotItemGrid::attributeChanged(didodave::Attribute* attribute) {
    // A new name is read at the next build; position and mode redraw the blocks already read.
    // The name, however it came (the slot, the row, a restore), is where the next file dialog
    // of an item without a file of its own starts.
    if (attribute == filename_) {
        // The flag is cleared before the base class hears of the change, so a build that follows
        // sees the file as unread and schedules a read instead of drawing the old file's blocks.
        loaded_ = false;
        // Forgetting the last message lets the same failure be shown again once the user has
        // entered a name anew.
        lastMessage_.clear();
        Entity::setImportFilePath(filename());
    }
    PlotItem::attributeChanged(attribute);
}

void PlotItemGrid::build(didodave::DisplayItem& display) {
    display.setLineWidth(kOutlineWidth);
    // Both lists are emptied before anything can be skipped below, so a hover or a section after a
    // build that draws nothing finds no blocks of an earlier one.
    picks_.clear();
    drawnBlocks_.clear();
    const voduzavavedur::ModelData* data = modelData();
    const int internal = grids_.findOrCreateLabel(QStringLiteral("Internal Grid"));
    const int external = grids_.findOrCreateLabel(QStringLiteral("External Grid"));
    const int relaxation = grids_.findOrCreateLabel(QStringLiteral("Relaxation Grid"));
    const bool internalOn = grids_.getBool(internal), relaxationOn = grids_.getBool(relaxation);
    sectionColor_ = grids_.getColor(internal);
    // The model is read just for the two grids that come from it; with both switched off no read
    // is begun.
    if (internalOn || relaxationOn) {
        ModelRead read;
        if (data != nullptr && read.begin()) {
            if (internalOn)
                if (const voduzavavedur::IGrid* grid = runningParts().exportGrid)
                    generateZones(display, *grid, read.fieldUnits, grids_.getColor(internal), Internal);
            // Permission is asked again because it may have ended while the internal zones were
            // being drawn.
            if (relaxationOn && read.allowed())
                if (const voduzavavedur::IGrid* grid = kernel()->getRelaxationGrid())
                    generateZones(display, *grid, read.fieldUnits, grids_.getColor(relaxation), Relaxation);
        }
    }
    // The external blocks come from the item's own copy, so they need no model read, though they
    // are still left out when there is no model data.
    if (grids_.getBool(external) && data != nullptr) generateExternal(display, grids_.getColor(external));
}

// Draws one block and records it for hovering and cutting. The corners must be numbered the way
// kGridFaces expects, since its entries are used as indices into them.
void PlotItemGrid::addBlock(didodave::DisplayItem& display, const DVect corners[8], const QColor& color,
                            const GridPick& pick) {
    DrawnBlock& drawn = drawnBlocks_.emplace_back();
    std::copy(corners, corners + 8, drawn.corners);
    // Faces are outlined, each an object of its own.
    for (const auto& face : kGridFaces) {
        // The remainder closes the outline: for e = 3 the line runs from the face's fourth corner
        // back to its first. An edge shared by two faces is drawn once for each.
        for (int e = 0; e < 4; ++e) display.addLine(corners[face[e]], corners[face[(e + 1) % 4]], color);
        // The pick point is the mean of the face's four corners. Point and record must be added in
        // step, because the object number of a hover is used directly as the index into picks_.
        display.addPickPoint((corners[face[0]] + corners[face[1]] + corners[face[2]] + corners[face[3]]) * 0.25);
        picks_.push_back(pick);
    }
}

void PlotItemGrid::generateZones(didodave::DisplayItem& display, const voduzavavedur::IGrid& grid, bool fieldUnits,
                                 const QColor& color, GridKind kind) {
    ModelRead read;
    // build has already begun a read, so begin() is not called again here; this one gets its
    // global pointer directly and is asked for permission before each zone.
    read.global = kernel()->getGlobal();
    const double scale = fieldUnits ? kFeetPerMetre : 1.0;
    const int count = grid.getZoneCount();
    for (int z = 0; z < count; ++z) {
        if (!read.allowed()) break;
        const voduzavavedur::IZone* zone = grid.getZone(z);
        // A missing zone adds neither pick points nor records, so the numbering of the faces that
        // follow has no gap.
        if (zone == nullptr) continue;
        const kavoro::Cube<double> box = zone->getExtent();
        DVect corners[8];
        // The bits of n choose the corner: bit 1 picks x, bit 0 picks y and bit 2 picks z. For n =
        // 5 (binary 101) that is low x, high y, high z; for n = 6 (110) it is high x, low y, high
        // z.
        for (int n = 0; n < 8; ++n)
            corners[n] = DVect((n & 2) ? box.x2() : box.x1(), (n & 1) ? box.y2() : box.y1(), (n & 4) ? box.z2() : box.z1()) *
                         scale;
        // The identifier is looked up from the box's centre, before scaling, and not taken from
        // the loop's index. A zone has no i, j, k here, so they stay zero.
        addBlock(display, corners, color, {grid.findZone(box.centre()), quint8(kind), 0, 0, 0});
    }
}

// Draws the blocks already read, or asks for the read and draws nothing this time.
void PlotItemGrid::generateExternal(didodave::DisplayItem& display, const QColor& color) {
    if (!loaded_) {
        scheduleRead();
        return;
    }
    const DVect shift = position();
    const double factor = gridConversionFactor(conversionMode());
    qint64 number = 2;  // the first block of the file is number 2
    for (const GridBlock& block : blocks_) {
        DVect corners[8];
        // The shift comes before the factor, so the position is in the file's own units: a corner
        // at x = 110 with a position of 100 lands at 10 times the factor, not at 110 times the
        // factor less 100.
        for (int n = 0; n < 8; ++n)
            corners[n] = (DVect(block.corners[n][0], block.corners[n][1], block.corners[n][2]) - shift) * factor;
        addBlock(display, corners, color, {number++, quint8(External), block.i, block.j, block.k});
    }
}

void PlotItemGrid::scheduleRead() {
    // The read shows a progress dialog and may show a message: it runs from the event loop,
    // never inside the page's drawing.
    if (readPending_ || filename().isEmpty()) return;
    readPending_ = true;
    QPointer<PlotItemGrid> self(this);
    // Passing the item as context drops the call if the item is deleted before the timer fires.
    QTimer::singleShot(0, this, [self] {
        if (self == nullptr) return;
        // Still pending while it reads: the events the read lets through must not start another.
        const bool read = !self->loaded_ && self->readGridFile();
        // The item may have been deleted by an event handled during the read, so the pointer is
        // tested again before any member is touched.
        if (self == nullptr) return;
        self->readPending_ = false;
        // A redraw is requested after a success alone. After a failure loaded_ is still false, so
        // a redraw would schedule the same read again and the two would go round without end.
        if (read) self->requestRegeneration();
    });
}

// Goes through the file twice: a first pass counts the lines to give the progress bar its length,
// a second reads the blocks.
bool PlotItemGrid::readGridFile() {
    const QString name = filename();
    if (name.isEmpty()) return false;
    // Minimum and maximum both zero make Qt show a busy bar, which suits the time before the line
    // count is known.
    QProgressDialog dialog(QStringLiteral("Reading %1 ...").arg(name), QStringLiteral("Abort"), 0, 0);
    dialog.setModal(true);
    const auto fail = [this](const QString& message) {
        // A file that keeps failing is reported once, not at every build.
        if (message != lastMessage_) didodave::warning(nullptr, QStringLiteral("Error"), message);
        lastMessage_ = message;
        return false;
    };
    QFile file(name);
    const QString problem = openGridFile(file, name);
    if (!problem.isEmpty()) return fail(problem);
    dialog.setLabelText(QStringLiteral("Please wait, checking number of lines on grid file %1...").arg(name));
    // Handling events during the count keeps the dialog painted and its button alive.
    const qint64 lines = countGridLines(file, [](qint64) { QCoreApplication::processEvents(); });
    // The dialog counts in int, so a larger line count is cut to the largest int; the progress
    // value below is held to the same maximum.
    dialog.setMaximum(int(std::min<qint64>(lines, std::numeric_limits<int>::max())));
    dialog.setLabelText(QStringLiteral("reading grid file %1...").arg(name));
    // Counting has moved the file position, so the second pass must start again from the
    // beginning.
    if (!file.seek(0)) return fail(QStringLiteral("Unable to read from file %1.").arg(name));
    // Returning false from the callback tells the reader that the user pressed Abort.
    const GridReadResult result = readGridBlocks(file, name, blocks_, [&dialog](qint64 read) {
        dialog.setValue(int(std::min<qint64>(read, dialog.maximum())));
        return !dialog.wasCanceled();
    });
    // Cancelling is tested before failure so that it ends without a warning.
    if (result.canceled) return false;
    if (!result.ok) return fail(result.message);
    lastMessage_.clear();
    loaded_ = true;
    return true;
}

void PlotItemGrid::fileButtonPressed() {
    QString start = filename();
    if (start.isEmpty()) start = Entity::importFilePath();
    if (start.isEmpty()) start = QDir::currentPath();
    const QString chosen = didodave::DialogService::instance().openFileName(nullptr, QStringLiteral("Select External Grid file"),
                                                                            start, QStringLiteral("Grid Files (*.*)"));
    if (chosen.isEmpty()) return;
    // The name is kept relative to the current folder: with /work/run as that folder,
    // /work/grids/a.txt becomes ../grids/a.txt.
    setFilename(QDir(QDir::currentPath()).relativeFilePath(chosen));
}

// Works on the corners kept by the last build, already shifted and scaled, so sections line up
// with the drawn blocks.
void PlotItemGrid::addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const {
    for (const DrawnBlock& block : drawnBlocks_)
        plotitems::addBoxSectionOutlines(plane, block.corners, kGridFaces, sectionColor_, sections);
}

QStringList PlotItemGrid::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The base class's lines are still returned when the number has no face record.
    if (objectNumber < 0 || objectNumber >= int(picks_.size())) return lines;
    const GridPick& p = picks_[objectNumber];
    switch (p.kind) {
    case External:
        lines << kavoro::build(QStringLiteral("ID (%1) - IJK = (%2,%3,%4)"), quint64(p.identifier), p.i, p.j, p.k);
        break;
    case Internal: lines << kavoro::build(QStringLiteral("Internal - ID (%1)"), p.identifier); break;
    case Relaxation: lines << kavoro::build(QStringLiteral("Relaxation - ID (%1)"), p.identifier); break;
    default: break;
    }
    return lines;
}

void PlotItemGrid::addControls(QWidget* content) {
    // The "File" row holds the button that asks for the file, then the file's name.
    auto* file = new didodave::AttributeWidget(filename_->label(), content);
    file->setObjectName(filename_->name());
    file->addButtonTool(didodave::icons::plain(didodave::icons::kPlus));
    connect(file, &didodave::AttributeWidget::buttonPressed, this, &PlotItemGrid::fileButtonPressed);
    QLineEdit* name = file->addTextTool(filename());
    connect(name, &QLineEdit::editingFinished, this, [this, name] { setFilename(name->text()); });
    // This carries changes made elsewhere, such as by the file button, into the text field. It
    // cannot loop with the connection above, because setText does not emit editingFinished. With
    // the field as context the connection ends when the field is destroyed.
    connect(filename_, &didodave::Attribute::valueChanged, name, [name](const QVariant& v) { name->setText(v.toString()); });
    // The file attribute is passed over because its row was built by hand above; otherwise it
    // would appear twice.
    for (didodave::Attribute* a : attributes())
        if (a != filename_) didodave::AttributeWidget::forAttribute(a, content);
    auto* row = new didodave::AttributeWidget(grids_.name(), content);
    row->addContentWidget(grids_.createEditor(row));
    row->setOpen(true);
}

void PlotItemGrid::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    if (const voduzavavedur::ModelData* data = modelData())
        legend.add(painter, data->useFieldUnits ? QStringLiteral("(ft)") : QStringLiteral("(m)"), 2, true);
    grids_.renderLegend(painter, legend);
}

void PlotItemGrid::describeLayout(didodave::SaveLayout& layout) {
    // The position is its three coordinates; the grids' colour list has no place in the block
    // and stays in the framework's.
    layout.block(QStringLiteral("PlotItemGrid"), 2)
        .value(filename_)
        .value(position_)
        .value(conversionMode_, 2)
        .keep(&grids_);
}

// The block and the colour list come from one stream, so the block has to be opened before the
// list is restored.
void PlotItemGrid::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemGrid"), 2);
    grids_.restore(stream);
}
