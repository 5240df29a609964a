/*
 * Holds the rows of the model-wide history charts and the little behaviour that goes beyond them.
 * Most classes just pass their row to the HistoryChartOf base, which does the plotting. The
 * acceleration chart also changes each point on its way to the plot: beginSeries resets its
 * per-series memory before a build, then transformPoint replaces each velocity with a rate of
 * change. The stimulated area chart picks one of several rows by its type, and carries that type
 * into its type name and its clones.
 */
#include "modelhistories.h"

namespace plotitems {

namespace {

// The code in braces and the list type after it must match the table in historyTypeCodes: list
// type 2 offers {7}, the code plotted here. The factor applies to oil-field units, where 1,000,000
// Pa becomes about 145 psi.
const HistoryChartRow kPlotItemsFluidPressureHistory{"PlotItemsFluidPressureHistory", "History/Fluid Pressure", "FluidPressure", "Fluid Pressure History", "FluidPressure History (Pa)",
    {7, 0, 0}, 2, OilFieldConversion::Factor, 1.450377438972831e-4, "FluidPressure History (psi)", "FluidPressure History (Pa)", false};
const HistoryChartRow kPlotItemsFlowRateHistory{"PlotItemsFlowRateHistory", "History/Flow Rate", "FlowRate", "Flow Rate History", "Flow Rate History (m3/s)",
    {8, 0, 0}, 3, OilFieldConversion::Factor, 377.38864623, "Flow Rate History (Bbl/min)", "Flow Rate History (m3/s)", false};
// The codes and list types of inflow and outflow run in opposite order: inflow is code 10 in list
// 4, outflow is code 9 in list 5. Putting them in plain numeric order would swap what the two
// charts offer.
const HistoryChartRow kPlotitemsInflowHistory{"PlotitemsInflowHistory", "History/Total Inflow", "TotalInflow", "Total Inflow History", nullptr,
    {10, 0, 0}, 4, OilFieldConversion::Factor, 377.38864623, "Total Inflow History (Bbl/min)", "Total Inflow History (m3/s)", false};
const HistoryChartRow kPlotitemsOutflowHistory{"PlotitemsOutflowHistory", "History/Total Outflow", "TotalOutflow", "Total Outflow History", nullptr,
    {9, 0, 0}, 5, OilFieldConversion::Factor, 377.38864623, "Total Outflow History (Bbl/min)", "Total Outflow History (m3/s)", false};
const HistoryChartRow kPlotitemTotalVolumeHistory{"PlotitemTotalVolumeHistory", "History/Total Volume", "TotalVolume", "Total Volume History", nullptr,
    {30, 0, 0}, 19, OilFieldConversion::Factor, 35.31466672148859, "Total Volume History (ft3)", "Total Volume History (m3)", false};
const HistoryChartRow kPlotItemsMatrixPorePressureHistory{"PlotItemsMatrixPorePressureHistory", "History/Matrix Pore Pressure", "MatrixPorePressure", "Matrix Pore Pressure History", nullptr,
    {16, 0, 0}, 8, OilFieldConversion::Factor, 1.450377438972831e-4, "Matrix Pore Pressure History (psi)", "Matrix Pore Pressure History (Pa)", false};
// Fahrenheit needs an offset as well as a scale, so a single factor cannot express it and the row
// names a conversion kind of its own: 100 C is 212 F.
const HistoryChartRow kPlotItemsTemperatureHistory{"PlotItemsTemperatureHistory", "History/Temperature", "temperaturehist", "Temperature History", "Temperature History",
    {17, 0, 0}, 9, OilFieldConversion::CelsiusToFahrenheit, 0.0, "Temperature History (F)", "Temperature History (C)", false};
// Values are scaled by 1000 for oil-field units, but both unit labels are null, so this row states
// no unit for either system.
const HistoryChartRow kPlotItemsViscosityHistory{"PlotItemsViscosityHistory", "History/Average Fluid Viscosity", "avgvischistory", "Average Fluid Viscosity  History", "Viscosity History",
    {40, 0, 0}, 29, OilFieldConversion::Factor, 1000.0, nullptr, nullptr, false};
// The plotted value is itself a time and is converted apart from the time axis: a step of 90 secs
// shows as 1.5 min.
const HistoryChartRow kPlotItemFluidTimeStepHistory{"PlotItemFluidTimeStepHistory", "History/Fluid Time Step", "Fluid Time Step history", "Fluid Time Step History", nullptr,
    {25, 0, 0}, 16, OilFieldConversion::SecondsToMinutes, 0.0, "Fluid Time Step History (min)", "Fluid Time Step History (secs)", false};
// A count has no unit, so there is no conversion and both labels are the same.
const HistoryChartRow kPlotItemFluidSubStepCountHistory{"PlotItemFluidSubStepCountHistory", "History/Fluid Sub-step Count", "fluidsubstepcounthist", "Fluid Sub-step Count History", nullptr,
    {37, 0, 0}, 26, OilFieldConversion::None, 0.0, "Fluid sub-step count", "Fluid sub-step count", false};
// Cycle times stay in milliseconds in both unit systems, as in the mechanical cycle time row
// below.
const HistoryChartRow kPlotItemFluidCycleTimeHistory{"PlotItemFluidCycleTimeHistory", "History/Fluid Cycle Time", "fluidcycletimehistory", "Fluid Cycle Time History", nullptr,
    {38, 0, 0}, 27, OilFieldConversion::None, 0.0, "Fluid Cycle Time History (ms)", "Fluid Cycle Time History (ms)", false};
const HistoryChartRow kPlotItemMechCycleTimeHistory{"PlotItemMechCycleTimeHistory", "History/Mechanical Cycle Time", "mechcycletimehistory", "Mechanical Cycle Time History", nullptr,
    {39, 0, 0}, 28, OilFieldConversion::None, 0.0, "Mechanical Cycle Time History (ms)", "Mechanical Cycle Time History (ms)", false};
// Three codes are plotted by one chart, and list type 0 offers the same three.
const HistoryChartRow kPlotItemsVelocityHistory{"PlotItemsVelocityHistory", "History/Velocity", "Velocity history", "Velocity History", nullptr,
    {1, 2, 3}, 0, OilFieldConversion::Factor, 3.28084, "Velocity History (ft/s)", "Velocity History (m/s)", false};
// This row has the velocity row's codes and list type, because acceleration is derived from the
// velocity histories and has no code of its own here. The factor converts the velocity, from m/s
// to ft/s; dividing by seconds afterwards gives ft/s2, so the same metre-to-foot factor serves.
const HistoryChartRow kPlotItemsAccelerationHistory{"PlotItemsAccelerationHistory", "History/Acceleration", "Acceleration  history", "Acceleration  History", nullptr,
    {1, 2, 3}, 0, OilFieldConversion::Factor, 3.280839895013123, "Acceleration  History (ft/s2)", "Acceleration  History (m/s2)", false};
const HistoryChartRow kPlotItemsDisplacementHistory{"PlotItemsDisplacementHistory", "History/Displacement", "Displacement  history", "Displacement  History", "Displacement  History (m)",
    {4, 5, 6}, 1, OilFieldConversion::Factor, 39.37007874015748, "Displacement  History (in)", "Displacement  History (m)", false};
// Total displacement has its own codes, 27 to 29, apart from 4 to 6 of the displacement row. Both
// convert metres to inches: 0.01 m becomes about 0.394 in.
const HistoryChartRow kPlotItemTotalDisplHistory{"PlotItemTotalDisplHistory", "History/Total Displacement", "totdisphist", "Total Displacement History", "Displacement History (m)",
    {27, 28, 29}, 18, OilFieldConversion::Factor, 39.37007874015748, "Displacement  History (in)", "Displacement  History (m)", false};
const HistoryChartRow kPlotItemsCalibForceHistory{"PlotItemsCalibForceHistory", "History/Calibration Force", "CalibForce", "Calibration Force History", nullptr,
    {11, 0, 0}, 6, OilFieldConversion::Factor, 0.2248089, "Calibration Force (lbf)", "Calibration Force (N)", false};
const HistoryChartRow kPlotItemsCrackHistory{"PlotItemsCrackHistory", "History/Cracks", "Cracks  history", "Cracks  History", "Cracks History (No. of cracks)",
    {12, 0, 0}, 7, OilFieldConversion::None, 0.0, nullptr, nullptr, false};
const HistoryChartRow kPlotitemShearVolumeHistory{"PlotitemShearVolumeHistory", "History/Sheared Volume", "Shearedvolume", "Sheared Volume History", nullptr,
    {19, 0, 0}, 11, OilFieldConversion::Factor, 35.31466672148859, "Sheared Volume History (ft^3)", "Sheared Volume History (m3)", false};
// The last flag is true here, as in the cluster rows; every other row in this file has false.
const HistoryChartRow kPlotItemsMicrocrackAreaHistory{"PlotItemsMicrocrackAreaHistory", "History/Fracture Area", "FractureAreaHistory", "Fracture Area History", nullptr,
    {23, 0, 0}, 15, OilFieldConversion::Factor, 10.76391041670972, "Fracture Area History (ft^2)", "Fracture Area History (m2)", true};
const HistoryChartRow kPlotItemApertureHistory{"PlotItemApertureHistory", "History/Aperture", "Aperture", "Aperture History", "Aperture History (m)",
    {42, 0, 0}, 31, OilFieldConversion::Factor, 39.37007874015748, "Aperture History (in)", "Aperture (m)", false};
// Stimulated area by type 1 .. 3; any other type accepts nothing and lists the tension histories.
const HistoryChartRow kStimulatedArea[] = {
    {"PlotItemsStimulatedAreaHistory", "", "stimhist", "", "", {0, 0, 0}, 12, OilFieldConversion::Factor,
     10.76391041670972, " (ft^2)", " (m2)", false},
    {"PlotItemsStimulatedAreaHistory", "History/Stimulated Area Tension", "stimhist", "Stimulated Area Tension History",
     "Stimulated Area Tension History", {20, 0, 0}, 12, OilFieldConversion::Factor, 10.76391041670972,
     "Stimulated Area Tension History (ft^2)", "Stimulated Area Tension History (m2)", false},
    {"PlotItemsStimulatedAreaHistory", "History/Stimulated Area Shear", "stimhist", "Stimulated Area Shear History",
     "Stimulated Area Shear History", {21, 0, 0}, 13, OilFieldConversion::Factor, 10.76391041670972,
     "Stimulated Area Shear History (ft^2)", "Stimulated Area Shear History (m2)", false},
    {"PlotItemsStimulatedAreaHistory", "History/Stimulated Area Total", "stimhist", "Stimulated Area Total History",
     "Stimulated Area Total History", {22, 0, 0}, 14, OilFieldConversion::Factor, 10.76391041670972,
     "Stimulated Area Total History (ft^2)", "Stimulated Area Total History (m2)", false}};

// Type 1, 2 or 3 is used directly as the index, and 0 or anything above 3 falls back to row 0, so
// the index cannot leave the array. The returned reference points into static storage and stays
// valid after the call. The order of the rows must therefore follow the type numbers.
const HistoryChartRow& stimulatedAreaRow(unsigned type) { return kStimulatedArea[type >= 1 && type <= 3 ? type : 0]; }

} // namespace

} // namespace plotitems

using plotitems::kPlotItemApertureHistory;
using plotitems::kPlotItemFluidCycleTimeHistory;
using plotitems::kPlotItemFluidSubStepCountHistory;
using plotitems::kPlotItemFluidTimeStepHistory;
using plotitems::kPlotItemMechCycleTimeHistory;
using plotitems::kPlotItemsAccelerationHistory;
using plotitems::kPlotItemsCalibForceHistory;
using plotitems::kPlotItemsCrackHistory;
using plotitems::kPlotItemsDisplacementHistory;
using plotitems::kPlotItemsFlowRateHistory;
using plotitems::kPlotItemsFluidPressureHistory;
using plotitems::kPlotitemShearVolumeHistory;
using plotitems::kPlotitemsInflowHistory;
using plotitems::kPlotItemsMatrixPorePressureHistory;
using plotitems::kPlotItemsMicrocrackAreaHistory;
using plotitems::kPlotitemsOutflowHistory;
using plotitems::kPlotItemsTemperatureHistory;
using plotitems::kPlotItemsVelocityHistory;
using plotitems::kPlotItemsViscosityHistory;
using plotitems::kPlotItemTotalDisplHistory;
using plotitems::kPlotitemTotalVolumeHistory;
using plotitems::stimulatedAreaRow;

// The base is named without its template argument, which works because the class name is visible
// inside its own derived class. As every row has the same type, the compiler cannot notice a
// constructor that passes the wrong one.
PlotItemsFluidPressureHistory::PlotItemsFluidPressureHistory(QObject* parent) : HistoryChartOf(kPlotItemsFluidPressureHistory, parent) {}

PlotItemsFlowRateHistory::PlotItemsFlowRateHistory(QObject* parent) : HistoryChartOf(kPlotItemsFlowRateHistory, parent) {}

PlotitemsInflowHistory::PlotitemsInflowHistory(QObject* parent) : HistoryChartOf(kPlotitemsInflowHistory, parent) {}

PlotitemsOutflowHistory::PlotitemsOutflowHistory(QObject* parent) : HistoryChartOf(kPlotitemsOutflowHistory, parent) {}

PlotitemTotalVolumeHistory::PlotitemTotalVolumeHistory(QObject* parent) : HistoryChartOf(kPlotitemTotalVolumeHistory, parent) {}

PlotItemsMatrixPorePressureHistory::PlotItemsMatrixPorePressureHistory(QObject* parent) : HistoryChartOf(kPlotItemsMatrixPorePressureHistory, parent) {}

PlotItemsTemperatureHistory::PlotItemsTemperatureHistory(QObject* parent) : HistoryChartOf(kPlotItemsTemperatureHistory, parent) {}

PlotItemsViscosityHistory::PlotItemsViscosityHistory(QObject* parent) : HistoryChartOf(kPlotItemsViscosityHistory, parent) {}

PlotItemFluidTimeStepHistory::PlotItemFluidTimeStepHistory(QObject* parent) : HistoryChartOf(kPlotItemFluidTimeStepHistory, parent) {}

PlotItemFluidSubStepCountHistory::PlotItemFluidSubStepCountHistory(QObject* parent) : HistoryChartOf(kPlotItemFluidSubStepCountHistory, parent) {}

PlotItemFluidCycleTimeHistory::PlotItemFluidCycleTimeHistory(QObject* parent) : HistoryChartOf(kPlotItemFluidCycleTimeHistory, parent) {}

PlotItemMechCycleTimeHistory::PlotItemMechCycleTimeHistory(QObject* parent) : HistoryChartOf(kPlotItemMechCycleTimeHistory, parent) {}

PlotItemsVelocityHistory::PlotItemsVelocityHistory(QObject* parent) : HistoryChartOf(kPlotItemsVelocityHistory, parent) {}

// The base gets only the row; the per-series vectors start empty and are sized in beginSeries.
PlotItemsAccelerationHistory::PlotItemsAccelerationHistory(QObject* parent) : HistoryChartOf(kPlotItemsAccelerationHistory, parent) {}

PlotItemsDisplacementHistory::PlotItemsDisplacementHistory(QObject* parent) : HistoryChartOf(kPlotItemsDisplacementHistory, parent) {}

PlotItemTotalDisplHistory::PlotItemTotalDisplHistory(QObject* parent) : HistoryChartOf(kPlotItemTotalDisplHistory, parent) {}

PlotItemsCalibForceHistory::PlotItemsCalibForceHistory(QObject* parent) : HistoryChartOf(kPlotItemsCalibForceHistory, parent) {}

PlotItemsCrackHistory::PlotItemsCrackHistory(QObject* parent) : HistoryChartOf(kPlotItemsCrackHistory, parent) {}

PlotitemShearVolumeHistory::PlotitemShearVolumeHistory(QObject* parent) : HistoryChartOf(kPlotitemShearVolumeHistory, parent) {}

PlotItemsMicrocrackAreaHistory::PlotItemsMicrocrackAreaHistory(QObject* parent) : HistoryChartOf(kPlotItemsMicrocrackAreaHistory, parent) {}

PlotItemApertureHistory::PlotItemApertureHistory(QObject* parent) : HistoryChartOf(kPlotItemApertureHistory, parent) {}

// Sizes both vectors to the number of series and clears them. Without the clearing, a rebuilt
// chart would difference its first record against the last velocity of the build before, and show
// a false jump at the start. It must run before the first transformPoint, which ignores series it
// has no slot for.
void PlotItemsAccelerationHistory::beginSeries(unsigned count) {
    previous_.assign(count, 0.0);
    started_.assign(count, 0);
}

// The point arrives with a velocity in y and leaves with an acceleration; x is not changed. With
// 0.5 m/s at 2.0 s and 0.8 m/s at 2.5 s, the second point becomes 0.3 / 0.5 = 0.6 m/s2. A series
// number beyond the count given to beginSeries passes through unchanged, so its y stays a
// velocity.
void PlotItemsAccelerationHistory::transformPoint(unsigned series, didodave::Chart::Point* point) {
    if (series >= previous_.size()) return;
    // The record's time in seconds (the axis is in minutes in oil-field units); the previous
    // record's time is the base's previous sample.
    const double t = oilFieldUnits() ? point->x * 60.0 : point->x;
    // Both times must be in seconds: in oil-field units an x of 0.05 min is 3 s, and without the
    // factor of 60 the rate would come out 60 times too large.
    const double dt = t - previousSampleTime();
    // Kept before y is overwritten, since the next record needs the velocity, not the rate.
    const double v = point->y;
    // A series' first record of a build has no earlier one to differ from, and records at the
    // same time give no rate: both show 0.
    point->y = started_[series] != 0 && dt > 0.0 ? (v - previous_[series]) / dt : 0.0;
    // Stored even when the point shows 0, so the next record is compared with this one. It has to
    // follow the division, which still reads the older value.
    previous_[series] = v;
    started_[series] = 1;
}

// The row is chosen once, here, while type_ keeps the number exactly as given. A type of 7, for
// example, uses row 0 but getType() still returns 7.
PlotItemsStimulatedAreaHistory::PlotItemsStimulatedAreaHistory(QObject* parent, unsigned type)
    : TableHistoryChart(stimulatedAreaRow(type), parent), type_(type) {}

// Builds the name from type_ rather than the row, because the first text of all four rows is the
// same and could not tell the kinds apart. Types outside 1 to 3 get that plain name.
QString PlotItemsStimulatedAreaHistory::typeName() const {
    switch (type_) {
    case 1: return QStringLiteral("PlotItemsStimulatedAreaHistoryTension");
    case 2: return QStringLiteral("PlotItemsStimulatedAreaHistoryShear");
    case 3: return QStringLiteral("PlotItemsStimulatedAreaHistoryTotal");
    default: return QStringLiteral("PlotItemsStimulatedAreaHistory");
    }
}

// Written out here because the constructor needs the type as well as the parent: leaving it out
// would turn every copy into the default, tension. Only the type is passed on by this method; no
// other state of the chart is copied.
didodave::PlotItem* PlotItemsStimulatedAreaHistory::clone(QObject* parent) const {
    return new PlotItemsStimulatedAreaHistory(parent, type_);
}
