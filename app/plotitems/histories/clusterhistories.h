#pragma once
// The charts of per-cluster histories: every series is one perforation cluster, named and
// coloured as the cluster is everywhere, and the time axis may start at a stage's start.

#include "tablehistorychart.h"

#include <vector>

class PlotItemClusterAverageVelocityHistory final : public plotitems::HistoryChartOf<PlotItemClusterAverageVelocityHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterAverageVelocityHistory(QObject* parent = nullptr);
};

class PlotItemClusterPressurePresDropHistory final : public plotitems::HistoryChartOf<PlotItemClusterPressurePresDropHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterPressurePresDropHistory(QObject* parent = nullptr);
};

class PlotItemClusterVolumeHistory final : public plotitems::HistoryChartOf<PlotItemClusterVolumeHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterVolumeHistory(QObject* parent = nullptr);
};

class PlotItemClusterTotalCarterLeakoffHist final : public plotitems::HistoryChartOf<PlotItemClusterTotalCarterLeakoffHist> {
    Q_OBJECT
public:
    explicit PlotItemClusterTotalCarterLeakoffHist(QObject* parent = nullptr);
};

class PlotItemClusterVolumeChangeHistory final : public plotitems::HistoryChartOf<PlotItemClusterVolumeChangeHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterVolumeChangeHistory(QObject* parent = nullptr);
};

class PlotItemsClusterFlowRateHistory final : public plotitems::HistoryChartOf<PlotItemsClusterFlowRateHistory> {
    Q_OBJECT
public:
    explicit PlotItemsClusterFlowRateHistory(QObject* parent = nullptr);
};

class PlotItemClusterPressureHistory final : public plotitems::HistoryChartOf<PlotItemClusterPressureHistory> {
    Q_OBJECT
public:
    explicit PlotItemClusterPressureHistory(QObject* parent = nullptr);
};

class PlotItemClusterPlacedProppantHist final : public plotitems::HistoryChartOf<PlotItemClusterPlacedProppantHist> {
    Q_OBJECT
public:
    explicit PlotItemClusterPlacedProppantHist(QObject* parent = nullptr);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemClusterAverageVelocityHistory;
using ::PlotItemClusterPressurePresDropHistory;
using ::PlotItemClusterVolumeHistory;
using ::PlotItemClusterTotalCarterLeakoffHist;
using ::PlotItemClusterVolumeChangeHistory;
using ::PlotItemsClusterFlowRateHistory;
using ::PlotItemClusterPressureHistory;
using ::PlotItemClusterPlacedProppantHist;
} // namespace plotitems
