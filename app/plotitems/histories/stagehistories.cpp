/*
 * Defines eight charts of stage quantities, such as volumes, leak-off and proppant, as one table
 * row and one constructor each. A constructor only hands its row on; SpecHistoryChart then reads
 * names, labels, codes and conversion from it, and PlotItemsHistBase does the charting. The row's
 * address is kept, so the rows have to live as long as the charts, which their static storage
 * ensures. All rows set usesStages to false: a series here is named by its history number and
 * stage name, and has no stage offset or cluster colour.
 */
#include "stagehistories.h"

namespace plotitems {

namespace {

// The 44 is the history code and the 33 the list type. In each row here the list type is the code
// minus 11, so this list type equals the code of the next row and the two are easily mixed up. The
// factor turns m3 into ft3: a recorded 10 is shown as about 353.15 in oil-field units.
const HistoryChartRow kPlotItemStageFEVolChangeHistory{"PlotItemStageFEVolChangeHistory", "History/Stage Volume Change", "StgVolChangeHist", "Stage Volume Change History", "Stage Volume Change History",
    {44, 0, 0}, 33, OilFieldConversion::Factor, 35.31466672148859, "Stage Volume Change History (ft3)", "Stage Volume Change History (m3)", false};
// Nothing is converted, so both labels are the same text, and the 0.0 is not read because
// toOilField uses the factor only for OilFieldConversion::Factor.
const HistoryChartRow kPlotItemStageRelUnbalVolHistory{"PlotItemStageRelUnbalVolHistory", "History/Stage Relative Unbalanced Volume", "Stage Relative Unbalanced Volume History", "Stage Relative Unbalanced Volume History", "Stage Relative Unbalanced Volume History",
    {33, 0, 0}, 22, OilFieldConversion::None, 0.0, "Stage Relative Unbalanced Volume History", "Stage Relative Unbalanced Volume History", false};
const HistoryChartRow kPlotItemStageTotalCarterLeakoffHist{"PlotItemStageTotalCarterLeakoffHist", "History/Stage Total Carter Leak-off", "", "Stage Total Carter Leak-off History", "Stage Total Carter Leak-off History",
    {36, 0, 0}, 25, OilFieldConversion::Factor, 35.31466672148859, "Stage Total Carter Leak-off History (ft3)", "Stage Total Carter Leak-off History (m3)", false};
// The first string also names the chart's own block in a saved layout, so it is part of the stored
// format and not just a label.
const HistoryChartRow kPlotItemStageUnbalVolHistory{"PlotItemStageUnbalVolHistory", "History/Stage Unbalanced Volume", "Stage Unbalanced Volume History", "Stage Unbalanced Volume History", "Stage Unbalanced Volume History",
    {32, 0, 0}, 21, OilFieldConversion::Factor, 35.31466672148859, "Stage Unbalanced Volume History (ft3)", "Stage Unbalanced Volume History (m3)", false};
const HistoryChartRow kPlotItemStageInjectedVolumeHist{"PlotItemStageInjectedVolumeHist", "History/Stage Injected Volume", "StgInjVolHist", "Stage Injected Volume History", "Stage Injected Volume History",
    {48, 0, 0}, 37, OilFieldConversion::Factor, 35.31466672148859, "Stage Injected Volume History (ft3)", "Stage Injected Volume History (m3)", false};
// The factor turns kg into lb: a recorded 100 is shown as about 220.46.
const HistoryChartRow kPlotItemStageInjectedProppantHist{"PlotItemStageInjectedProppantHist", "History/Stage Injected Proppant", "Stage Injected Proppant History", "Stage Injected Proppant History", "Stage Injected Proppant History",
    {49, 0, 0}, 38, OilFieldConversion::Factor, 2.20462262, "Stage Injected Proppant History (lb)", "Stage Injected Proppant History (kg)", false};
const HistoryChartRow kPlotItemStagePlacedProppantHist{"PlotItemStagePlacedProppantHist", "History/Stage Placed Proppant", "", "Stage Placed Proppant History", "Stage Placed Proppant History",
    {50, 0, 0}, 39, OilFieldConversion::Factor, 2.20462262, "Stage Placed Proppant History (lb)", "Stage Placed Proppant History (kg)", false};
const HistoryChartRow kPlotItemStageVolumeHist{"PlotItemStageVolumeHist", "History/Stage Volume", "Stage Volume History", "Stage Volume History", "Stage Volume History",
    {51, 0, 0}, 40, OilFieldConversion::Factor, 35.31466672148859, "Stage Volume History (ft3)", "Stage Volume History (m3)", false};

} // namespace

} // namespace plotitems

using plotitems::kPlotItemStageFEVolChangeHistory;
using plotitems::kPlotItemStageInjectedProppantHist;
using plotitems::kPlotItemStageInjectedVolumeHist;
using plotitems::kPlotItemStagePlacedProppantHist;
using plotitems::kPlotItemStageRelUnbalVolHistory;
using plotitems::kPlotItemStageTotalCarterLeakoffHist;
using plotitems::kPlotItemStageUnbalVolHistory;
using plotitems::kPlotItemStageVolumeHist;

// HistoryChartOf::clone creates the new chart through this one-argument constructor, so the class
// alone fixes the row, and a clone takes over no series or chosen stage from its source.
PlotItemStageFEVolChangeHistory::PlotItemStageFEVolChangeHistory(QObject* parent) : HistoryChartOf(kPlotItemStageFEVolChangeHistory, parent) {}

PlotItemStageRelUnbalVolHistory::PlotItemStageRelUnbalVolHistory(QObject* parent) : HistoryChartOf(kPlotItemStageRelUnbalVolHistory, parent) {}

PlotItemStageTotalCarterLeakoffHist::PlotItemStageTotalCarterLeakoffHist(QObject* parent) : HistoryChartOf(kPlotItemStageTotalCarterLeakoffHist, parent) {}

PlotItemStageUnbalVolHistory::PlotItemStageUnbalVolHistory(QObject* parent) : HistoryChartOf(kPlotItemStageUnbalVolHistory, parent) {}

PlotItemStageInjectedVolumeHist::PlotItemStageInjectedVolumeHist(QObject* parent) : HistoryChartOf(kPlotItemStageInjectedVolumeHist, parent) {}

PlotItemStageInjectedProppantHist::PlotItemStageInjectedProppantHist(QObject* parent) : HistoryChartOf(kPlotItemStageInjectedProppantHist, parent) {}

PlotItemStagePlacedProppantHist::PlotItemStagePlacedProppantHist(QObject* parent) : HistoryChartOf(kPlotItemStagePlacedProppantHist, parent) {}

PlotItemStageVolumeHist::PlotItemStageVolumeHist(QObject* parent) : HistoryChartOf(kPlotItemStageVolumeHist, parent) {}
