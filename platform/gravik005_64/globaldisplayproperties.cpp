/*
 * Keeps two display switches in step across object copies, data streams, QSettings and check
 * boxes. Copying, restoring and loading go through the setters instead of writing the fields, so
 * listeners hear of a switch that really changes and nothing of one that stays as it was.
 */
#include "globaldisplayproperties.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include <QCheckBox>
#include <QSettings>
#include <QSignalBlocker>

namespace didodave {

GlobalDisplayProperties* GlobalDisplayProperties::global_ = nullptr;

GlobalDisplayProperties::GlobalDisplayProperties(QObject* parent, bool isCopy) : QObject(parent) {
    // A later instance without the copy flag takes over global_ from an earlier one.
    if (!isCopy) global_ = this;
}

GlobalDisplayProperties::~GlobalDisplayProperties() {
    // An editing copy, or an instance already replaced in global_, leaves the pointer alone when
    // it goes.
    if (global_ == this) global_ = nullptr;
}

void GlobalDisplayProperties::setPickingRender(bool on) {
    // An equal value emits nothing. Copying picking on, sketch on into an object with picking on,
    // sketch off thus emits sketchModeChanged and one changed().
    if (on == pickingRender_) return;
    pickingRender_ = on;
    emit pickingRenderChanged(on);
    emit changed();
}

void GlobalDisplayProperties::setSketchMode(bool on) {
    if (on == sketchMode_) return;
    sketchMode_ = on;
    emit sketchModeChanged(on);
    emit changed();
}

void GlobalDisplayProperties::copy(const GlobalDisplayProperties& other) {
    setPickingRender(other.pickingRender_);
    setSketchMode(other.sketchMode_);
}

void GlobalDisplayProperties::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("GlobalDisplayProperties"), 1);
    stream << pickingRender_ << sketchMode_;
}

void GlobalDisplayProperties::restore(QDataStream& stream) {
    const QString what = QStringLiteral("GlobalDisplayProperties");
    // The values are read into locals, so an exception from the block or the check leaves before
    // either setter has run.
    bool picking = pickingRender_, sketch = sketchMode_;
    {
        // The inner scope ends the block before the setters emit, so no slot runs while the stream
        // is still inside it.
        RestoreBlock block(stream, what, 1);
        stream >> picking >> sketch;
        checkStream(stream, what);
    }
    setPickingRender(picking);
    setSketchMode(sketch);
}

void GlobalDisplayProperties::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    // A key that is not stored falls back to the present value, which the setter then ignores.
    setPickingRender(settings.value(QStringLiteral("picking render"), pickingRender_).toBool());
    setSketchMode(settings.value(QStringLiteral("sketch mode"), sketchMode_).toBool());
}

void GlobalDisplayProperties::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    settings.setValue(QStringLiteral("picking render"), pickingRender_);
    settings.setValue(QStringLiteral("sketch mode"), sketchMode_);
}

void GlobalDisplayProperties::addControls(QWidget* parent) {
    // The setter and the signal passed in must belong to the same switch, or the box would show
    // one and change the other.
    const auto switchRow = [this, parent](const QString& title, const QString& help, bool value,
                                          void (GlobalDisplayProperties::*set)(bool),
                                          void (GlobalDisplayProperties::*changedSignal)(bool)) {
        auto* row = new AttributeWidget(title, parent);
        row->setObjectName(title);
        row->setWhatsThis(help);
        QCheckBox* box = row->addBoolTool(value);
        row->addStretchTool(1);
        connect(box, &QCheckBox::toggled, this, set);
        // With box as the context object, the connection ends when the box is deleted, so the
        // lambda never uses a dangling pointer.
        connect(this, changedSignal, box, [box](bool on) {
            // Keeps this update from coming back through toggled as if the user had clicked.
            const QSignalBlocker block(box);
            box->setChecked(on);
        });
    };
    switchRow(QStringLiteral("Picking"),
              QStringLiteral("Sets whether the plot views find the object under the pointer and describe it"),
              pickingRender_, &GlobalDisplayProperties::setPickingRender, &GlobalDisplayProperties::pickingRenderChanged);
    switchRow(QStringLiteral("Sketch Mode"),
              QStringLiteral("Sets whether the plot views draw only the outlines of their items while the view is "
                             "being turned with the mouse"),
              sketchMode_, &GlobalDisplayProperties::setSketchMode, &GlobalDisplayProperties::sketchModeChanged);
}

} // namespace didodave
