// Domains of finer lattice resolution laid around the clusters of a built well, their nested
// coarser layers, and the finest resolution of a model.

#include "modeldata/modeldata.h"

#include "geometry/util.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/orientation.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

using kavoro::DVect;


void setOrigin(ResolutionSpecification& r, const DVect& p) {
    r.originEast = p.x();
    r.originNorth = p.y();
    r.originUp = p.z();
}

// Dip and dip direction in degrees of the plane whose normal is v.
kavoro::DVect2 dipDDDegrees(const DVect& v) {
    return kavoro::Orientation3::getDipDDFromNorm(v) / units::kRadiansPerDegree;
}

} // namespace

void ModelData::createResolutionDomain(const QString& wellName,
                                       QMap<QString, QPair<QString, QList<Segment>>>& segmentsByStage,
                                       bool usesGlobalCoordinate) {
    const double theta = azimuth * units::kRadiansPerDegree;
    const bool rotate = theta > 1e-14;
    const double sine = std::sin(theta);
    const double cosine = std::cos(theta);

    for (auto entry = segmentsByStage.cbegin(); entry != segmentsByStage.cend(); ++entry) {
        const QString& designName = entry.value().first;
        const QList<Segment>& pieces = entry.value().second;
        // By find: a subscript look-up would insert a default design, whose variable resolution
        // is on, and lay a domain no design asked for.
        const auto found = stageDesigns.constFind(designName);
        if (found == stageDesigns.cend()) continue;
        const StageDesign& design = found.value();
        if (!design.installVariableResolution) continue;
        // Without clusters there is nothing to surround, and no base for layers either.
        if (pieces.isEmpty()) continue;

        DVect S = pieces.front().start();
        DVect E = pieces.back().end();
        if (rotate) {
            Util::rotateZ(sine, cosine, S, false);
            Util::rotateZ(sine, cosine, E, false);
        }
        const QString stageLabel = entry.key().isEmpty() ? designName : entry.key();

        const ResolutionSpecification& typed = design.resolutionDomain;
        const DVect chord = E - S;
        const double span = chord.mag();
        const DVect u = span > 0.0 ? chord / span : chord;
        const double L = typed.length;
        const double across = design.overrideWidth ? typed.width : span;

        ResolutionSpecification domain;
        domain.shape = ResolutionSpecification::Rectangular;
        domain.seamType = ResolutionSpecification::ClosedVolume;
        domain.thickness = typed.thickness;
        domain.localResolution = typed.localResolution;
        domain.usesGlobalCoordinate = usesGlobalCoordinate;
        domain.fromWellTrajectory = true;
        domain.name = QStringLiteral("%1-%2").arg(wellName, stageLabel);

        switch (design.resolutionDipDirectionType) {
        case StageDesign::UserInput:
            setOrigin(domain, S);
            domain.dip = dipDDDegrees(u).x();
            domain.dipDirection = typed.dipDirection;
            domain.length = L;
            domain.width = across;
            break;
        case StageDesign::Calculated: {
            setOrigin(domain, S);
            const kavoro::DVect2 dipDD = dipDDDegrees(u);
            domain.dip = dipDD.x();
            // The clusters were rotated into the model's frame; the direction is stored
            // relative to the model's azimuth.
            double dd = azimuth > 0.0 ? dipDD.y() - azimuth : dipDD.y();
            if (dd < 0.0) dd += 360.0;
            domain.dipDirection = dd;
            domain.length = L;
            domain.width = across;
            break;
        }
        default: {
            // The smaller of the second and third principal stresses (the third on a tie):
            // fractures open across it, so the domain is laid out along h and across it.
            const kavoro::DVect& stress = sigma3.x() > sigma2.x() ? sigma2 : sigma3;
            DVect from;
            DVect h;
            Util::getDipDDVect(1.0, 0.0, stress.y() * units::kRadiansPerDegree, DVect(0.0, 0.0, 0.0), 0.0, from, h);
            h = h.unit();
            const DVect n(h.y(), -h.x(), 0.0);
            double D = kavoro::Orientation3(n).getDipDirection() / units::kRadiansPerDegree;
            if (D > 90.0) D -= 180.0;
            // Centred on the cluster span across n: the midpoint less half the length along n
            // in both plan components.
            const DVect mid = (S + E) * 0.5;
            setOrigin(domain, mid - n * (L / 2.0));
            domain.dip = 0.0;
            domain.dipDirection = D;
            domain.length = across;
            domain.width = L;
            break;
        }
        }
        // Every domain laid here also goes into each simulation sequence, so that entry i of a
        // sequence's list stays the model's entry i and deleting by position removes the same
        // domain everywhere.
        resolutionSpecifications.push_back(domain);
        appendToSimSequences(domain);

        if (design.createResolutionLayers) {
            std::vector<ResolutionSpecification> layers;
            addNestDomains(layers, domain, design.layerResolutionFactor, design.layerDimensionFactor,
                           design.resolutionLayerCount, design.firstLayerDimension);
            for (const ResolutionSpecification& layer : layers) {
                resolutionSpecifications.push_back(layer);
                appendToSimSequences(layer);
            }
        }
    }
}

void ModelData::addNestDomains(std::vector<ResolutionSpecification>& out, const ResolutionSpecification& base,
                               const double& resolutionFactor, const double& dimensionFactor, const int& layers,
                               const double& firstThickness) const {
    const double dip = base.dip * units::kRadiansPerDegree;
    const double dipDirection = base.dipDirection * units::kRadiansPerDegree;
    const DVect dipVector(std::cos(dip) * std::sin(dipDirection), std::cos(dip) * std::cos(dipDirection),
                          -std::sin(dip));
    double resolution = base.localResolution * resolutionFactor;
    DVect origin(base.originEast, base.originNorth, base.originUp);
    for (int i = 0; i < layers; ++i) {
        // A layer coarser than the model itself would refine nothing.
        if (resolution > modelResolution) break;
        const double grow = firstThickness + i * dimensionFactor * firstThickness;
        // Each layer's origin moves up the dip by the growth of its half size over the layer inside it.
        const double shift = i == 0 ? firstThickness : dimensionFactor * firstThickness;
        origin -= dipVector * shift;
        ResolutionSpecification layer = base;
        setOrigin(layer, origin);
        layer.length += 2.0 * grow;
        layer.width += 2.0 * grow;
        layer.thickness += 2.0 * grow;
        layer.localResolution = resolution;
        out.push_back(layer);
        resolution *= resolutionFactor;
    }
}

double ModelData::smallestResolution(bool imperial) const {
    // Resolutions are held in feet with field units and in centimetres otherwise.
    double finest = units::Resolution.read(modelResolution, imperial);
    for (const ResolutionSpecification& domain : resolutionSpecifications)
        finest = std::min(finest, units::Resolution.read(domain.localResolution, imperial));
    return finest;
}

} // namespace voduzavavedur
