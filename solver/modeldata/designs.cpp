#include "modeldata/designs.h"

namespace voduzavavedur {

StageDesign::StageDesign() { resolutionDomain.seamType = ResolutionSpecification::ClosedVolume; }

ClusterDesign::ClusterDesign() { joint.description = "Weak= (0.10)"; }

} // namespace voduzavavedur
