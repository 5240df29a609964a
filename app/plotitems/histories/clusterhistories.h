#pragma once
// The charts of per-cluster histories: every series is one perforation cluster, named and
// coloured as the cluster is everywhere, and the time axis may start at a stage's start.

#include "tablehistorychart.h"

#include <vector>

namespace plotitems {

class PlotItemClusterAverageVelocityHistory final : public HistoryChartOf<PlotItemClusterAverageVelocityHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterAverageVelocityHistory(QObject* parent = nullptr);
};

class PlotItemClusterPressurePresDropHistory final : public HistoryChartOf<PlotItemClusterPressurePresDropHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterPressurePresDropHistory(QObject* parent = nullptr);
};

class PlotItemClusterVolumeHistory final : public HistoryChartOf<PlotItemClusterVolumeHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterVolumeHistory(QObject* parent = nullptr);
};

class PlotItemClusterTotalCarterLeakoffHist final : public HistoryChartOf<PlotItemClusterTotalCarterLeakoffHist> {
    Q_OBJECT
public:
    explicit PlotItemClusterTotalCarterLeakoffHist(QObject* parent = nullptr);
};

class PlotItemClusterVolumeChangeHistory final : public HistoryChartOf<PlotItemClusterVolumeChangeHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterVolumeChangeHistory(QObject* parent = nullptr);
};

class PlotItemsClusterFlowRateHistory final : public HistoryChartOf<PlotItemsClusterFlowRateHistory> {
    Q_OBJECT
public:
    explicit PlotItemsClusterFlowRateHistory(QObject* parent = nullptr);
};

class PlotItemClusterPressureHistory final : public HistoryChartOf<PlotItemClusterPressureHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterPressureHistory(QObject* parent = nullptr);
};

class PlotItemClusterPlacedProppantHist final : public HistoryChartOf<PlotItemClusterPlacedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemClusterPlacedProppantHist(QObject* parent = nullptr);
};

} // namespace plotitems
