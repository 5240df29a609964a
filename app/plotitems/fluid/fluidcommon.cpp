/*
 * Answers questions about the running model by casting its interfaces to the concrete classes, and
 * holds the build pass of the contour-coloured items. A build calls beginElements, adds its
 * elements, then calls drawPoints; the legend later reads the same contour. addContour must have
 * run before drawPoints, which dereferences the contour unchecked.
 */
#include "fluidcommon.h"

#include "driver/global.h"
#include "lattice/inode.h"
#include "lattice/lattice.h"
#include "lattice/ispring.h"
#include "lattice/spring.h"

#include "plendor005_64/legendbase.h"

#include <cmath>

namespace plotitems {

using voduzavavedur::Global;

double proppantDensity(const voduzavavedur::IGlobal* global, bool imperial) {
    // The cast yields null both for a null pointer and for another IGlobal implementation, so
    // either gives 0.
    const auto* model = dynamic_cast<const Global*>(global);
    return model != nullptr ? model->getProppantDensity(imperial) : 0.0;
}

bool isFluidSpring(const voduzavavedur::ILattice* lattice, const voduzavavedur::ISpring* spring) {
    const auto* l = dynamic_cast<const voduzavavedur::Lattice*>(lattice);
    const auto* s = dynamic_cast<const voduzavavedur::SpringML*>(spring);
    return l != nullptr && s != nullptr && l->isFluidSpring(*s);
}

bool onConnectivityPath(const voduzavavedur::ILattice* lattice, const voduzavavedur::ISpring* spring) {
    if (lattice == nullptr || spring == nullptr) return false;
    const std::int64_t ends[2] = {spring->getNode1Index(), spring->getNode2Index()};
    for (std::int64_t index : ends) {
        // An end without a valid node is skipped, so the other end can still decide; the range
        // check also precedes the narrowing to int.
        if (index < 0 || index >= lattice->getNodeCount()) continue;
        const voduzavavedur::INode* node = lattice->getNode(int(index));
        if (node != nullptr && node->getConnectivityPath() != nullptr) return true;
    }
    return false;
}

double extentDiagonal(const kavoro::Cube<double>& box) { return box.isEmpty() ? 0.0 : box.size().mag(); }

double arrowScale(double longest, double diagonal) {
    // Longest 4 and diagonal 200 give 2.5, so that arrow is drawn 10 long. NaN fails the
    // comparisons and falls back to 1.
    return longest > 0.0 && diagonal > 0.0 && std::isfinite(longest) ? 0.05 * diagonal / longest : 1.0;
}

void ContourPointsItem::beginElements() {
    positions_.clear();
    values_.clear();
    ids_.clear();
}

void ContourPointsItem::drawPoints(didodave::DisplayItem& display) {
    didodave::AttContour& contour = *contour_;
    contour.resetData();
    // Every value must be included before the first colour is taken, since each colour depends on
    // the whole range.
    for (double v : values_) contour.include(v);
    // The range and ramp are looked up once for the pass; the colours and points go in whole.
    const didodave::ContourScale scale = contour.scale();
    colors_.resize(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) colors_[i] = scale.rgba(values_[i]);
    display.addPickedPoints(positions_, colors_);
}

void ContourPointsItem::renderContourLegend(QPainter& painter, didodave::LegendBase& legend,
                                            const QString& unit) const {
    if (!values_.empty()) contour_->renderLegend(painter, legend, unit);
}

} // namespace plotitems
