#pragma once
// The model-wide values: timestep, cycles taken, gravity, processors to use, orientation
// tracking, and the counter contact detection numbers with.  Each value that panels show has
// a setter slot and a change signal; the block "Globals" carries them in the model state.
// One instance, made by the host.

#include "core/iglobals.h"

#include <QObject>

#include <memory>

namespace kavoro {
class IArchive;
}

namespace didodave {

using kavoro3d::DVect;

class Globals : public QObject, public kavoro3d::IGlobals {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IGlobals)
public:
    explicit Globals(QObject* parent = nullptr);
    ~Globals() override;

    static Globals* instance() { return global_; }

    double getTimestep() const override { return data_->timestep; }
    quint64 getTotalCycles() const override { return data_->totalCycles; }
    DVect getGravity() const override { return data_->gravity; }
    unsigned getProcessors() const override { return data_->processors; }
    bool getOrientTracking() const override { return data_->orientTracking; }

    const double& timestep() const { return data_->timestep; }
    const quint64& totalCycles() const { return data_->totalCycles; }
    const DVect& gravity() const { return data_->gravity; }
    unsigned processors() const { return data_->processors; }
    bool orientTracking() const { return data_->orientTracking; }

    // The counter is never announced and is not part of the model state.
    quint32 getUniqueIntConDetect() const { return data_->uniqueIntConDetect; }
    // Adds one and answers the new value; one thread at a time.
    quint32 incUniqueIntConDetect() { return ++data_->uniqueIntConDetect; }
    void setUniqueIntConDetect(quint32 value) { data_->uniqueIntConDetect = value; }

    // One more cycle taken, silently.
    void moveForward() { ++data_->totalCycles; }
    // The values of a new model; only those that change are announced.
    void reset();
    // Saves or restores the block "Globals"; a restore announces nothing.
    void archive(kavoro::IArchive& archive);

signals:
    void timestepChanged(const double& timestep) override;
    void totalCyclesChanged(const quint64& total);
    void gravityChanged(const DVect& v) override;
    void processorsChanged(uint) override;
    void orientTrackingChanged(bool);

public slots:
    // Each setter stores and announces a value only when it differs from the stored one.
    void setTimestep(const double& timestep);
    virtual void setTotalCycles(const quint64& total);
    void setGravity(const DVect& v) override;
    void setProcessors(uint i) override;
    void setOrientTracking(bool b) override;

private:
    struct Data {
        double timestep = 0.0;
        quint64 totalCycles = 0;
        DVect gravity{0.0, 0.0, 0.0};
        quint32 uniqueIntConDetect = 0;
        quint32 processors = 0;
        bool orientTracking = false;
    };

    static Globals* global_;

    std::unique_ptr<Data> data_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::Globals;
}
