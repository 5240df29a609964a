#pragma once
// What the pumped-model tests share: a dataset read and run through the process's kernel,
// with the fluid process on, and the fluid that the fracture network holds.

#include "kerneltesting.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/flowsettings.h"
#include "fluid/fluidjoint.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace flowtest {

// The radial example as shipped.
inline QByteArray radialExample() {
    QFile file(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fluid of the network: what its joints hold (each a disc of its mean pipe half length
// and its aperture, filled to its saturation, less what a new crack joint still owes) and
// what has leaked off from them, in m3.
struct NetworkFluid {
    double held = 0.0;
    double leaked = 0.0;
    int joints = 0;
};

inline NetworkFluid networkFluid(const voduzavavedur::Global& global) {
    NetworkFluid f;
    const voduzavavedur::FluidJoint* network = global.fluidNetwork();
    if (network == nullptr) return f;
    const double factor = network->settings().fluidJointFactor;
    for (const voduzavavedur::FJoint* j : network->fjoints()) {
        if (j->ghost) continue;
        const double r = j->averageLength.toDouble();
        f.held += j->saturation * std::numbers::pi * factor * r * r * j->aperture - j->owedVolume;
        f.leaked += j->leakoffVolume;
        ++f.joints;
    }
    return f;
}

// Replaces the value of every item of the dataset named key; empty when there is none.
inline QByteArray withItem(QByteArray bytes, const QByteArray& key, const QByteArray& value) {
    const QByteArray open = "<item name=\"" + key + "\"";
    qsizetype at = bytes.indexOf(open);
    if (at < 0) return {};
    for (; at >= 0; at = bytes.indexOf(open, at + 1)) {
        const qsizetype text = bytes.indexOf('>', at) + 1;
        const qsizetype end = bytes.indexOf("</item>", text);
        bytes.replace(text, end - text, value);
    }
    return bytes;
}

// Sums, step by step, the fluid that the borehole delivers into the network's joints: the
// injection rates the step's fluid passes use, times the step's time.  Also counts the joints
// that the steps make and those of them that no pipe reached in the step that made them, and
// the most fluid sub-steps a step took.
class DeliveredFluid final : public voduzavavedur::ICycleObserver {
public:
    explicit DeliveredFluid(voduzavavedur::Global& global)
        : global_(global), jointsSeen_(global.fluidNetwork()->fjoints().size()) {
        global_.setCycleObserver(this);
    }
    ~DeliveredFluid() override { global_.setCycleObserver(nullptr); }
    DeliveredFluid(const DeliveredFluid&) = delete;
    DeliveredFluid& operator=(const DeliveredFluid&) = delete;

    void phaseDone(voduzavavedur::CyclePhase phase, unsigned int) override {
        if (phase == voduzavavedur::CyclePhase::StepBegin) {
            rate_ = 0.0;
            for (const voduzavavedur::FJoint* j : global_.fluidNetwork()->fjoints())
                if (!j->ghost) rate_ += j->injectionRate;
            start_ = global_.getSimulationTime();
        } else if (phase == voduzavavedur::CyclePhase::TimeAdvance) {
            const auto& joints = global_.fluidNetwork()->fjoints();
            for (; jointsSeen_ < joints.size(); ++jointsSeen_) {
                ++newJoints;
                if (joints[jointsSeen_]->pipeCount == 0) ++unpipedNewJoints;
            }
            mostSubSteps = std::max(mostSubSteps, global_.values().fluidSubSteps);
            volume += rate_ * (global_.getSimulationTime() - start_);
            if (rate_ != 0.0 && firstDelivery < 0.0) firstDelivery = start_;
            if (baseline_ != nullptr && volume > 0.0) {
                // The network's gain against the delivery after every step.
                const NetworkFluid now = networkFluid(global_);
                const double found = now.held - baseline_->held + now.leaked - baseline_->leaked;
                const double departure = std::abs(found - volume) / volume;
                if (departure > worstDeparture) {
                    worstDeparture = departure;
                    worstTime = global_.getSimulationTime();
                }
            }
        }
    }
    // From now on, compares after every step the network's fluid gain since baseline with the
    // fluid delivered.
    void watchBalance(const NetworkFluid& baseline) { baseline_ = &baseline; }

    double volume = 0.0;          // m3
    double firstDelivery = -1.0;  // s, start of the first step that delivered fluid
    double worstDeparture = 0.0;  // largest |gain - delivered| / delivered after a step
    double worstTime = 0.0;       // s, when it was seen
    int newJoints = 0;            // joints the steps made
    int unpipedNewJoints = 0;     // of them, those without a pipe at the end of their step
    int mostSubSteps = 0;         // fluid sub-steps of the step that took the most

private:
    voduzavavedur::Global& global_;
    const NetworkFluid* baseline_ = nullptr;
    qsizetype jointsSeen_ = 0;
    double rate_ = 0.0;
    double start_ = 0.0;
};

// A dataset run through the kernel on two threads (or as many as given): build makes the model
// (a run of no time), cycle runs the mechanical and fluid processes on.  The model is reset at
// the end.
class PumpedRun {
public:
    explicit PumpedRun(const QByteArray& dataset, int threads = 2) : bytes_(dataset), threads_(threads) {}
    ~PumpedRun() {
        k_.resetModel();
        k_.setOutput(nullptr);
    }
    PumpedRun(const PumpedRun&) = delete;
    PumpedRun& operator=(const PumpedRun&) = delete;

    bool build() {
        k_.setOutput(&out_);
        k_.setNoThreads(threads_);
        QBuffer buffer(&bytes_);
        voduzavavedur::BatchSimulation batch;
        const auto report = k_.loadXmlFile(buffer, QStringLiteral("pumped.xml"), &model_, batch, nullptr, false);
        if (report.failed()) {
            error = report.errors.join('\n');
            return false;
        }
        return cycle(0.0) && global() != nullptr;
    }
    bool cycle(double span) {
        error = k_.run(&model_, false, span, true, false, true, false, false, false, {});
        return error.isEmpty();
    }
    const voduzavavedur::Global* global() const {
        return static_cast<const voduzavavedur::Global*>(k_.getGlobal());
    }
    voduzavavedur::Global* mutableGlobal() { return const_cast<voduzavavedur::Global*>(global()); }
    NetworkFluid fluid() const { return global() != nullptr ? networkFluid(*global()) : NetworkFluid{}; }
    double time() const { return k_.simulationTime(); }

    QString error;

private:
    voduzavavedur::Kernel& k_ = kerneltest::kernel();
    kavoro::RecordingOutput out_;
    voduzavavedur::ModelData model_;
    QByteArray bytes_;
    int threads_ = 2;
};

// A test on a dataset of the kernel tests' data folder, run through the kernel.
class DatasetTest : public ::testing::Test {
protected:
    // Reads the named dataset, with every item named in edits given its new value, and builds
    // its model into run; false, with the test failed, when the file cannot be read, an item is
    // missing or the model cannot be built.
    bool build(const QString& name, const std::vector<std::pair<QByteArray, QByteArray>>& edits = {}) {
        QFile file(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + name);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
            return false;
        }
        QByteArray bytes = file.readAll();
        for (const auto& [key, value] : edits) {
            bytes = withItem(bytes, key, value);
            if (bytes.isEmpty()) {
                ADD_FAILURE() << name.toStdString() << " has no item " << key.toStdString();
                return false;
            }
        }
        run.emplace(bytes);
        if (run->build()) return true;
        ADD_FAILURE() << name.toStdString() << ": " << run->error.toStdString();
        return false;
    }

    std::optional<PumpedRun> run;
};

} // namespace flowtest
