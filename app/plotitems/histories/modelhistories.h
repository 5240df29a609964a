#pragma once
// The charts of model-wide histories: fluid network and wellbore flow, matrix and fluid, the
// solver's timing, lattice mechanics and cracking.  Every class is one row of the chart table
// (tablehistorychart.h); the acceleration chart differentiates the velocity histories and the
// stimulated-area chart comes in three kinds.

#include "tablehistorychart.h"

#include <vector>

class PlotItemsFluidPressureHistory final : public plotitems::HistoryChartOf<PlotItemsFluidPressureHistory> {
    Q_OBJECT
public:
    explicit PlotItemsFluidPressureHistory(QObject* parent = nullptr);
};

class PlotItemsFlowRateHistory final : public plotitems::HistoryChartOf<PlotItemsFlowRateHistory> {
    Q_OBJECT
public:
    explicit PlotItemsFlowRateHistory(QObject* parent = nullptr);
};

class PlotitemsInflowHistory final : public plotitems::HistoryChartOf<PlotitemsInflowHistory> {
    Q_OBJECT
public:
    explicit PlotitemsInflowHistory(QObject* parent = nullptr);
};

class PlotitemsOutflowHistory final : public plotitems::HistoryChartOf<PlotitemsOutflowHistory> {
    Q_OBJECT
public:
    explicit PlotitemsOutflowHistory(QObject* parent = nullptr);
};

class PlotitemTotalVolumeHistory final : public plotitems::HistoryChartOf<PlotitemTotalVolumeHistory> {
    Q_OBJECT
public:
    explicit PlotitemTotalVolumeHistory(QObject* parent = nullptr);
};

class PlotItemsMatrixPorePressureHistory final : public plotitems::HistoryChartOf<PlotItemsMatrixPorePressureHistory> {
    Q_OBJECT
public:
    explicit PlotItemsMatrixPorePressureHistory(QObject* parent = nullptr);
};

class PlotItemsTemperatureHistory final : public plotitems::HistoryChartOf<PlotItemsTemperatureHistory> {
    Q_OBJECT
public:
    explicit PlotItemsTemperatureHistory(QObject* parent = nullptr);
};

class PlotItemsViscosityHistory final : public plotitems::HistoryChartOf<PlotItemsViscosityHistory> {
    Q_OBJECT
public:
    explicit PlotItemsViscosityHistory(QObject* parent = nullptr);
};

class PlotItemFluidTimeStepHistory final : public plotitems::HistoryChartOf<PlotItemFluidTimeStepHistory> {
    Q_OBJECT
public:
    explicit PlotItemFluidTimeStepHistory(QObject* parent = nullptr);
};

class PlotItemFluidSubStepCountHistory final : public plotitems::HistoryChartOf<PlotItemFluidSubStepCountHistory> {
    Q_OBJECT
public:
    explicit PlotItemFluidSubStepCountHistory(QObject* parent = nullptr);
};

class PlotItemFluidCycleTimeHistory final : public plotitems::HistoryChartOf<PlotItemFluidCycleTimeHistory> {
    Q_OBJECT
public:
    explicit PlotItemFluidCycleTimeHistory(QObject* parent = nullptr);
};

class PlotItemMechCycleTimeHistory final : public plotitems::HistoryChartOf<PlotItemMechCycleTimeHistory> {
    Q_OBJECT
public:
    explicit PlotItemMechCycleTimeHistory(QObject* parent = nullptr);
};

class PlotItemsVelocityHistory final : public plotitems::HistoryChartOf<PlotItemsVelocityHistory> {
    Q_OBJECT
public:
    explicit PlotItemsVelocityHistory(QObject* parent = nullptr);
};

// Plots the velocity histories differentiated in time: each point shows the change of
// velocity since the previous record divided by the time between them.
class PlotItemsAccelerationHistory final : public plotitems::HistoryChartOf<PlotItemsAccelerationHistory> {
    Q_OBJECT
public:
    explicit PlotItemsAccelerationHistory(QObject* parent = nullptr);

protected:
    void beginSeries(unsigned count) override;
    void transformPoint(unsigned series, didodave::Chart::Point* point) override;

private:
    std::vector<double> previous_;  // the last converted value of every series
    std::vector<char> started_;     // whether a series has had its first point in this build
};

class PlotItemsDisplacementHistory final : public plotitems::HistoryChartOf<PlotItemsDisplacementHistory> {
    Q_OBJECT
public:
    explicit PlotItemsDisplacementHistory(QObject* parent = nullptr);
};

class PlotItemTotalDisplHistory final : public plotitems::HistoryChartOf<PlotItemTotalDisplHistory> {
    Q_OBJECT
public:
    explicit PlotItemTotalDisplHistory(QObject* parent = nullptr);
};

class PlotItemsCalibForceHistory final : public plotitems::HistoryChartOf<PlotItemsCalibForceHistory> {
    Q_OBJECT
public:
    explicit PlotItemsCalibForceHistory(QObject* parent = nullptr);
};

class PlotItemsCrackHistory final : public plotitems::HistoryChartOf<PlotItemsCrackHistory> {
    Q_OBJECT
public:
    explicit PlotItemsCrackHistory(QObject* parent = nullptr);
};

class PlotitemShearVolumeHistory final : public plotitems::HistoryChartOf<PlotitemShearVolumeHistory> {
    Q_OBJECT
public:
    explicit PlotitemShearVolumeHistory(QObject* parent = nullptr);
};

class PlotItemsMicrocrackAreaHistory final : public plotitems::HistoryChartOf<PlotItemsMicrocrackAreaHistory> {
    Q_OBJECT
public:
    explicit PlotItemsMicrocrackAreaHistory(QObject* parent = nullptr);
};

class PlotItemApertureHistory final : public plotitems::HistoryChartOf<PlotItemApertureHistory> {
    Q_OBJECT
public:
    explicit PlotItemApertureHistory(QObject* parent = nullptr);
};

// The stimulated area in tension (type 1), in shear (2) or in both (3); the type chooses the
// history it plots, its names and its labels, and is fixed from construction on.
class PlotItemsStimulatedAreaHistory final : public plotitems::TableHistoryChart {
    Q_OBJECT
public:
    explicit PlotItemsStimulatedAreaHistory(QObject* parent = nullptr, unsigned type = 1);

    // The kinds are registered apart, so each has a type name of its own.
    QString typeName() const override;
    didodave::PlotItem* clone(QObject* parent) const override;
    unsigned getType() const { return type_; }

private:
    unsigned type_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsFluidPressureHistory;
using ::PlotItemsFlowRateHistory;
using ::PlotitemsInflowHistory;
using ::PlotitemsOutflowHistory;
using ::PlotitemTotalVolumeHistory;
using ::PlotItemsMatrixPorePressureHistory;
using ::PlotItemsTemperatureHistory;
using ::PlotItemsViscosityHistory;
using ::PlotItemFluidTimeStepHistory;
using ::PlotItemFluidSubStepCountHistory;
using ::PlotItemFluidCycleTimeHistory;
using ::PlotItemMechCycleTimeHistory;
using ::PlotItemsVelocityHistory;
using ::PlotItemsAccelerationHistory;
using ::PlotItemsDisplacementHistory;
using ::PlotItemTotalDisplHistory;
using ::PlotItemsCalibForceHistory;
using ::PlotItemsCrackHistory;
using ::PlotitemShearVolumeHistory;
using ::PlotItemsMicrocrackAreaHistory;
using ::PlotItemApertureHistory;
using ::PlotItemsStimulatedAreaHistory;
} // namespace plotitems
