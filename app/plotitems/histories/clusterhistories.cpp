/*
 * Describes eight per-cluster history charts as constant rows and ties each chart class to its
 * row. A row holds the chart's names and titles, the history type codes it plots, the list type
 * for its history list, the unit conversion, and the labels for oil-field and SI units. The
 * constructors only pass the row and the parent to the HistoryChartOf base, so the charts differ
 * by their rows and share the base's behaviour.
 */
#include "clusterhistories.h"

namespace plotitems {

namespace {

// The inner braces hold up to three history type codes, with 0 in unused places, and the number
// after them is the list type. The two must agree: historyTypeCodes(23) returns {34}, the code
// plotted here. If only one of them changes, the list offers histories that the chart does not
// plot. The factor turns metres into feet, so 2 m/s becomes about 6.56 f/s.
const HistoryChartRow kPlotItemClusterAverageVelocityHistory{"PlotItemClusterAverageVelocityHistory", "History/Cluster Average Velocity", "clustavgvelhist", "Cluster Average Velocity History", "Cluster Average Velocity History",
    {34, 0, 0}, 23, OilFieldConversion::Factor, 3.28084, "Cluster Average Velocity History (f/s)", "Cluster Average Velocity History (m/s)", true};
const HistoryChartRow kPlotItemClusterPressurePresDropHistory{"PlotItemClusterPressurePresDropHistory", "History/Cluster Pressure Drop", "Cluster Pressure Drop History", "Cluster Pressure Drop History", "Cluster Pressure Drop History",
    {41, 0, 0}, 30, OilFieldConversion::Factor, 1.450377438972831e-4, "Cluster Pressure Drop History (psi)", "Cluster Pressure Drop History (Pa)", true};
// Cubic metres to cubic feet: 10 m3 becomes about 353.1 ft3. The Carter leak-off and volume change
// rows use the same factor.
const HistoryChartRow kPlotItemClusterVolumeHistory{"PlotItemClusterVolumeHistory", "History/Cluster Volume", "Cluster Volume History", "Cluster Volume History", "Cluster Volume History",
    {31, 0, 0}, 20, OilFieldConversion::Factor, 35.31466672148859, "Cluster Volume History (ft3)", "Cluster Volume History (m3)", true};
const HistoryChartRow kPlotItemClusterTotalCarterLeakoffHist{"PlotItemClusterTotalCarterLeakoffHist", "History/Cluster Total Carter Leak-off", "", "Cluster Total Carter Leak-off History", "Cluster Total Carter Leak-off History",
    {35, 0, 0}, 24, OilFieldConversion::Factor, 35.31466672148859, "Cluster Total Carter Leak-off History (ft3)", "Cluster Total Carter Leak-off History (m3)", true};
const HistoryChartRow kPlotItemClusterVolumeChangeHistory{"PlotItemClusterVolumeChangeHistory", "History/Cluster Volume Change", "ClustVolChangeHist", "Cluster Volume Change History", "Cluster Volume Change History",
    {43, 0, 0}, 32, OilFieldConversion::Factor, 35.31466672148859, "Cluster Volume Change History (ft3)", "Cluster Volume Change History (m3)", true};
// The factor joins two conversions, about 6.29 barrels per cubic metre and 60 seconds per minute,
// so 0.05 m3/s becomes about 18.9 Bbl/min.
const HistoryChartRow kPlotItemsClusterFlowRateHistory{"PlotItemsClusterFlowRateHistory", "History/Cluster Flow Rate", "Cluster Flow Rate History", "Cluster Flow Rate History", "Cluster Flow Rate History",
    {26, 0, 0}, 17, OilFieldConversion::Factor, 377.38864623, "Cluster Flow Rate History (Bbl/min)", "Cluster Flow Rate History (m3/sec)", true};
// Pascals to psi, as in the pressure drop row: 10,000,000 Pa becomes about 1450 psi.
const HistoryChartRow kPlotItemClusterPressureHistory{"PlotItemClusterPressureHistory", "History/Cluster Pressure", "Cluster Pressure History", "Cluster Pressure History", "Cluster Pressure History",
    {13, 0, 0}, 10, OilFieldConversion::Factor, 1.450377438972831e-4, "Cluster Pressure History (psi)", "Cluster Pressure History (Pa)", true};
const HistoryChartRow kPlotItemClusterPlacedProppantHist{"PlotItemClusterPlacedProppantHist", "History/Cluster Placed Proppant", "clustplaceprophist", "Cluster Placed Proppant  History", "Cluster Placed Proppant History",
    {47, 0, 0}, 36, OilFieldConversion::Factor, 2.20462262, "Cluster Placed Proppant History (lb)", "Cluster Placed Proppant History (kg)", true};

} // namespace

} // namespace plotitems

using plotitems::kPlotItemClusterAverageVelocityHistory;
using plotitems::kPlotItemClusterPlacedProppantHist;
using plotitems::kPlotItemClusterPressureHistory;
using plotitems::kPlotItemClusterPressurePresDropHistory;
using plotitems::kPlotItemClusterTotalCarterLeakoffHist;
using plotitems::kPlotItemClusterVolumeChangeHistory;
using plotitems::kPlotItemClusterVolumeHistory;
using plotitems::kPlotItemsClusterFlowRateHistory;

// The row named here is the only link between this class and its data. All the rows have the same
// type, so a constructor that named another chart's row would still compile.
PlotItemClusterAverageVelocityHistory::PlotItemClusterAverageVelocityHistory(QObject* parent) : HistoryChartOf(kPlotItemClusterAverageVelocityHistory, parent) {}

PlotItemClusterPressurePresDropHistory::PlotItemClusterPressurePresDropHistory(QObject* parent) : HistoryChartOf(kPlotItemClusterPressurePresDropHistory, parent) {}

PlotItemClusterVolumeHistory::PlotItemClusterVolumeHistory(QObject* parent) : HistoryChartOf(kPlotItemClusterVolumeHistory, parent) {}

PlotItemClusterTotalCarterLeakoffHist::PlotItemClusterTotalCarterLeakoffHist(QObject* parent) : HistoryChartOf(kPlotItemClusterTotalCarterLeakoffHist, parent) {}

PlotItemClusterVolumeChangeHistory::PlotItemClusterVolumeChangeHistory(QObject* parent) : HistoryChartOf(kPlotItemClusterVolumeChangeHistory, parent) {}

PlotItemsClusterFlowRateHistory::PlotItemsClusterFlowRateHistory(QObject* parent) : HistoryChartOf(kPlotItemsClusterFlowRateHistory, parent) {}

PlotItemClusterPressureHistory::PlotItemClusterPressureHistory(QObject* parent) : HistoryChartOf(kPlotItemClusterPressureHistory, parent) {}

PlotItemClusterPlacedProppantHist::PlotItemClusterPlacedProppantHist(QObject* parent) : HistoryChartOf(kPlotItemClusterPlacedProppantHist, parent) {}
