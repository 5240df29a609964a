#pragma once
// The charts of per-stage histories: every series is one stage, named by its history number
// and stage name, plotted against the simulation time.

#include "tablehistorychart.h"

#include <vector>

class PlotItemStageFEVolChangeHistory final : public plotitems::HistoryChartOf<PlotItemStageFEVolChangeHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageFEVolChangeHistory(QObject* parent = nullptr);
};

class PlotItemStageRelUnbalVolHistory final : public plotitems::HistoryChartOf<PlotItemStageRelUnbalVolHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageRelUnbalVolHistory(QObject* parent = nullptr);
};

class PlotItemStageTotalCarterLeakoffHist final : public plotitems::HistoryChartOf<PlotItemStageTotalCarterLeakoffHist> {
    Q_OBJECT
public:
    explicit PlotItemStageTotalCarterLeakoffHist(QObject* parent = nullptr);
};

class PlotItemStageUnbalVolHistory final : public plotitems::HistoryChartOf<PlotItemStageUnbalVolHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageUnbalVolHistory(QObject* parent = nullptr);
};

class PlotItemStageInjectedVolumeHist final : public plotitems::HistoryChartOf<PlotItemStageInjectedVolumeHist> {
    Q_OBJECT
public:
    explicit PlotItemStageInjectedVolumeHist(QObject* parent = nullptr);
};

class PlotItemStageInjectedProppantHist final : public plotitems::HistoryChartOf<PlotItemStageInjectedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemStageInjectedProppantHist(QObject* parent = nullptr);
};

class PlotItemStagePlacedProppantHist final : public plotitems::HistoryChartOf<PlotItemStagePlacedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemStagePlacedProppantHist(QObject* parent = nullptr);
};

class PlotItemStageVolumeHist final : public plotitems::HistoryChartOf<PlotItemStageVolumeHist> {
    Q_OBJECT
public:
    explicit PlotItemStageVolumeHist(QObject* parent = nullptr);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemStageFEVolChangeHistory;
using ::PlotItemStageRelUnbalVolHistory;
using ::PlotItemStageTotalCarterLeakoffHist;
using ::PlotItemStageUnbalVolHistory;
using ::PlotItemStageInjectedVolumeHist;
using ::PlotItemStageInjectedProppantHist;
using ::PlotItemStagePlacedProppantHist;
using ::PlotItemStageVolumeHist;
} // namespace plotitems
