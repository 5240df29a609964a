/*
 * Hands the registry it is given one new object for each of twelve plot items: clusters, wellbore
 * flow, fluid nodes, grids, lattice nodes and springs, the compass and the simulation time. No
 * pointer is kept here, so the registry is left as the holder. Calling the function again adds
 * another full set.
 */
#include "plotitems.h"

#include "plotitemboreholeflowrate.h"
#include "plotitemcarterleakoff.h"
#include "plotitemclusterfjoints.h"
#include "plotitemconnectedpipes.h"
#include "plotitemglobalcoordinates.h"
#include "plotitemgrid.h"
#include "plotitemjointprops.h"
#include "plotitempath.h"
#include "plotitemsclusterboundary.h"
#include "plotitemsclusternodes.h"
#include "plotitemsclusterpipes.h"
#include "plotitemssimulationtime.h"

#include "plendor005_64/plotitem.h"

void registerClusterPlotItems(didodave::PlotItemRegistry& registry) {
    using namespace plotitems::clusters;
    registry.add(new PlotItemBoreholeFlowRate);
    registry.add(new PlotitemCarterLeakoff);
    registry.add(new PlotItemsClusterBoundary);
    registry.add(new PlotitemClusterFJoints);
    registry.add(new PlotItemsClusterNodes);
    registry.add(new PlotItemsClusterPipes);
    registry.add(new PlotItemConnectedPipes);
    registry.add(new PlotItemsSimulationTime);
    registry.add(new PlotItemGrid);
    registry.add(new PlotitemGlobalCoordinates);
    registry.add(new PlotItemJointProps);
    registry.add(new PlotItemPath);
}
