// Perforation clusters of a borehole's stages: placing them on the segments, with their
// histories and joints, and the display text of a cluster key.

#include "modeldata/modeldata.h"

#include "modeldata/unitconversion.h"
#include "ostrel005_64/orientation.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QStringList>

#include <memory>

namespace voduzavavedur {

namespace {

using kavoro::DVect;


// A stage depth within this distance of a segment's range still belongs to the segment, so a
// depth on the joint of two segments goes to the earlier one despite rounding.
constexpr double kDepthTolerance = 0.0001;

QString fromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}


// The cluster histories a design asks for, in the order they are appended to the model.
struct HistoryFlag {
    bool ClusterDesign::*flag;
    History::HistType type;
};
constexpr HistoryFlag kClusterHistories[] = {
    {&ClusterDesign::installFlowRateHistory, History::ClusterFlowRate},
    {&ClusterDesign::installPressureHistory, History::ClusterPressure},
    {&ClusterDesign::installPressureDropHistory, History::ClusterPressureDrop},
    {&ClusterDesign::installFractureAreaHistory, History::FractureArea},
    {&ClusterDesign::installVolumeHistory, History::ClusterVolume},
};

} // namespace

int ModelData::createBoreholeClusters(kavoro::IKernelOutput* output, const std::string& wellName,
                                      QVector<StageMeasureDepth> stages,
                                      QMap<QString, QPair<QString, QList<Segment>>>& segmentsByStage,
                                      ZvBorehole& borehole) {
    auto inform = [output](const QString& message) {
        if (output) output->information(message);
    };
    const QString well = fromLatin1(wellName);
    // The well build appends the borehole after this call, so its number is one past the list;
    // the kernel's merge of stage designs passes a borehole already listed and keeps that rule.
    const int boreholeNumber = static_cast<int>(boreholes.size()) + 1;

    int created = 0;
    int specified = 0;
    std::size_t cursor = 0;      // the segment clusters are placed on; only moves forward
    int segmentNumber = 1;       // 1-based position of the cursor's segment

    for (const StageMeasureDepth& stage : stages) {
        // Look-ups by find, never by subscript: a missing design must not be inserted as a
        // default one and then silently used.
        const auto stageDesign = stageDesigns.constFind(stage.stageDesignName);
        if (stageDesign == stageDesigns.cend()) {
            inform(QStringLiteral("Error - borehole will not be created!\n Stage Design '%1' cannot be found on "
                                  "Stage Design table.")
                       .arg(stage.stageDesignName));
            return -1;
        }
        const StageDesign& design = stageDesign.value();
        const int wanted = design.clusterCount;
        specified += wanted;
        if (wanted <= 0) continue;

        // A stage that places no cluster needs no cluster design, so the check waits until now.
        const auto clusterDesignIt = clusterDesigns.find(design.clusterDesignName);
        if (clusterDesignIt == clusterDesigns.end()) {
            inform(QStringLiteral("Error - borehole will not be created!\n Cluster Design '%1' of Stage Design '%2' "
                                  "cannot be found on Cluster Design table.")
                       .arg(fromLatin1(design.clusterDesignName), stage.stageDesignName));
            return -1;
        }
        const ClusterDesign& clusterDesign = clusterDesignIt->second;
        const QString clusterDesignName = fromLatin1(design.clusterDesignName);
        const double spacing = design.clusterSpacing;

        double depth = stage.measuredDepth;
        int placed = 0;
        while (placed < wanted && cursor < borehole.segments.size()) {
            Segment& segment = borehole.segments[cursor];
            const DVect start = segment.start();
            const DVect chord = segment.end() - start;
            const double length = chord.mag();
            const double lo = segment.measuredDepth - kDepthTolerance;
            const double hi = lo + length + 2.0 * kDepthTolerance;
            const DVect u = length > 0.0 ? chord / length : chord;

            if (depth >= lo) {
                while (depth <= hi && placed < wanted) {
                    const double t = depth - lo;
                    const DVect origin = start + u * t;

                    Cluster cluster = clusterDesign.cluster;
                    cluster.originEast = origin.x();
                    cluster.originNorth = origin.y();
                    cluster.originUp = origin.z();
                    cluster.distanceFromSegmentStart = t;
                    cluster.stageName = stage.stageName;
                    segment.clusters.push_back(cluster);
                    const int clusterNumber = static_cast<int>(segment.clusters.size());

                    if (!stage.stageDesignName.isEmpty()) {
                        // The piece of hole the cluster stands for: one spacing either side.
                        Segment piece = segment;
                        piece.setEnds(origin - u * spacing, origin + u * spacing);
                        auto entry = segmentsByStage.find(stage.stageName);
                        if (entry == segmentsByStage.end())
                            entry = segmentsByStage.insert(stage.stageName,
                                                           qMakePair(stage.stageDesignName, QList<Segment>()));
                        entry->second.append(piece);
                    }
                    ++created;

                    const QString key = QStringLiteral("%1-%2-%3")
                                            .arg(boreholeNumber)
                                            .arg(segmentNumber)
                                            .arg(clusterNumber);
                    const QString historyName = QStringLiteral("%1-%2-%3-%4")
                                                    .arg(well, stage.stageName, clusterDesignName,
                                                         QString::number(clusterNumber));
                    for (const HistoryFlag& h : kClusterHistories) {
                        if (!(clusterDesign.*(h.flag))) continue;
                        History history;
                        history.type = h.type;
                        history.name = historyName;
                        history.referencePoint = origin;
                        history.clusterIndex = key;
                        histories.push_back(history);
                    }

                    if (clusterDesign.installJoint) {
                        // The joint is the plane across the hole: its normal is the hole's
                        // direction.  A zero-length segment gives a zero normal, which reads
                        // as a horizontal plane (dip 0, dip direction 0).
                        auto joint = std::make_unique<JointSetStat>(clusterDesign.joint);
                        joint->referencePoint = origin;
                        const kavoro::DVect2 dipDD = kavoro::Orientation3::getDipDDFromNorm(u);
                        joint->dipAngle = Distribution(dipDD.x() / units::kRadiansPerDegree, 0.0, QString());
                        joint->dipDirection = Distribution(dipDD.y() / units::kRadiansPerDegree, 0.0, QString());
                        joint->radius = Distribution(clusterDesign.jointRadiusFactor * clusterDesign.cluster.radius,
                                                     0.0, QString());
                        joint->crackInitialization = true;
                        joint->fromWellTrajectoryBuild = true;
                        joint->usesGlobalCoordinate = borehole.usesGlobalCoordinate;
                        jointSets.push_back(joint.get());
                        joint.release();
                    }

                    ++placed;
                    depth += spacing;
                    if (depth < lo) break;
                }
            }
            // Whatever stopped the placement on this segment (depth beyond its end, before its
            // start, or not a number), the rest of the stage lies further along the hole.
            if (placed < wanted) {
                ++cursor;
                ++segmentNumber;
            }
        }
    }

    if (created != specified)
        inform(QStringLiteral("The number of clusters created for this borehole (%1) is less than the number specified "
                              "in the well design (%2)\nThe well was built, but please check the well design")
                   .arg(created)
                   .arg(specified));
    return created;
}

// Mode 0 is the only form the callers use; every mode gives it.
QString ModelData::clusterDisplayName(const QString& key, int /*mode*/) const {
    const QStringList parts = key.split(QLatin1Char('-'));
    bool isNumber = false;
    const int boreholeNumber = parts.front().toInt(&isNumber);
    if (!isNumber || boreholeNumber < 1 || boreholeNumber > static_cast<int>(boreholes.size())) return key;

    const ZvBorehole& borehole = boreholes[static_cast<std::size_t>(boreholeNumber - 1)];
    QString text = borehole.name.isEmpty() ? parts.front() : borehole.name;

    // The stage: a completed segment carries its own; a plain one takes the cluster's.
    QString stage;
    if (parts.size() > 1) {
        const int segmentNumber = parts.at(1).toInt(&isNumber);
        if (isNumber && segmentNumber >= 1 && segmentNumber <= static_cast<int>(borehole.segments.size())) {
            const Segment& segment = borehole.segments[static_cast<std::size_t>(segmentNumber - 1)];
            if (segment.type == Segment::OpenHole || segment.type == Segment::PerforationTunnels) {
                stage = segment.stageName;
            } else if (parts.size() > 2) {
                const int clusterNumber = parts.at(2).toInt(&isNumber);
                if (isNumber && clusterNumber >= 1 && clusterNumber <= static_cast<int>(segment.clusters.size()))
                    stage = segment.clusters[static_cast<std::size_t>(clusterNumber - 1)].stageName;
            }
        }
    }
    if (!stage.isEmpty()) text += QLatin1Char('-') + stage;
    for (qsizetype i = 1; i < parts.size(); ++i) text += QLatin1Char('-') + parts.at(i);
    return text;
}

} // namespace voduzavavedur
