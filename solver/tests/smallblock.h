#pragma once
// A small cube model description for tests that build a running model: one rock, no seams,
// joints, boreholes, fluid or history requests, and no loose-node deletion, so that every
// build step it needs exists; water as the model fluid for the tests that run fluid flow.

#include "modeldata/modeldata.h"

namespace smallblock {

// Describes a cube of side metres at the given node spacing (cm) in model; Voronoi springs or
// distance springs as asked.  Gravity is off so that only the test's loading moves the nodes.
inline void describe(voduzavavedur::ModelData& model, double side, double resolutionCm, bool voronoi) {
    model.modelType = voduzavavedur::ModelData::CubeModel;
    model.length = side;
    model.height = side;
    model.width = side;
    model.modelResolution = resolutionCm;
    model.useVoronoi = voronoi;
    model.deleteInitialLooseNodes = false;
    model.gravity = 0.0;
    model.seedValue = 7;
    model.material = "Granite";
    voduzavavedur::RockProperty& rock = model.rockProperties["Granite"];
    rock.name = "Granite";
    rock.density = 2500.0;
    rock.youngsModulus = 10e9;
    rock.poissonsRatio = 0.25;
    rock.ucs = 200.0;  // MPa
    rock.tensileStrength = 5e6;
    rock.fractureToughness = 1e9;  // keeps the toughness limit out of the way
}

// Turns fluid flow on with water as the model fluid: 1000 kg/m3, bulk modulus 2 GPa, viscosity
// 1 mPa s, and a flow calibration table of factor 0.  Returns the fluid's record for a test that changes more of it.
inline voduzavavedur::FluidProperty& addWater(voduzavavedur::ModelData& model) {
    model.fluidFlowOption = true;
    voduzavavedur::FluidProperty& water = model.fluidProperties["Water"];
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = 2e9;
    water.viscosity = 1e-3;
    // Pipes that carry nothing, as these tests' fluid stays where it is put and their fluid
    // steps as long as the mechanical ones; a model without a table has conducting pipes.
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 0.0}};
    return water;
}

} // namespace smallblock
