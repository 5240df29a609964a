// The lattice items that show the model's springs, nodes, materials and fields.

#include "plotitems.h"

#include "lattice/plotitemmaterialprop.h"
#include "lattice/plotitemmaterialspacialvar.h"
#include "lattice/plotitemsdisplacementcontour.h"
#include "lattice/plotitemsdisplacementfield.h"
#include "lattice/plotitemsfixity.h"
#include "lattice/plotitemsjintegral.h"
#include "lattice/plotitemsmaterial.h"
#include "lattice/plotitemspringforce.h"
#include "lattice/plotitemspringlength.h"
#include "lattice/plotitemspringmodel.h"
#include "lattice/plotitemspringstate.h"
#include "lattice/plotitemstresstensor.h"
#include "lattice/plotitemsvelocityfield.h"
#include "lattice/plotitemudm.h"
#include "lattice/plotitemunbreakablesprings.h"

#include "plendor005_64/plotitem.h"

// Hands the registry one newly made object of each of fifteen plot item classes. The pointers are
// not kept here, so after add() this function has no further hold on the objects. A new item needs
// both its header above and a line in this list. The stress contour and the model sketch are added
// by registerLatticePlotItems and registerSketchPlotItems; listing them here as well would add
// them a second time when those functions run on the same registry.
void registerLatticeModelPlotItems(didodave::PlotItemRegistry& registry) {
    registry.add(new plotitems::PlotItemSpringForce);
    registry.add(new plotitems::PlotItemSpringState);
    registry.add(new plotitems::PlotItemSpringLength);
    registry.add(new plotitems::PlotItemUnbreakableSprings);
    registry.add(new plotitems::PlotItemSpringModel);
    registry.add(new plotitems::PlotItemUDM);
    registry.add(new plotitems::PlotItemsDisplacementContour);
    registry.add(new plotitems::PlotItemsDisplacementField);
    registry.add(new plotitems::PlotItemsVelocityField);
    registry.add(new plotitems::PlotItemsMaterial);
    registry.add(new plotitems::PlotItemMaterialProp);
    registry.add(new plotitems::PlotItemMaterialSpacialVar);
    registry.add(new plotitems::PlotItemsFixity);
    registry.add(new plotitems::PlotItemStressTensor);
    registry.add(new plotitems::PlotItemsJintegral);
}
