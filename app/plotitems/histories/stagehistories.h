#pragma once
// The charts of per-stage histories: every series is one stage, named by its history number
// and stage name, plotted against the simulation time.

#include "tablehistorychart.h"

#include <vector>

namespace plotitems {

class PlotItemStageFEVolChangeHistory final : public HistoryChartOf<PlotItemStageFEVolChangeHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageFEVolChangeHistory(QObject* parent = nullptr);
};

class PlotItemStageRelUnbalVolHistory final : public HistoryChartOf<PlotItemStageRelUnbalVolHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageRelUnbalVolHistory(QObject* parent = nullptr);
};

class PlotItemStageTotalCarterLeakoffHist final : public HistoryChartOf<PlotItemStageTotalCarterLeakoffHist> {
    Q_OBJECT
public:
    explicit PlotItemStageTotalCarterLeakoffHist(QObject* parent = nullptr);
};

class PlotItemStageUnbalVolHistory final : public HistoryChartOf<PlotItemStageUnbalVolHistory> {
    Q_OBJECT
public:
    explicit PlotItemStageUnbalVolHistory(QObject* parent = nullptr);
};

class PlotItemStageInjectedVolumeHist final : public HistoryChartOf<PlotItemStageInjectedVolumeHist> {
    Q_OBJECT
public:
    explicit PlotItemStageInjectedVolumeHist(QObject* parent = nullptr);
};

class PlotItemStageInjectedProppantHist final : public HistoryChartOf<PlotItemStageInjectedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemStageInjectedProppantHist(QObject* parent = nullptr);
};

class PlotItemStagePlacedProppantHist final : public HistoryChartOf<PlotItemStagePlacedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemStagePlacedProppantHist(QObject* parent = nullptr);
};

class PlotItemStageVolumeHist final : public HistoryChartOf<PlotItemStageVolumeHist> {
    Q_OBJECT
public:
    explicit PlotItemStageVolumeHist(QObject* parent = nullptr);
};

} // namespace plotitems
