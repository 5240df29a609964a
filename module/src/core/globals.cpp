/*
 * Keeps one block of model-wide values and announces a value when it is replaced through its
 * setter, the detection counter excepted. Construction registers the object as the shared instance
 * and runs reset, which goes through the same setters. Saving and restoring work on a copy of the
 * whole block instead, so a restore replaces the values together and without signals.
 */
#include "core/globals.h"

#include "pelmar005_64/iarchive.h"

#include <QThread>

namespace didodave {

Globals* Globals::global_ = nullptr;

Globals::Globals(QObject* parent) : QObject(parent), data_(std::make_unique<Data>()) {
    global_ = this;
    reset();
}

Globals::~Globals() {
    // A later instance may have taken the pointer over; it then stays registered when this one
    // goes.
    if (global_ == this)
        global_ = nullptr;
}

void Globals::reset() {
    setTimestep(0.0);
    setTotalCycles(0);
    setGravity(DVect(0.0, 0.0, 0.0));
    setUniqueIntConDetect(0);
    setProcessors(uint(QThread::idealThreadCount()));
    setOrientTracking(false);
}

void Globals::setTimestep(const double& timestep) {
    // A NaN never equals the stored value, so storing one is always announced.
    if (timestep == getTimestep())
        return;
    data_->timestep = timestep;
    emit timestepChanged(data_->timestep);
}

void Globals::setTotalCycles(const quint64& total) {
    // moveForward raises the stored count silently, so setting the count already reached emits
    // nothing.
    if (total == getTotalCycles())
        return;
    data_->totalCycles = total;
    emit totalCyclesChanged(data_->totalCycles);
}

void Globals::setGravity(const DVect& v) {
    const DVect& g = data_->gravity;
    if (v.x() == g.x() && v.y() == g.y() && v.z() == g.z())
        return;
    data_->gravity = v;
    emit gravityChanged(data_->gravity);
}

void Globals::setProcessors(uint i) {
    if (i == getProcessors())
        return;
    data_->processors = i;
    emit processorsChanged(data_->processors);
}

void Globals::setOrientTracking(bool b) {
    if (b == getOrientTracking())
        return;
    data_->orientTracking = b;
    emit orientTrackingChanged(data_->orientTracking);
}

void Globals::archive(kavoro::IArchive& archive) {
    using kavoro::operator&;
    archive.version(0, "Globals");
    if (archive.isRemap())
        return;
    // Read into copies, so that a block cut short leaves the values as they were.
    Data values = *data_;
    double gx = values.gravity.x();
    double gy = values.gravity.y();
    double gz = values.gravity.z();
    // This order is the layout of the block, the same for saving and restoring: gravity travels as
    // three plain doubles between the cycle count and the processors.
    archive & values.timestep & values.totalCycles & gx & gy & gz & values.processors & values.orientTracking;
    if (!archive.isRestore())
        return;
    values.gravity = DVect(gx, gy, gz);
    values.uniqueIntConDetect = data_->uniqueIntConDetect;
    *data_ = values;
}

} // namespace didodave
