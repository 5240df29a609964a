// Springs of seam and finer-domain nodes: after the lattice springs exist, every pair of nearby
// nodes of which at least one belongs to a seam or domain is joined when the two lie closer
// than a distance derived from the resolutions of the regions they belong to.
//
// The neighbour search runs from the region nodes only, in two bucket grids of its own: one of
// the region nodes with cells for the finest region's search width, one of the other nodes
// near the regions with cells for the coarser width.  One grid for both would hand every fine
// node hundreds of fine candidates that only a coarse partner's wider box needs.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/regionnodes.h"
#include "lattice/ispringmodel.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

using latticeconstants::kNeighbourConstant;
constexpr int kRegionCandidateBuffer = 10000;
using latticeconstants::kCoincidentDistance;
constexpr std::int64_t kPairPollInterval = 10000;
// Two radii of different regions are averaged a little generously, so that a node on the
// boundary between two resolutions still reaches its coarser neighbours.
constexpr double kMixedRadiusDivisor = 1.9;

// Which nodes count as region nodes in one pass and what radius (m) each node has.
class RegionRadii {
public:
    RegionRadii(double arrayRadius, std::vector<double> seamRadius, std::vector<double> domainRadius)
        : arrayRadius_(arrayRadius), seamRadius_(std::move(seamRadius)), domainRadius_(std::move(domainRadius)) {}

    // True for a node of a seam or domain that this pass joins.
    bool isRegion(std::int32_t layer) const {
        if (layer >= RegionFill::kDomainLayerBase) return domainIndex(layer) < domainRadius_.size();
        return layer >= 0 && static_cast<std::size_t>(layer) < seamRadius_.size();
    }
    double radius(std::int32_t layer) const {
        if (!isRegion(layer)) return arrayRadius_;
        return layer >= RegionFill::kDomainLayerBase ? domainRadius_[domainIndex(layer)]
                                                     : seamRadius_[static_cast<std::size_t>(layer)];
    }
    // The largest radius a region node of this pass can have (m).
    double largestRegion() const {
        double r = 0.0;
        for (double s : seamRadius_) r = std::max(r, s);
        for (double d : domainRadius_) r = std::max(r, d);
        return r;
    }

private:
    static std::size_t domainIndex(std::int32_t layer) {
        return static_cast<std::size_t>(layer - RegionFill::kDomainLayerBase);
    }

    double arrayRadius_;
    std::vector<double> seamRadius_;    // empty when seam nodes take no part
    std::vector<double> domainRadius_;  // empty when domain nodes take no part
};

// The spring model a new spring gets.
class SpringModelChoice {
public:
    SpringModelChoice(ISpringModel* modelDefault, std::vector<ISpringModel*> bySeam)
        : default_(modelDefault), bySeam_(std::move(bySeam)) {}

    // The model of the first node's seam, else of the second node's seam, else the model's.
    ISpringModel* forPair(std::int32_t layer1, std::int32_t layer2) const {
        if (ISpringModel* m = ofSeam(layer1)) return m;
        if (ISpringModel* m = ofSeam(layer2)) return m;
        return default_;
    }

private:
    ISpringModel* ofSeam(std::int32_t layer) const {
        if (layer < 0 || layer >= RegionFill::kDomainLayerBase) return nullptr;
        const auto i = static_cast<std::size_t>(layer);
        return i < bySeam_.size() ? bySeam_[i] : nullptr;
    }

    ISpringModel* default_;               // borrowed from the facade's model map
    std::vector<ISpringModel*> bySeam_;   // empty when seams name no models in this pass
};

struct PassTexts {
    QString start;
    QString overflow;
    bool restartPairCountOnProgress = false;
};

// Ratio of the lattice node spacing to the model resolution in metres.
double spacingScale(const Global& global, const ModelData& model) {
    const double modelResolution = units::Resolution.read(model.modelResolution, model.useFieldUnits);
    return global.getResolution() / modelResolution;
}

std::vector<double> seamRadii(const ModelData& model, double f) {
    std::vector<double> radii;
    radii.reserve(model.seams.size());
    for (const Seam* seam : model.seams) radii.push_back(f * seam->resolutionSI(model.useFieldUnits));
    return radii;
}

std::vector<double> domainRadii(const ModelData& model, const std::vector<ResolutionSpecification>& domains,
                                double f) {
    std::vector<double> radii;
    radii.reserve(domains.size());
    for (const ResolutionSpecification& d : domains)
        // The resolution in metres first, as for the seams, so that a domain reads the same in
        // either unit system.
        radii.push_back(f * units::Resolution.read(d.localResolution, model.useFieldUnits));
    return radii;
}

std::vector<ISpringModel*> seamSpringModels(const ModelData& model) {
    std::vector<ISpringModel*> models;
    LatticeInterface* facade = LatticeInterface::me_;
    for (const Seam* seam : model.seams)
        models.push_back(facade != nullptr ? facade->springModel(seam->getSpringModel()) : nullptr);
    return models;
}

ISpringModel* modelSpringModel(const ModelData& model) {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr ? facade->springModel(model.springModel) : nullptr;
}

bool insideBox(const DVect& p, const DVect& lo, const DVect& hi) {
    return p.x() >= lo.x() && p.x() <= hi.x() && p.y() >= lo.y() && p.y() <= hi.y() && p.z() >= lo.z() &&
           p.z() <= hi.z();
}

// Sets bucket up over [lo, hi] with cells of about the given edge (m), the half width of the
// searches that follow, so that a search touches two to three cells per axis; then files the
// listed nodes.  The cells never outnumber the nodes by much, so a thin dipping region over a
// large model does not make a huge, nearly empty grid.
void fileNodes(NodeBucket& bucket, Node* const* node, const std::int64_t* list, std::int64_t count, const DVect& lo,
               const DVect& hi, double cellEdge) {
    const DVect e = hi - lo;
    // The bucket plans ten items of the given volume to a cell.
    const double perItem =
        std::max(cellEdge * cellEdge * cellEdge / 10.0, e.x() * e.y() * e.z() / (8.0 * double(count)));
    bucket.setUp(perItem, lo, hi);
    for (std::int64_t k = 0; k < count; ++k)
        bucket.addItem(static_cast<std::int32_t>(list[k]), node[list[k]]->position());
}

// Makes the springs of one pass; returns the number added.
//
// Every pair to join holds a region node and its limit is symmetric in the two ends, so the
// search runs from the region nodes alone: a region node takes its partners of every kind,
// except region nodes of lower index, whose own search takes the pair.  The pairs are then
// joined in order of their lower end, so the list grows in end-node order as the lattice
// springs do.  Cost: one sweep over all nodes to file those near the regions, then a box
// search per region node; the nodes elsewhere are never searched from.
int joinRegionNodes(NodeArray& nodes, SpringList& springs, LatticeCellSpace& cells, kavoro::IKernelOutput* output,
                    int& springCounter, int& maxCandidates, const RegionRadii& radii, const SpringModelChoice& models,
                    double s, const PassTexts& texts) {
    if (springs.isEmpty()) throw kavoro::Exception(QStringLiteral("No springs created!"));
    LatticeInterface* facade = LatticeInterface::me_;
    if (output != nullptr) output->progress(kavoro::IKernelOutput::ProgressBegin, texts.start);

    const std::int64_t n = nodes.size();
    Node* const* node = nodes.constData();

    std::vector<std::int64_t> regionNodes;
    DVect lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    double finest = 1e300;  // the smallest radius of a region node present (m)
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t layer = node[i]->storedLayerValue();
        if (!radii.isRegion(layer)) continue;
        finest = std::min(finest, radii.radius(layer));
        const DVect& p = node[i]->position();
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
        regionNodes.push_back(i);
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (!regionNodes.empty()) {
        // A pair is joined below s x r within one region and below s x (r_x + r_y) / 1.9
        // across regions, so a cube of that half width around x holds every partner.  Region
        // partners and the coarser other nodes are searched in grids of their own: one box
        // wide enough for a coarse partner would hold hundreds of fine nodes.
        const double largestRegion = radii.largestRegion();
        const double other = radii.radius(-1);
        auto regionWidth = [&](double rx) { return s * std::max(rx, (rx + largestRegion) / kMixedRadiusDivisor); };
        auto otherWidth = [&](double rx) { return s * (rx + other) / kMixedRadiusDivisor; };
        const auto m = static_cast<std::int64_t>(regionNodes.size());

        NodeBucket regionBucket;
        // Padded so that a single region node still makes a box with an extent.
        const double pad = std::max(regionWidth(largestRegion), 1e-3);
        fileNodes(regionBucket, node, regionNodes.data(), m, lo - DVect(pad, pad, pad), hi + DVect(pad, pad, pad),
                  std::max(regionWidth(finest), 1e-6));
        // The other nodes within reach of the regions' box.
        const double reach = otherWidth(largestRegion);
        const DVect olo = lo - DVect(reach, reach, reach);
        const DVect ohi = hi + DVect(reach, reach, reach);
        std::vector<std::int64_t> otherNodes;
        for (std::int64_t i = 0; i < n; ++i)
            if (!radii.isRegion(node[i]->storedLayerValue()) && insideBox(node[i]->position(), olo, ohi))
                otherNodes.push_back(i);
        NodeBucket otherBucket;
        if (!otherNodes.empty())
            fileNodes(otherBucket, node, otherNodes.data(), static_cast<std::int64_t>(otherNodes.size()), olo, ohi,
                      otherWidth(finest));

        std::vector<std::int32_t> candidates(kRegionCandidateBuffer);
        int reported = 0;
        std::int64_t examined = 0;
        for (std::int64_t k = 0; k < m; ++k) {
            const int p = static_cast<int>(std::floor(double(k + 1) / double(m) * 100.0));
            if (p > reported) {
                if (facade != nullptr && !facade->checkGuiEvents())
                    throw kavoro::Exception(QStringLiteral("Cancel by user"));
                if (output != nullptr) output->progress(p - reported, QString());
                reported = p;
                if (texts.restartPairCountOnProgress) examined = 0;
            }
            const std::int64_t x = regionNodes[static_cast<std::size_t>(k)];
            const DVect& px = node[x]->position();
            const std::int32_t layerX = node[x]->storedLayerValue();
            const double rx = radii.radius(layerX);
            for (int grid = 0; grid < 2; ++grid) {
                const NodeBucket& bucket = grid == 0 ? regionBucket : otherBucket;
                if (!bucket.hasCells()) continue;
                const int found = bucket.collectItemsInBox(px, grid == 0 ? regionWidth(rx) : otherWidth(rx),
                                                           candidates.data(), kRegionCandidateBuffer);
                maxCandidates = std::max(maxCandidates, found);
                if (found > kRegionCandidateBuffer - 1) throw kavoro::Exception(texts.overflow);
                for (int c = 0; c < found; ++c) {
                    const std::int64_t y = candidates[static_cast<std::size_t>(c)];
                    // A pair of region nodes is taken from its lower end only.
                    if (grid == 0 && y <= x) continue;
                    if (++examined % kPairPollInterval == 0 && facade != nullptr && !facade->checkGuiEvents())
                        throw kavoro::Exception(QStringLiteral("Cancel by user"));
                    const double length = (node[y]->position() - px).mag();
                    if (length < kCoincidentDistance) throw kavoro::Exception(QStringLiteral("Coincident nodes!"));
                    const std::int32_t layerY = node[y]->storedLayerValue();
                    const double limit =
                        layerX == layerY ? rx * s : (rx + radii.radius(layerY)) / kMixedRadiusDivisor * s;
                    if (length < limit) pairs.emplace_back(std::min(x, y), std::max(x, y));
                }
            }
        }
    }

    std::sort(pairs.begin(), pairs.end());
    springs.reserve(springs.size() + static_cast<SpringList::Position>(pairs.size()));
    for (const auto& [a, b] : pairs) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(springCounter));
        ++springCounter;
        springs.append(spring);
        spring->setEnd1(a);
        spring->setEnd2(b);
        ISpringModel* model = models.forPair(node[a]->storedLayerValue(), node[b]->storedLayerValue());
        spring->setSpringModel(model);
        if (model != nullptr) spring->setSpringModelData(model->createSpringData());
        cells.addSpring(spring, nodes);
    }
    springs.firstChangeHook();
    if (output != nullptr) output->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    return static_cast<int>(pairs.size());
}

} // namespace

namespace {

// The seam pass ends with the lattice's totals on the debug channel.
void reportSeamSpringCount(int springs, std::int64_t nodes) {
    qDebug().noquote() << QString::asprintf("2) Spring count = %d  Node count = %lld\n", springs,
                                            static_cast<long long>(nodes));
}

// The springs between the nodes of seams and finer regions are made in one process only.
void refuseUnderDecomposition(const char* what) {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn())
        throw kavoro::Exception(QStringLiteral("The springs of %1 without Voronoi connectivity cannot yet be "
                                               "distributed over the processes of an MPI domain")
                                    .arg(QLatin1String(what)));
}

} // namespace

bool Lattice::addSeamSprings(Global& global, const ModelData& model) {
    refuseUnderDecomposition("seams");
    const double f = global.values().latticeConstants[kNeighbourConstant];
    const RegionRadii radii(global.getResolution() * f, seamRadii(model, f), {});
    const SpringModelChoice models(modelSpringModel(model), seamSpringModels(model));
    const PassTexts texts{QStringLiteral("Making lattice array: Adding springs in variable-resolution seams .. "),
                          QStringLiteral("addSeamSprings() buffer overflow!"), true};
    int maxCandidates = maxSpringCandidates_;
    const int added = joinRegionNodes(nodes_, springs_, springCells(), output_, springCounter_, maxCandidates, radii,
                                      models, spacingScale(global, model), texts);
    maxSpringCandidates_ = maxCandidates;
    springCount_ += added;
    reportSeamSpringCount(springCount_, nodes_.size());
    return added > 0;
}

bool Lattice::addVarResSprings(Global& global, const ModelData& model,
                               const std::vector<ResolutionSpecification>& domains) {
    refuseUnderDecomposition("finer-resolution regions");
    const double f = global.values().latticeConstants[kNeighbourConstant];
    const RegionRadii radii(global.getResolution() * f, {}, domainRadii(model, domains, f));
    const SpringModelChoice models(modelSpringModel(model), {});
    const PassTexts texts{QStringLiteral("Making lattice array: Adding springs in variable-resolution regions.. "),
                          QStringLiteral("addVarResSprings() buffer overflow!"), false};
    int maxCandidates = maxSpringCandidates_;
    const int added = joinRegionNodes(nodes_, springs_, springCells(), output_, springCounter_, maxCandidates, radii,
                                      models, spacingScale(global, model), texts);
    maxSpringCandidates_ = maxCandidates;
    springCount_ += added;
    return added > 0;
}

bool Lattice::addRegionSprings(Global& global, const ModelData& model,
                               const std::vector<ResolutionSpecification>& domains) {
    bool seamNodes = false;
    bool domainNodes = false;
    for (const Node* node : nodes_) {
        const std::int32_t layer = node->storedLayerValue();
        if (layer >= RegionFill::kDomainLayerBase) domainNodes = true;
        else if (layer >= 0) seamNodes = true;
    }
    if (seamNodes && !domainNodes) return addSeamSprings(global, model);
    if (domainNodes && !seamNodes) return addVarResSprings(global, model, domains);
    if (!seamNodes) return false;

    // Both kinds: one pass in which seam and domain nodes are region nodes alike, so that a
    // pair of a seam node and a domain node is examined, and joined, once.
    const double f = global.values().latticeConstants[kNeighbourConstant];
    const RegionRadii radii(global.getResolution() * f, seamRadii(model, f), domainRadii(model, domains, f));
    const SpringModelChoice models(modelSpringModel(model), seamSpringModels(model));
    const PassTexts texts{QStringLiteral("Making lattice array: Adding springs in variable-resolution seams .. "),
                          QStringLiteral("addSeamSprings() buffer overflow!"), true};
    int maxCandidates = maxSpringCandidates_;
    const int added = joinRegionNodes(nodes_, springs_, springCells(), output_, springCounter_, maxCandidates, radii,
                                      models, spacingScale(global, model), texts);
    maxSpringCandidates_ = maxCandidates;
    springCount_ += added;
    reportSeamSpringCount(springCount_, nodes_.size());
    return added > 0;
}

void Lattice::assignSpringModels(const ModelData& model) {
    std::vector<QString> names;
    names.reserve(model.seams.size());
    for (const Seam* seam : model.seams) names.push_back(seam->getSpringModel());
    const LatticeInterface* facade = LatticeInterface::me_;
    Node* const* node = nodes_.constData();
    SpringML* const* spring = springs_.constData();
    // The seam index of a node's stored layer value; -1 for none, and region layers (from
    // the seam base on) name no model either.
    const auto seamOf = [&names](std::int32_t layer) -> int {
        if (layer < 0 || layer >= Node::kSeamLayerBase) return -1;
        if (static_cast<std::size_t>(layer) >= names.size())
            throw kavoro::Exception(QStringLiteral("Spring-model assignment: seam index %1 is beyond the %2 seams "
                                                   "of the model"),
                                    QVariant(layer), QVariant(static_cast<qulonglong>(names.size())));
        return layer;
    };
    for (SpringList::Position i = 0; i < springs_.size(); ++i) {
        SpringML* s = spring[i];
        if (s == nullptr || s->joint() != nullptr || s->flatJoint() != nullptr) continue;
        const std::int32_t p1 = node[s->end1()]->storedLayerValue();
        const std::int32_t p2 = node[s->end2()]->storedLayerValue();
        if (p1 != p2 || p1 < 0) continue;
        const int seam = seamOf(p1);
        if (seam < 0) continue;
        const QString& name = names[static_cast<std::size_t>(seam)];
        if (name.isEmpty()) continue;
        if (ISpringModel* current = s->springModel()) {
            if (QString::fromWCharArray(current->getName()) == name) continue;
            // The old model takes back the data it made for the spring.
            current->releaseSpringData(s->springModelData());
            s->setSpringModel(nullptr);
            s->setSpringModelData(nullptr);
        }
        ISpringModel* wanted = facade != nullptr ? facade->springModel(name) : nullptr;
        if (wanted == nullptr) continue;
        s->setSpringModel(wanted);
        s->setSpringModelData(wanted->createSpringData());
    }
}

} // namespace voduzavavedur
