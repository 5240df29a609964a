// Diversion balls: balls dropped into the perforation clusters between two runs seat in their
// perforations, and the pipes that leave a cluster (its exit pipes) are closed in proportion
// to the perforations plugged.  Two placement regimes: ranked by injection rate (full flow)
// or by cluster volume (simplified cluster logic).

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "operations/operationsupport.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/simplifiedlogic.h"
#include "wellbore/simplifiedstep.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// The fluid joints of the considered clusters and the exit pipes of each: pipes with exactly
// one end among those joints, in the network's pipe order.
struct ClusterPipes {
    // Keyed by joint address and used for look-ups only, so the maps are good for one call, while
    // the network and the clusters stay as they are.
    QHash<const FJoint*, Clust*> clusterOf;
    QHash<Clust*, std::vector<Pipe*>> exits;

    // A cluster whose joints have no pipe leading out has no entry. The shared empty list lets
    // such a cluster be returned by reference like the others, and callers then close nothing.
    const std::vector<Pipe*>& exitsOf(Clust* c) const {
        static const std::vector<Pipe*> none;
        auto it = exits.constFind(c);
        return it != exits.constEnd() ? *it : none;
    }
};

// The perforation test also protects the partial-plugging arithmetic below, which divides by
// perforationCount().
bool isCandidate(const Clust& c) { return c.perforationCount() != 0 && !isFullyPlugged(c); }

// With candidatesOnly set the result depends on ballsPlugged, so the maps must be collected before
// balls are placed.
ClusterPipes collectClusterPipes(const std::vector<std::unique_ptr<Clust>>& clusters, const FluidJoint& network,
                                 bool candidatesOnly) {
    ClusterPipes maps;
    // A joint inside two clusters belongs to the later one.
    for (const auto& c : clusters) {
        // Joints of a skipped cluster count as outside. A pipe from a candidate to a fully plugged
        // cluster is therefore an exit of the candidate.
        if (candidatesOnly && !isCandidate(*c)) continue;
        for (IFJoint* j : c->getFJointsInside()) maps.clusterOf.insert(static_cast<const FJoint*>(j), c.get());
    }
    for (Pipe* p : network.pipes()) {
        Clust* c1 = maps.clusterOf.value(p->joint1, nullptr);
        Clust* c2 = maps.clusterOf.value(p->joint2, nullptr);
        // Equal means both ends are in clusters or neither is. A pipe linking two considered
        // clusters is thus nobody's exit, just like one inside a single cluster.
        if ((c1 == nullptr) == (c2 == nullptr)) continue;
        maps.exits[c1 != nullptr ? c1 : c2].push_back(p);
    }
    return maps;
}

// The flow rate is zeroed together with the flag, so the pipe does not keep the rate it had while
// open.
void closePipe(Pipe* p) {
    p->flowRate = 0.0;
    p->impermeable = true;
}

// Sorts (key, value) pairs largest key first; equal keys keep their order.
template <class T>
void sortLargestFirst(std::vector<std::pair<double, T>>& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

// One line per cluster with its perforations and balls, in lattice order.
QStringList reportClusterPlugging(const std::vector<std::unique_ptr<Clust>>& clusters, const ModelData* model) {
    if (clusters.empty()) return {QStringLiteral("No clusters defined in this model")};
    QStringList lines;
    for (const auto& c : clusters) {
        const QString name =
            model != nullptr ? model->clusterDisplayName(c->getPrintableIndex(), 0) : c->getPrintableIndex();
        // A cluster without perforations has nothing to plug.
        const double share =
            c->perforationCount() != 0 ? 100.0 * double(c->ballsPlugged) / double(c->perforationCount()) : 0.0;
        // With 3 balls in 8 perforations the line ends in "37.50% plugged".
        lines << QStringLiteral("Cluster %1; No. perf = %2; Diversion balls added = %3; %4% plugged")
                     .arg(name)
                     .arg(c->perforationCount())
                     .arg(c->ballsPlugged)
                     .arg(share, 0, 'f', 2);
    }
    return lines;
}

} // namespace

// The messages start with the regime, followed by either the error or the cluster report. False
// means the network the regime needs is absent; a call that places no ball, for example with balls
// below 1 or no candidate cluster, still returns true.
bool Lattice::injectDiversionBalls(int balls, bool simplified, QStringList& messages) {
    messages.clear();
    messages << (simplified ? QStringLiteral("Plugging balls - simplified toughness dominated regime (base on "
                                             "cluster incremental volume)")
                            : QStringLiteral("Plugging balls - regular fluid regime (base on cluster injection rate)"));
    FluidJoint* network = fluidNetwork_;
    QString error;
    bool ok = true;
    if (!simplified) {
        if (network == nullptr || network->pipes().isEmpty()) {
            error = QStringLiteral("No balls were injected. No pipes were found on the model.");
            ok = false;
        } else {
            // The pipe map and the ranking apply the same candidate test before any ballsPlugged
            // changes, so they cover the same clusters.
            const ClusterPipes maps = collectClusterPipes(ownedClusters_, *network, true);
            std::vector<std::pair<double, Clust*>> ranking;
            for (const auto& c : ownedClusters_) {
                if (!isCandidate(*c)) continue;
                double rate = 0.0;
                for (IFJoint* j : c->getFJointsInside()) rate += j->getFlowRate(false);
                ranking.emplace_back(rate, c.get());
            }
            // The list is consumed from its back, which holds the smallest rate. Among equal rates
            // the cluster later in lattice order is therefore served first.
            sortLargestFirst(ranking);
            // The cluster taking the least fluid is served first.
            int remaining = balls;
            while (remaining >= 1 && !ranking.empty()) {
                Clust* c = ranking.back().second;
                ranking.pop_back();
                const int open = c->perforationCount() - c->ballsPlugged;
                const std::vector<Pipe*>& exits = maps.exitsOf(c);
                // An exact fit counts as full. With 25 balls and open counts of 10, 12 and 20 in
                // serving order, the first two clusters fill up, 15 and then 3 balls being left,
                // and the third is plugged in part.
                if (remaining >= open) {
                    for (Pipe* p : exits) closePipe(p);
                    remaining -= open;
                    c->ballsPlugged = c->perforationCount();
                    continue;
                }
                const double f = double(remaining) / double(c->perforationCount());
                const auto plugged = static_cast<int>(double(c->perforationCount()) * f);
                if (plugged != 0) {
                    c->ballsPlugged = std::min(c->ballsPlugged + plugged, c->perforationCount());
                    std::vector<std::pair<double, Pipe*>> byFlow;
                    for (Pipe* p : exits)
                        byFlow.emplace_back(p->joint1->getFlowRate(false) + p->joint2->getFlowRate(false), p);
                    sortLargestFirst(byFlow);
                    // The product is cut to whole pipes: 5 exits at a share of 0.3 give 1.5, so
                    // one pipe closes. Counting from the back of the list closes the exits with
                    // the least flow at their two joints.
                    const auto close = static_cast<std::size_t>(double(byFlow.size()) * f);
                    for (std::size_t k = 0; k < close; ++k) closePipe(byFlow[byFlow.size() - 1 - k].second);
                }
                // The last balls went to this cluster, so the loop ends here.
                remaining = -1;
            }
        }
    } else if (network == nullptr) {
        error = QStringLiteral("Fluid mode not initialized.");
        ok = false;
    } else {
        ClusterVolumeSums sums;
        sums.update(*network, *this, 0.0, operations::sumsInnerJointsOnly(*this));
        std::vector<std::pair<double, Clust*>> ranking;
        for (const auto& c : ownedClusters_)
            if (isCandidate(*c)) ranking.emplace_back(c->volume, c.get());
        // Here the list is read from the front, so the cluster with the largest volume is served
        // first, the opposite end from the flow regime.
        sortLargestFirst(ranking);
        const ClusterPipes maps = collectClusterPipes(ownedClusters_, *network, true);
        int remaining = balls;
        for (std::size_t next = 0; next < ranking.size() && remaining >= 1; ++next) {
            Clust* c = ranking[next].second;
            const int open = c->perforationCount() - c->ballsPlugged;
            const std::vector<Pipe*>& exits = maps.exitsOf(c);
            if (remaining >= open) {
                for (Pipe* p : exits) closePipe(p);
                c->ballsPlugged = c->perforationCount();
                c->pluggedVolume = c->volume;
                remaining -= open;
                continue;
            }
            // The total includes balls from earlier calls and stays below the perforation count,
            // because remaining is less than open.
            const int total = c->ballsPlugged + remaining;
            c->ballsPlugged = total;
            // With 10 perforations, 4 already plugged, 3 balls left and 6 exits, 7 / 10 * 6 = 4.2
            // closes four pipes. They are taken in network order, so pipes closed by an earlier
            // call are counted again rather than added to.
            const auto close = static_cast<std::size_t>(double(total) / double(c->perforationCount()) *
                                                        double(exits.size()));
            for (std::size_t k = 0; k < close && k < exits.size(); ++k) closePipe(exits[k]);
            break;
        }
        // The simplified logic belongs to the global object, so its stage volumes are updated only
        // for the lattice that object holds, and after the plugging is complete. The context
        // points at the local sums, which live until the end of this branch.
        if (Global* global = Global::instance; global != nullptr && global->lattice() == this) {
            SimplifiedStepContext context;
            context.model = model_;
            context.lattice = this;
            context.network = network;
            context.sums = &sums;
            global->simplifiedLogic().updateStageVolumes(false, false, context);
        }
    }
    if (!ok)
        messages << error;
    else
        messages << reportClusterPlugging(ownedClusters_, model_);
    return ok;
}

// Unlike the injection, this appends to messages without clearing them.
bool Lattice::removeDiversionBalls(QStringList& messages) {
    FluidJoint* network = fluidNetwork_;
    bool opened = false;
    if (network != nullptr && !network->pipes().isEmpty()) {
        // Fully plugged clusters must be included here: the candidate filter would leave them out
        // and their exits would stay closed.
        const ClusterPipes maps = collectClusterPipes(ownedClusters_, *network, false);
        for (const auto& exits : maps.exits)
            for (Pipe* p : exits) p->impermeable = false;
        opened = true;
    }
    // The ball counts are reset even when the network has no pipes, but stay untouched without a
    // network.
    if (network != nullptr)
        for (const auto& c : ownedClusters_) c->ballsPlugged = 0;
    // A network with pipes is enough for success, even without clusters; the report then says that
    // none are defined.
    if (opened || (network != nullptr && !ownedClusters_.empty())) {
        messages << reportClusterPlugging(ownedClusters_, model_);
        return true;
    }
    messages << QStringLiteral("Failed to plug clusters");
    return false;
}

} // namespace voduzavavedur
