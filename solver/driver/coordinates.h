#pragma once
// Model and world frames.  The model is built in a local frame (x from minus the model length
// to 0, y centred on 0, z from minus the model height to 0, metres); wells, layers and events
// are given in world coordinates (east, north, up; feet with the description's oil-field
// switch).  The frames differ by the description's reference point and its azimuth (degrees,
// a rotation about the vertical axis).  The same conventions turn a variable-resolution
// domain record into the exclusion shape that keeps the coarse lattice out of it.

#include "ostrel005_64/vect.h"

#include <memory>

namespace voduzavavedur {

class Exclude;
class ModelData;
struct ResolutionSpecification;

// The description's reference point in metres.
kavoro::DVect referencePointMetres(const ModelData& model);

// Converts p in place from model to world coordinates (m) when apply is set: adds the
// reference point, then turns by minus the azimuth when the azimuth exceeds 1e-14 degrees.
void modelToWorld(kavoro::DVect& p, const ModelData& model, bool apply);

// The inverse of modelToWorld: turns by the azimuth, then subtracts the reference point.
void worldToModel(kavoro::DVect& p, const ModelData& model, bool apply);

// A new exclusion shape for the domain record, made active and tagged with the record as its
// owner (so the record must outlive the shape's use): an infinite-plane slab for seam type 0;
// for seam types 1 and 2 a box, a cylinder sector or a triangular prism by the record's shape.
// Null for any other seam type or shape.  Domains in global coordinates are moved by the
// reference point (not turned) and their dip direction is reduced by the azimuth.
std::unique_ptr<Exclude> createDomainExclude(const ModelData& model, const ResolutionSpecification& domain);

} // namespace voduzavavedur
