// The lattice block of the model-state file: the lattice's own values, its material table,
// its nodes, joint records and springs, the calibration source, the search structures'
// sizing, boreholes and clusters, the microcrack area histories, the acoustic-emission
// events, the latency list and the spring models' own states, always in this order.  A
// restore rebuilds the search structures and relinks springs to their events.

#include "lattice/latticeblock.h"

#include "driver/global.h"
#include "facade/aevents.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/borehole.h"
#include "lattice/ispringmodel.h"
#include "lattice/jointprop.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "wellbore/clust.h"

#include <QHash>

#include <mpi.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace voduzavavedur {

namespace {

// The minor version of the lattice block this build writes.
constexpr std::int32_t kMinorVersion = 12;
// The lattice constant that scales the spring cell space's search margin.
constexpr int kSpringDistanceConstant = 14;
// Smallest saved sizes, used to refuse counts that the rest of the file cannot hold.
constexpr std::uint64_t kMaterialRecordBytes = 113;
constexpr std::uint64_t kHistoryEntryBytes = 16;
constexpr std::uint64_t kEventRecordBytes = 72;
constexpr std::uint64_t kSpringModelEntryBytes = 8;
constexpr std::uint64_t kSourceIndexBytes = 8;

bool decomposedModel() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

// Runs one part of the block.  Under a decomposition every process then waits for all the
// others and learns whether the part failed on any of them, so that all processes end the
// block together instead of some waiting in its next collective call.
void runPart(bool decomposed, const char* what, const std::function<void()>& part) {
    if (decomposed)
        agreeAcrossRanks(what, part);
    else
        part();
}

[[noreturn]] void refuseCount(const char* what, qlonglong count) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: %1 %2 is out of range; the file is "
                                           "damaged."),
                            QString::fromLatin1(what), count);
}

// A count read from the file: not negative and no more records than the bytes left hold.
void checkCount(Archive& ar, qlonglong count, std::uint64_t recordBytes, const char* what) {
    if (count < 0) refuseCount(what, count);
    ar.requireAvailable(static_cast<std::uint64_t>(count), recordBytes, what);
}

// A material row in the file's order: the first five values, the isotropic permeability,
// the sixth value, the toughness coefficient, the permeability tensor, the anisotropy switch.
void archiveMaterialRow(Archive& ar, LatticeMaterialParameters::Row& row) {
    using P = LatticeMaterialParameters;
    for (int i = 0; i < 5; ++i) Archive::archiveDouble(ar, row[static_cast<std::size_t>(i)]);
    Archive::archiveDouble(ar, row[P::Permeability]);
    Archive::archiveDouble(ar, row[5]);
    Archive::archiveDouble(ar, row[P::ToughnessForce]);
    const std::size_t t = P::PermeabilityTensor;
    kavoro::SymTensor tensor(row[t], row[t + 1], row[t + 2], row[t + 3], row[t + 4], row[t + 5]);
    Archive::archiveSymTensor(ar, tensor);
    bool anisotropic = row[P::AnisotropyFlag] != 0.0;
    Archive::archiveBool(ar, anisotropic);
    if (ar.storing()) return;
    for (int i = 0; i < 6; ++i) row[t + static_cast<std::size_t>(i)] = tensor[i];
    row[P::AnisotropyFlag] = anisotropic ? 1.0 : 0.0;
}

// The source nodes of a decomposed model as the file lists them: every process's own source
// nodes (a ghost is its owner's), gathered by global id, as their places in the file in
// ascending order, which is the order of the nodes in one process.  The places are known on
// rank 0, which writes them.  Collective.
std::vector<std::int64_t> savedSourceNodes(const SourcePlane& source, const IMPIDomain& domain,
                                           const Lattice& lattice) {
    const NodeArray& nodes = lattice.getNodes();
    std::vector<qint64> own;
    own.reserve(source.nodeIndices.size());
    for (const std::int32_t index : source.nodeIndices) {
        if (index < 0 || index >= nodes.size()) continue;
        const Node* node = nodes[static_cast<NodeArray::Position>(index)];
        if (node == nullptr || domain.isIn(node, nullptr, nullptr) != 1) continue;
        own.push_back(domain.getNodeGlobalID(index));
    }
    const std::vector<qint64> all = didodave::allGathered(own, QStringLiteral("gathering the calibration platen"));
    std::vector<std::int64_t> places;
    if (domain.getRank() != 0) return places;
    places.reserve(all.size());
    for (const qint64 id : all) {
        const std::int64_t place = id >= 0 ? lattice.savedNodeIndex(id) : -1;
        if (place < 0)
            throw kavoro::Exception(QStringLiteral("Unable to save the model state: source node %1 is not among the "
                                                   "saved nodes."),
                                    static_cast<qlonglong>(id));
        places.push_back(place);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The calibration source record.  Restored indices must name nodes of the lattice, since the
// motion step reads the nodes by them.
// Under a decomposition the indices travel as the nodes' places in the file: the file lists the
// source nodes of every process, and each restoring process keeps the source nodes it holds.
// Collective when storing a decomposed model.
void archiveSourcePlane(Archive& ar, SourcePlane& source, std::int64_t nodeCount, const Lattice& lattice) {
    const IMPIDomain* domain = decomposedModel() ? LatticeInterface::me_->MPIDomain() : nullptr;
    Archive::archiveInt(ar, source.axis);
    Archive::archiveVector3(ar, source.point);
    Archive::archiveVector3(ar, source.normal);
    Archive::archiveDouble(ar, source.value1);
    Archive::archiveDouble(ar, source.value2);
    if (ar.storing()) {
        std::vector<std::int64_t> values;
        if (domain != nullptr) {
            values = savedSourceNodes(source, *domain, lattice);
        } else {
            values.assign(source.nodeIndices.begin(), source.nodeIndices.end());
        }
        if (values.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw kavoro::Exception(QStringLiteral("Unable to save the model state: %1 source nodes do not fit the "
                                                   "file."),
                                    static_cast<qlonglong>(values.size()));
        std::int32_t count = static_cast<std::int32_t>(values.size());
        Archive::archiveInt(ar, count);
        for (std::int64_t value : values) Archive::archiveInt64(ar, value);
        return;
    }
    std::int32_t count = 0;
    Archive::archiveInt(ar, count);
    checkCount(ar, count, kSourceIndexBytes, "the source node count");
    std::vector<std::int32_t> indices;
    indices.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int64_t value = 0;
        Archive::archiveInt64(ar, value);
        if (domain != nullptr) {
            const qint64 local = value >= 0 ? domain->getNodeLocalID(value) : -1;
            if (local >= 0 && local < nodeCount) indices.push_back(static_cast<std::int32_t>(local));
            continue;
        }
        if (value < 0 || value >= nodeCount)
            throw kavoro::Exception(QStringLiteral("Unable to restore the model state: source node %1 is not one of "
                                                   "the %2 nodes of the lattice; the file is damaged."),
                                    static_cast<qlonglong>(value), static_cast<qlonglong>(nodeCount));
        indices.push_back(static_cast<std::int32_t>(value));
    }
    source.nodeCount = static_cast<std::int32_t>(indices.size());
    source.nodeIndices = std::move(indices);
}

// One microcrack area history, keyed in the file by the borehole, segment and cluster
// indices of each entry's cluster; restored entries go to the first cluster of clusters that
// matches them in model.
void archiveMicrocrackAreaHistory(Archive& ar, QMap<ICluster*, QVector<double>>& history,
                                  const std::vector<std::unique_ptr<Clust>>& clusters, const ModelData& model) {
    std::int32_t count = static_cast<std::int32_t>(history.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        // The map is ordered by the clusters' addresses, which differ from run to run: the
        // entries are written in the order of the cluster ids (then of the lattice's cluster
        // list), so that the same model always saves to the same bytes.
        std::vector<std::pair<const Clust*, const QVector<double>*>> entries;
        entries.reserve(static_cast<std::size_t>(history.size()));
        for (auto it = history.cbegin(); it != history.cend(); ++it) {
            const auto owner = std::find_if(clusters.begin(), clusters.end(),
                                            [&](const std::unique_ptr<Clust>& c) { return c.get() == it.key(); });
            if (owner == clusters.end())
                throw kavoro::Exception(QStringLiteral("Unable to save the model state: a microcrack area history "
                                                       "belongs to no cluster of the lattice."));
            entries.emplace_back(owner->get(), &it.value());
        }
        const auto position = [&](const Clust* c) {
            return std::find_if(clusters.begin(), clusters.end(),
                                [c](const std::unique_ptr<Clust>& owned) { return owned.get() == c; }) -
                   clusters.begin();
        };
        std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            if (a.first->id() != b.first->id()) return a.first->id() < b.first->id();
            return position(a.first) < position(b.first);
        });
        for (const auto& [owner, values] : entries) {
            std::int32_t borehole = owner->boreholeIndex();
            std::int32_t segment = owner->segmentIndex();
            std::int32_t cluster = owner->clusterIndex();
            Archive::archiveInt(ar, borehole);
            Archive::archiveInt(ar, segment);
            Archive::archiveInt(ar, cluster);
            QVector<double> copy = *values;
            Archive::archiveQVector(ar, copy);
        }
        return;
    }
    history.clear();
    if (count == 0) return;
    checkCount(ar, count, kHistoryEntryBytes, "the microcrack area history count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t borehole = 0, segment = 0, cluster = 0;
        Archive::archiveUInt(ar, borehole);
        Archive::archiveUInt(ar, segment);
        Archive::archiveUInt(ar, cluster);
        QVector<double> values;
        Archive::archiveQVector(ar, values);
        const ClusterKey key{static_cast<std::int32_t>(borehole), static_cast<std::int32_t>(segment),
                             static_cast<std::int32_t>(cluster)};
        const auto match = std::find_if(clusters.begin(), clusters.end(),
                                        [&](const std::unique_ptr<Clust>& c) { return c->matches(key, model); });
        if (match == clusters.end())
            throw kavoro::Exception(QStringLiteral("Failure restoring Microcrack Area History data!"));
        history.insert(match->get(), values);
    }
}

template <class Event>
void archiveEvents(Archive& ar, QList<AE*>& events, const ILattice& lattice, const char* what) {
    std::int32_t count = static_cast<std::int32_t>(events.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (AE* event : events) event->archive(ar, &lattice);
        return;
    }
    for (AE* event : events) delete event;
    events.clear();
    checkCount(ar, count, kEventRecordBytes, what);
    for (std::int32_t i = 0; i < count; ++i) {
        auto* event = new Event;
        try {
            event->archive(ar, &lattice);
        } catch (...) {
            delete event;
            throw;
        }
        events.append(event);
    }
}

// Smallest stored borehole and cluster blocks.
constexpr std::uint64_t kBoreholeBlockBytes = 3 * 8 + 4 + 4 + 4;
constexpr std::uint64_t kClusterBlockBytes = 280;

} // namespace

void Lattice::archiveBoreholesAndClusters(Archive& ar) {
    std::uint32_t boreholeCount = static_cast<std::uint32_t>(boreholes_.size());
    Archive::archiveUInt(ar, boreholeCount);
    if (ar.storing()) {
        for (Borehole* borehole : boreholes_) borehole->archive(ar, *this);
    } else {
        checkCount(ar, boreholeCount, kBoreholeBlockBytes, "the lattice borehole count");
        for (Borehole* borehole : boreholes_) delete borehole;
        boreholes_.clear();
        for (std::uint32_t i = 0; i < boreholeCount; ++i) {
            auto* borehole = new Borehole;
            borehole->id = i + 1;
            borehole->modelIndex = -1;
            boreholes_.push_back(borehole);
            borehole->archive(ar, *this);
        }
    }

    std::uint32_t clusterCount = static_cast<std::uint32_t>(ownedClusters_.size());
    Archive::archiveUInt(ar, clusterCount);
    if (ar.storing()) {
        for (const std::unique_ptr<Clust>& cluster : ownedClusters_) cluster->archive(ar, *this);
        return;
    }
    checkCount(ar, clusterCount, kClusterBlockBytes, "the lattice cluster count");
    clusters_.clear();
    ownedClusters_.clear();
    for (std::uint32_t i = 0; i < clusterCount; ++i) {
        auto cluster = std::make_unique<Clust>(nullptr, kavoro::DVect(0.0), 0.0, QVector<QPair<double, double>>(), 0, 0,
                                               false, 0, 0.0, 0.0, 0.0, 0, 0, kavoro::DVect(0.0), kavoro::DVect(0.0),
                                               QString());
        cluster->setLatticeIndex(static_cast<int>(clusters_.size()));
        Clust* raw = cluster.get();
        ownedClusters_.push_back(std::move(cluster));
        clusters_.push_back(raw);
        raw->archive(ar, *this);
    }
}

void Lattice::updateModelClusterIds(ModelData& model) const {
    for (const std::unique_ptr<Clust>& cluster : ownedClusters_) {
        const int b = cluster->boreholeIndex();
        const int s = cluster->segmentIndex();
        const int c = cluster->clusterIndex();
        // Open-hole and tunnel clusters, and clusters restored without indices, have no record.
        if (b < 0 || s < 0 || c < 0 || b >= static_cast<int>(model.boreholes.size())) continue;
        std::vector<Segment>& segments = model.boreholes[static_cast<std::size_t>(b)].segments;
        if (s >= static_cast<int>(segments.size())) continue;
        std::vector<Cluster>& records = segments[static_cast<std::size_t>(s)].clusters;
        if (c >= static_cast<int>(records.size())) continue;
        records[static_cast<std::size_t>(c)].reservedInt = cluster->id();
    }
}

void Lattice::setUpNodeBucket(const ModelData& model, const Global& global, bool latticeBox) {
    const double a = 3.0 * model.smallestResolution(model.useFieldUnits);
    const double b = global.getResolution();
    const double spacing = std::min(a, b);
    const DriverValues& v = global.values();
    if (latticeBox)
        nodeBucket_->setUp(spacing * spacing * spacing, v.latticeBoxMin, v.latticeBoxMax);
    else
        nodeBucket_->setUp(spacing * spacing * spacing, v.modelBoxMin, v.modelBoxMax);
}

void Lattice::archive(ModelData& model, Archive& ar, Global& global, const LatticeBlockHooks& hooks) {
    if (!hooks.simplifiedLogic)
        throw kavoro::Exception(QStringLiteral("The lattice block needs the model driver's simplified-logic block."));
    model_ = &model;
    if (ar.storing()) {
        archiveBlock(model, ar, global, hooks);
        return;
    }
    try {
        archiveBlock(model, ar, global, hooks);
        updateModelClusterIds(model);
    } catch (...) {
        // A lattice that was read in part must not pass for a restored one.
        discardRestoredState();
        throw;
    }
}

void Lattice::discardRestoredState() {
    clearEvents();
    latencyList_.clear();
    springs_.deleteLastFirst();
    springs_.clear();
    springs_.firstChangeHook();
    springsById_.clear();
    springCount_ = 0;
    deleteNodes();
    for (JointProp* joint : jointProps_) delete joint;
    jointProps_.clear();
    for (Borehole* borehole : boreholes_) delete borehole;
    boreholes_.clear();
    clusters_.clear();
    ownedClusters_.clear();
    microcrackAreaHistoryA_.clear();
    microcrackAreaHistoryB_.clear();
    microcrackAreaSumsA_.clear();
    microcrackAreaSumsB_.clear();
    source_.reset();
    nodeBucket_ = std::make_unique<NodeBucket>();
    springCells_.clear();
}

void Lattice::archiveBlock(const ModelData& model, Archive& ar, Global& global, const LatticeBlockHooks& hooks) {
    const bool storing = ar.storing();
    const bool decomposed = decomposedModel();
    auto progress = [this](int percent) {
        if (output_ != nullptr) output_->progress(percent, QString());
    };

    // Under a decomposition each process keeps tallies of its own share; the file holds their
    // sums (the clusters' leak-off too, which the clusters' records read from wholeTallies).
    SummedTallies sums;
    if (storing && decomposed) {
        refreshWholeTallies();
        sums = *wholeTallies_;
    }

    // The lattice's own values and its material table.
    runPart(decomposed, "the lattice values", [&] {
        // The minor version; later version tests read the facade's restored value.
        if (LatticeInterface::me_ != nullptr) {
            LatticeInterface::me_->archiveMinorVersion(ar);
        } else {
            std::int32_t version = kMinorVersion;
            Archive::archiveInt(ar, version);
        }

        Archive::archiveDouble(ar, timestep_);
        Archive::archiveDouble(ar, periodicOperations_[0].interval);
        Archive::archiveDouble(ar, periodicOperations_[0].due);
        std::int32_t materialCount = materialParameters_.count();
        Archive::archiveInt(ar, materialCount);
        Archive::archiveVector3(ar, savedVectors_[0]);
        Archive::archiveVector3(ar, savedVectors_[1]);
        std::int32_t brickCount = brickNodeCount();
        Archive::archiveInt(ar, brickCount);
        for (double& corner : brickBox_) Archive::archiveDouble(ar, corner);
        std::int32_t broken =
            storing && decomposed ? sums.brokenSprings : brokenSpringCount_.load(std::memory_order_relaxed);
        Archive::archiveInt(ar, broken);
        Archive::archiveBool(ar, rotationalDof_);
        Archive::archiveDouble(ar, periodicOperations_[1].interval);
        Archive::archiveDouble(ar, periodicOperations_[1].due);
        Archive::archiveBool(ar, forcesLocked_);
        Archive::archiveInt(ar, changeCount_);
        if (!storing) {
            if (brickCount < 0) refuseCount("the node-brick count", brickCount);
            restoredBrickNodeCount_ = brickCount;
            brokenSpringCount_.store(broken, std::memory_order_relaxed);
        }

        // Per-layer stimulated areas.
        for (std::size_t i = 0; i < stimulatedAreas_.size(); ++i)
            Archive::archiveQVector(ar, storing && decomposed ? sums.stimulatedAreas[i] : stimulatedAreas_[i]);

        // The material table, read whole before it replaces the old one.
        if (storing) {
            for (int i = 0; i < materialCount; ++i) {
                LatticeMaterialParameters::Row row = materialParameters_.row(i);
                archiveMaterialRow(ar, row);
            }
        } else if (materialCount != 0) {
            checkCount(ar, materialCount, kMaterialRecordBytes, "the material count");
            std::vector<LatticeMaterialParameters::Row> rows(static_cast<std::size_t>(materialCount));
            for (LatticeMaterialParameters::Row& row : rows) {
                row.fill(0.0);
                archiveMaterialRow(ar, row);
            }
            materialParameters_.assign(std::move(rows));
        }
    });

    // Nodes, joint records, springs.
    int nodeCount = 0;
    runPart(decomposed, "the nodes and joint records", [&] {
        nodeCount = archiveNodes(ar);
        archiveJointProps(ar);
        progress(20);
    });
    runPart(decomposed, "the springs", [&] {
        // A save leaves the count as it is: a process of a decomposition writes no springs.
        const int springs = archiveSprings(nodeCount, ar, global);
        if (!storing) springCount_ = springs;
        progress(60);
    });

    runPart(decomposed, "the source, boreholes and clusters", [&] {
        // The calibration source; without one in the file an existing one stays.  A decomposed
        // save gathers the source nodes of every process, so every process takes part when any
        // holds the source (one without it contributes no nodes).
        bool hasSource = source_ != nullptr;
        if (storing && decomposed) {
            int mine = hasSource ? 1 : 0;
            int any = 0;
            didodave::checkMpi(MPI_Allreduce(&mine, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce",
                               QStringLiteral("finding the calibration platen"));
            hasSource = any != 0;
        }
        Archive::archiveBool(ar, hasSource);
        if (hasSource) {
            if (storing) {
                SourcePlane none;
                archiveSourcePlane(ar, source_ ? *source_ : none, static_cast<std::int64_t>(nodes_.size()), *this);
            } else {
                SourcePlane restored = source_ ? *source_ : SourcePlane();
                archiveSourcePlane(ar, restored, static_cast<std::int64_t>(nodes_.size()), *this);
                source_ = std::make_unique<SourcePlane>(std::move(restored));
            }
        }

        // The node bucket's sizing; the id table the events and latency list look up.
        nodeBucket_->archive(ar);
        if (!storing) rebuildSpringIdTable();

        // Boreholes and clusters; the spring id table is complete, so their spring lists
        // resolve at once.  A cluster finds its borehole by id among the boreholes read before
        // it.
        archiveBoreholesAndClusters(ar);
        progress(65);
    });

    runPart(decomposed, "the histories", [&] {
        // The histories; the second map of A is always written empty and merged into A.
        archiveMicrocrackAreaHistory(ar, storing && decomposed ? sums.historyA : microcrackAreaHistoryA_,
                                     ownedClusters_, model);
        QMap<ICluster*, QVector<double>> merged;
        archiveMicrocrackAreaHistory(ar, merged, ownedClusters_, model);
        for (auto it = merged.cbegin(); it != merged.cend(); ++it) microcrackAreaHistoryA_.insert(it.key(), it.value());
        archiveMicrocrackAreaHistory(ar, storing && decomposed ? sums.historyB : microcrackAreaHistoryB_,
                                     ownedClusters_, model);
        if (!storing && decomposed) keepTalliesOnRankZero(*this);
        progress(68);
    });

    runPart(decomposed, "the events", [&] {
        // Events.  Every process of a decomposition reads both lists whole and keeps its share.
        if (storing && decomposed) {
            archiveEventsAcrossRanks(ar, brokenSpringEvents_);
            archiveEventsAcrossRanks(ar, jointSlipEvents_);
        } else {
            archiveEvents<AEBrokenSpring>(ar, brokenSpringEvents_, *this, "the broken-spring event count");
            if (!storing) slipEventsBySpring_.clear();
            archiveEvents<AESlipJoint>(ar, jointSlipEvents_, *this, "the joint-slip event count");
            if (!storing && decomposed) keepRestoredEventShare();
        }

        // Relink springs to their events and rebuild the search structures.
        if (!storing) {
            if (!brokenSpringEvents_.isEmpty()) {
                QHash<std::uint64_t, AEBrokenSpring*> byId;
                for (AE* event : brokenSpringEvents_) byId.insert(event->id(), static_cast<AEBrokenSpring*>(event));
                for (SpringML* spring : springs_)
                    if (spring->eventId() != 0) spring->setEvent(byId.value(spring->eventId(), nullptr));
            }
            // The bucket keeps the layout the file gives, so that a restored model searches (and
            // saves) as the original did; a file without one gets a bucket over the model box.
            springCells_.clear();
            if (nodeBucket_->cellCount() == 0) {
                nodeBucket_ = std::make_unique<NodeBucket>();
                setUpNodeBucket(model, global, false);
            }
            for (NodeArray::Position i = 0; i < nodes_.size(); ++i)
                nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
            springCells_.build(springs_, *nodeBucket_, nodes_,
                               global.getResolution() * global.getLatticeConstants()[kSpringDistanceConstant], false);
        }
        progress(70);
    });

    // The simplified-logic block of the model driver.
    runPart(decomposed, "the simplified cluster logic", [&] {
        hooks.simplifiedLogic(ar);
        progress(71);
    });

    // The latency list (recentbreaks.cpp), then the spring models' own states, in name order.
    runPart(decomposed, "the latency list and spring models", [&] {
        if (decomposed)
            packLatencyAcrossRanks(ar);
        else
            packForArchive(ar);
        archiveSpringModels(model, ar);
    });
}

void Lattice::archiveSpringModels(const ModelData& model, Archive& ar) {
    LatticeInterface* facade = LatticeInterface::me_;
    auto lookup = [facade](const QString& name) -> ISpringModel* {
        return facade != nullptr && !name.isEmpty() ? facade->springModel(name) : nullptr;
    };
    if (ar.storing()) {
        std::map<QString, ISpringModel*> used;
        if (ISpringModel* rock = lookup(model.springModel)) used.emplace(model.springModel, rock);
        for (const Seam* seam : model.seams)
            if (ISpringModel* own = lookup(seam->getSpringModel())) used.emplace(seam->getSpringModel(), own);
        std::int32_t count = static_cast<std::int32_t>(used.size());
        Archive::archiveInt(ar, count);
        for (auto& [name, springModel] : used) {
            QString stored = name;
            Archive::archiveQString(ar, stored);
            // The model writes its own bytes: only the process that writes the file asks it.
            if (ar.writeEnabled()) springModel->archive(ar.stream(), true);
        }
        return;
    }
    std::int32_t count = 0;
    Archive::archiveInt(ar, count);
    checkCount(ar, count, kSpringModelEntryBytes, "the spring-model count");
    for (std::int32_t i = 0; i < count; ++i) {
        QString name;
        Archive::archiveQString(ar, name);
        ISpringModel* springModel = lookup(name);
        if (springModel == nullptr)
            throw kavoro::Exception(QStringLiteral("Unable to load file. Missing spring model '%1'"), name);
        springModel->archive(ar.stream(), false);
    }
}

} // namespace voduzavavedur
