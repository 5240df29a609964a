// Marks the lattice nodes inside the closed surfaces of the pending excavation layers, which the
// excavation engine then removes.

#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/surfaceset.h"
#include "geometry/util.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

namespace voduzavavedur {

int Lattice::checkExcavationGeometry(ModelData& model) {
    if (!model.useCadLayers) return 0;
    int count = 0;
    for (CADLayer* layer : model.cadLayers) {
        if (layer == nullptr || layer->type != CADLayer::LayerExcavation || layer->excavationState != 1) continue;
        SurfaceSet surface;
        const int facets = model.dxfData != nullptr ? DXFData::layerExtent(surface, layer->name, *model.dxfData) : 0;
        if (facets == 0) throw kavoro::Exception(QStringLiteral("Excavation does not have facets!"));
        int marked = 0;
        const NodeArray::Position n = nodes_.size();
        for (NodeArray::Position i = 0; i < n; ++i) {
            // Ghost copies come after the nodes this process owns; their owners mark them.
            if (nodes_.isGhost(i)) break;
            Node* node = nodes_[i];
            if (node == nullptr || !Util::IsInVolume(surface.box, surface.facets, node->position())) continue;
            node->addFlags(nodeflags::kExcavated);
            ++marked;
        }
        // A layer that holds no node stays pending for the next excavation.
        if (marked > 0) layer->excavationState = 2;
        count += marked;
    }
    return count;
}

} // namespace voduzavavedur
