// The running model's material table built from a small model description (conversions,
// Poisson's ratio limits, anisotropy reports and the permeability tensor) and the lattice's
// per-material parameters derived from it.  Expected values are worked out by hand.

#include "driver/latticematerialparameters.h"
#include "driver/materialtable.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/symtensor.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace materials_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::buildMaterialTable;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::ModelData;
using voduzavavedur::RockProperty;
using voduzavavedur::Seam;

// Default lattice constants 9 (anisotropy bound F) and 10 (permeability coupling c).
constexpr double kF = 0.175;
constexpr double kC = 0.215;

void expectRelative(double actual, double expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

RockProperty rock(const std::string& name) {
    RockProperty r;
    r.name = name;
    r.youngsModulus = 30e9;
    r.tensileStrength = 4e6;
    return r;
}

TEST(MaterialTable, PoissonsRatioIsLimitedAndVoronoiRemovesIt) {
    struct Case {
        double nu;
        bool voronoi;
        double bulk, shear;  // E = 30 GPa: E / (3 (1 - 2 nu)) and E / (2 (1 + nu))
    };
    const Case cases[] = {
        {0.25, false, 20e9, 12e9},
        {0.6, false, 30e9 / 0.006, 30e9 / 2.998},  // used as 0.499
        {-0.1, false, 10e9, 15e9},                 // used as 0
        {0.25, true, 10e9, 15e9},                  // Voronoi: E / 3 and E / 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nu " << c.nu << " voronoi " << c.voronoi);
        ModelData model;
        model.useVoronoi = c.voronoi;
        RockProperty r = rock("Granite");
        r.poissonsRatio = c.nu;
        model.rockProperties["Granite"] = r;
        std::vector<MaterialRecord> table;
        buildMaterialTable(table, model, kF, kC, nullptr);
        ASSERT_EQ(table.size(), 1u);
        expectRelative(table[0].youngsModulus, c.bulk, 1e-12, "bulk modulus");
        expectRelative(table[0].shearModulus, c.shear, 1e-12, "shear modulus");
    }
}

TEST(MaterialTable, ConvertsEveryValueToSI) {
    RockProperty r = rock("Shale");
    r.density = 100.0;                      // lb/ft3 or kg/m3
    r.youngsModulus = 1e6;                  // psi or Pa
    r.ucs = 1000.0;                         // psi or MPa
    r.tensileStrength = 500.0;              // psi or Pa
    r.permeability = 10.0;                  // mD or m2
    r.specificHeat = 0.2;                   // BTU/(lb F) or J/(kg C)
    r.thermalConductivity = 2.0;            // BTU/(h ft F) or W/(m C)
    r.thermalExpansionCoefficient = 5e-6;   // 1/F or 1/C
    r.fractureToughness = 1000.0;           // psi in^0.5 or Pa m^0.5
    r.carterLeakOffCoefficient = 0.01;      // ft/s^0.5 or m/s^0.5
    r.carterSpurtLossCoefficient = 0.02;    // ft or m
    r.youngsModulusSpatialStdDev = 1e5;     // relative variabilities cancel the units
    r.ucsSpatialStdDev = 250.0;
    struct Expected {
        bool fieldUnits;
        double density, youngs, ucs, tensile, permeability, specificHeat, conductivity, expansion, toughness,
            leakOff, spurt;
    };
    const Expected cases[] = {
        // 1 lb/ft3 = 16.0184633 kg/m3, 1 psi = 6894.757 Pa, 1 mD = 9.869233e-16 m2,
        // 1 BTU/(lb F) = 4186.8 J/(kg C), 1 BTU/(h ft F) = 1.730735 W/(m C), 1/F = 1.8 /C,
        // 1 psi in^0.5 = 1098.843447 Pa m^0.5, 1 ft = 0.3048 m.  Bulk modulus with nu = 0: E / 3.
        {true, 1601.84633, 6.894757e9 / 3.0, 6.894757e6, 3.4473785e6, 9.869233e-15, 837.36, 3.46147,
         9e-6, 1.098843447e6, 0.003048, 0.006096},
        // Metric: only the UCS changes, from MPa to Pa.
        {false, 100.0, 1e6 / 3.0, 1e9, 500.0, 10.0, 0.2, 2.0, 5e-6, 1000.0, 0.01, 0.02},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.fieldUnits ? "field units" : "metric");
        ModelData model;
        model.useFieldUnits = e.fieldUnits;
        model.rockProperties["Shale"] = r;
        std::vector<MaterialRecord> table;
        buildMaterialTable(table, model, kF, kC, nullptr);
        ASSERT_EQ(table.size(), 1u);
        const MaterialRecord& m = table[0];
        EXPECT_EQ(m.name, "Shale");
        expectRelative(m.density, e.density, 1e-6, "density");
        expectRelative(m.youngsModulus, e.youngs, 1e-6, "bulk modulus");
        expectRelative(m.ucs, e.ucs, 1e-6, "UCS");
        expectRelative(m.tensileStrength, e.tensile, 1e-6, "tensile strength");
        expectRelative(m.permeability, e.permeability, 1e-6, "permeability");
        expectRelative(m.specificHeat, e.specificHeat, 1e-6, "specific heat");
        expectRelative(m.thermalConductivity, e.conductivity, 1e-5, "thermal conductivity");
        expectRelative(m.thermalExpansion, e.expansion, 1e-9, "thermal expansion");
        expectRelative(m.fractureToughness, e.toughness, 1e-6, "fracture toughness");
        expectRelative(m.carterLeakOff, e.leakOff, 1e-12, "Carter leak-off");
        expectRelative(m.carterSpurtLoss, e.spurt, 1e-12, "Carter spurt loss");
        expectRelative(m.youngsModulusVariability, 0.1, 1e-12, "E variability");
        expectRelative(m.ucsVariability, 0.25, 1e-12, "UCS variability");
        EXPECT_EQ(m.value4, 25.0);
        EXPECT_EQ(m.value9, 3.0);
        EXPECT_EQ(m.value10, -100000.0);
        // Not anisotropic: the tensor is the permeability on the diagonal.
        expectRelative(m.permeabilityTensor.xx(), e.permeability, 1e-6, "tensor xx");
        expectRelative(m.permeabilityTensor.zz(), e.permeability, 1e-6, "tensor zz");
        EXPECT_EQ(m.permeabilityTensor.xy(), 0.0);
    }
}

TEST(MaterialTable, RecordsFollowTheRockTableOrder) {
    ModelData model;
    for (const char* name : {"b", "C", "a"}) model.rockProperties[name] = rock(name);
    std::vector<MaterialRecord> table;
    buildMaterialTable(table, model, kF, kC, nullptr);
    ASSERT_EQ(table.size(), 3u);
    // Byte-wise: upper case before lower case.
    EXPECT_EQ(table[0].name, "C");
    EXPECT_EQ(table[1].name, "a");
    EXPECT_EQ(table[2].name, "b");

    model.rockProperties.clear();
    RecordingOutput out;
    buildMaterialTable(table, model, kF, kC, &out);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(out.entries().empty());
}

TEST(MaterialTable, AnisotropyOfMaterialsInUseIsReportedOutsideTheBounds) {
    // F = 0.175: L = 1.25 x 0.35 / 0.825 = 0.53030, U = 0.65 / 0.175 / 1.25 = 2.97143, shown
    // with one decimal as 0.5 and 3.0.
    const QString stiffness =
        "High degree of stiffness anisotropy in material 'Rock' \nPlease limit the ratio between 0.5 and 3.0";
    const QString strength =
        "High degree of strength anisotropy in material 'Rock' \nPlease limit the ratio between 0.5 and 3.0";
    const QString permeability = "High degree of permeability anisotropy in material 'Rock' \nPlease reduce the anisotropy";
    enum Use { MainMaterial, SeamMaterial, Unused };
    struct Case {
        const char* name;
        Use use;
        double stiffnessRatio, strengthRatio;
        DVect k;  // principal permeabilities (m2)
        QStringList expected;
    };
    const DVect even(1e-15, 1e-15, 1e-15);
    const Case cases[] = {
        {"inside the bounds", MainMaterial, 0.531, 2.97, even, {}},
        {"stiffness just below L", MainMaterial, 0.530, 1.0, even, {stiffness}},
        {"strength just above U", MainMaterial, 1.0, 2.972, even, {strength}},
        {"both, used by a seam", SeamMaterial, 4.0, 0.2, even, {stiffness, strength}},
        {"not used: never reported", Unused, 4.0, 0.2, DVect(1e-15, 1e-15, 0.05e-15), {}},
        // K3 = (0.05 x 0.785 - 2 x 0.215) / 0.355 < 0: ratio far below 0.1.
        {"strong permeability anisotropy", MainMaterial, 1.0, 1.0, DVect(1e-15, 1e-15, 0.05e-15), {permeability}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.material = c.use == MainMaterial ? "Rock" : "Other";
        if (c.use == SeamMaterial) {
            auto* seam = new Seam;
            seam->setMaterial("Rock");
            model.seams.push_back(seam);
        }
        RockProperty r = rock("Rock");
        r.anisotropyActive = true;
        r.anisotropyYoungsModulus = c.stiffnessRatio * r.youngsModulus;
        r.anisotropyTensileStrength = c.strengthRatio * r.tensileStrength;
        r.permeabilityK1.x() = c.k.x();
        r.permeabilityK2.x() = c.k.y();
        r.permeabilityK3.x() = c.k.z();
        model.rockProperties["Rock"] = r;
        RecordingOutput out;
        std::vector<MaterialRecord> table;
        buildMaterialTable(table, model, kF, kC, &out);
        EXPECT_EQ(out.texts(RecordingOutput::Kind::Information), c.expected);
        EXPECT_EQ(out.entries().size(), static_cast<std::size_t>(c.expected.size()));
    }
}

TEST(MaterialTable, RatioExactlyOnABoundIsReported) {
    // F = 0.2: L = 1.25 x 0.4 / 0.8 = 0.625 (U = 2.4).  F = 0.25: U = 0.5 / 0.25 / 1.25 = 1.6
    // (L = 0.833).  Both ratios below are those numbers exactly (E = 32 GPa).
    struct Case {
        double F;
        double anisotropyModulus;
        const char* bounds;
    };
    const Case cases[] = {{0.2, 20e9, "0.6 and 2.4"}, {0.25, 51.2e9, "0.8 and 1.6"}};
    for (const Case& c : cases) {
        ModelData model;
        model.material = "Rock";
        RockProperty r = rock("Rock");
        r.youngsModulus = 32e9;
        r.anisotropyActive = true;
        r.anisotropyYoungsModulus = c.anisotropyModulus;
        r.anisotropyTensileStrength = r.tensileStrength * 1.2;
        r.permeabilityK1.x() = r.permeabilityK2.x() = r.permeabilityK3.x() = 1e-15;
        model.rockProperties["Rock"] = r;
        RecordingOutput out;
        std::vector<MaterialRecord> table;
        buildMaterialTable(table, model, c.F, kC, &out);
        EXPECT_EQ(out.texts(RecordingOutput::Kind::Information),
                  QStringList{QString("High degree of stiffness anisotropy in material 'Rock' \nPlease limit the ratio between ") +
                              c.bounds})
            << c.F << ": " << out.texts(RecordingOutput::Kind::Information).join(" | ").toStdString();
    }
}

TEST(MaterialTable, PermeabilityTensorHasTheLatticeValuesAlongThePrincipalAxes) {
    ModelData model;
    model.material = "Rock";
    RockProperty r = rock("Rock");
    r.anisotropyActive = true;
    r.anisotropyYoungsModulus = r.youngsModulus;
    r.anisotropyTensileStrength = r.tensileStrength;
    // (magnitude, dip direction, dip angle): two horizontal axes at 45 and 135 degrees, one vertical.
    r.permeabilityK1 = DVect(1.2e-15, 45.0, 0.0);
    r.permeabilityK2 = DVect(1.0e-15, 135.0, 0.0);
    r.permeabilityK3 = DVect(0.8e-15, 0.0, 90.0);
    model.rockProperties["Rock"] = r;
    RecordingOutput out;
    std::vector<MaterialRecord> table;
    buildMaterialTable(table, model, kF, kC, &out);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(out.entries().empty()) << "smallest / largest = 0.28: no report";

    // With k1 + k2 + k3 = 3: K_i = (k_i - 3c) / (1 - 3c) = (k_i - 0.645) / 0.355 (units 1e-15).
    const double K1 = 0.555 / 0.355, K2 = 1.0, K3 = 0.155 / 0.355;
    const kavoro::SymTensor& t = table[0].permeabilityTensor;
    // Axes (s, s, 0) and (s, -s, 0), s = 1/sqrt 2: xx = yy = (K1 + K2)/2, xy = (K1 - K2)/2.
    EXPECT_NEAR(t.xx(), 0.5 * (K1 + K2) * 1e-15, 1e-28);
    EXPECT_NEAR(t.yy(), 0.5 * (K1 + K2) * 1e-15, 1e-28);
    EXPECT_NEAR(t.xy(), 0.5 * (K1 - K2) * 1e-15, 1e-28);
    EXPECT_NEAR(t.zz(), K3 * 1e-15, 1e-28);
    EXPECT_NEAR(t.xz(), 0.0, 1e-28);
    EXPECT_NEAR(t.yz(), 0.0, 1e-28);

    // The eigen-decomposition gives the lattice values back on the requested axes.
    const kavoro::SymTensorInfo info = t.getEigenInfo();
    const double s = std::sqrt(0.5);
    const DVect axes[3] = {DVect(0, 0, 1), DVect(s, -s, 0), DVect(s, s, 0)};  // K3 < K2 < K1
    const double values[3] = {K3, K2, K1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(info.getValue(i), values[i] * 1e-15, 1e-27) << i;
        EXPECT_NEAR(std::fabs(info.getVector(i).dot(axes[i])), 1.0, 1e-9) << i;
    }
}

TEST(MaterialParameters, RowFollowsFromTheRecordTheConstantsAndTheResolution) {
    MaterialRecord m;
    m.youngsModulus = 2e10;  // bulk modulus
    m.shearModulus = 1.2e10;
    m.tensileStrength = 3e6;
    m.density = 2500.0;
    m.permeability = 1e-15;
    m.anisotropic = true;
    m.permeabilityTensor = kavoro::SymTensor(1e-15, 2e-15, 3e-15, 0.5e-15, 0.0, 0.0);
    m.thermalConductivity = 3.0;
    m.specificHeat = 800.0;
    m.thermalExpansion = 1e-5;
    m.fractureToughness = 1e6;
    const double constants[17] = {0.39, 1.4, 1.2, 1.0, 10.0, 1.42, 0.56, 1.0, 2.84,
                                   0.175, 0.215, 0.25, 0.25, 1.0, 1.2874, 1.0, 2.82};
    LatticeMaterialParameters p;
    p.build({m}, constants, 0.25);
    ASSERT_EQ(p.count(), 1);
    const auto& row = p.row(0);
    // r = 0.25: r^2 = 0.0625, r^3 = 0.015625, r^1.5 = 0.125.
    const double expected[18] = {
        0.25,                // (6e10 - 2.4e10) / (2 (6e10 + 1.2e10))
        7.1e9,               // 1.42 x 0.25 x 2e10
        187500.0,            // 1.0 x 0.0625 x 3e6
        39.0625,             // 0.015625 x 2500
        0.0, 0.0,
        3.5e-17,             // 0.56 x 0.0625 x 1e-15
        1.0,                 // anisotropic
        3.5e-17, 7e-17, 1.05e-16, 1.75e-17, 0.0, 0.0,
        0.5325,              // 2.84 x 0.0625 x 3
        31250.0,             // 800 x 39.0625
        1e-5,
        125000.0 / 2.82,     // 1.0 x 0.125 x 1e6 / 2.82
    };
    for (int k = 0; k < 18; ++k) EXPECT_NEAR(row[static_cast<std::size_t>(k)], expected[k], std::fabs(expected[k]) * 1e-12) << k;
}

TEST(MaterialParameters, PoissonsRatioComesBackFromTheTable) {
    struct Case {
        double nu;
        bool voronoi;
        double expected;
    };
    // nu = 1/8 makes K = G, for which (3K - 2G) / (2 (3K + G)) = 1/8; Voronoi tables carry nu = 0.
    const Case cases[] = {{0.125, false, 0.125}, {0.3, false, 0.3}, {0.3, true, 0.0}};
    for (const Case& c : cases) {
        ModelData model;
        model.useVoronoi = c.voronoi;
        RockProperty r = rock("Rock");
        r.poissonsRatio = c.nu;
        r.density = 2000.0;
        model.rockProperties["Rock"] = r;
        std::vector<MaterialRecord> table;
        buildMaterialTable(table, model, kF, kC, nullptr);
        if (c.nu == 0.125) {
            EXPECT_NEAR(table[0].youngsModulus, table[0].shearModulus, 1e-3) << "K = G";
        }
        const double constants[17] = {0.39, 1.4, 1.2, 1.0, 10.0, 1.42, 0.56, 1.0, 2.84,
                                       0.175, 0.215, 0.5, 0.25, 1.0, 1.2874, 1.0, 2.82};
        LatticeMaterialParameters p;
        p.build(table, constants, 0.5);
        EXPECT_NEAR(p.row(0)[LatticeMaterialParameters::PoissonsRatio], c.expected, 1e-12) << c.nu;
        EXPECT_EQ(p.row(0)[LatticeMaterialParameters::NodeMass], 250.0) << "0.125 m3 x 2000 kg/m3";
    }
}

}  // namespace materials_test
