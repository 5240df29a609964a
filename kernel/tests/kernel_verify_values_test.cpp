// Values of a dataset that no rock, fluid or model can have, and values that would make a run
// crawl without end, are refused by the verification before a run, each with a message that
// names the item; values a user may mean pass.  Each case changes one item of the radial
// example, which verifies cleanly as shipped, and goes through the data-file reader.

#include "kerneltesting.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace kernel_verify_values_test {

using namespace voduzavavedur;

// Each call reads the shipped file anew, so one case's edit cannot leak into the next. A file that
// does not open gives an empty array, which withItem then reports as an item it did not find.
QByteArray radialExample() {
    QFile file(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example with the first item of that name holding from changed to hold to.
QByteArray withItem(const char* item, const char* from, const char* to, const char* type = nullptr) {
    // The search is on literal text, not parsed XML, so name, type and old value must be spelled
    // as in the file: "2.2E+9" matches where "2.2e9" would not. Without a type the tag has to
    // close straight after the name, so an item that carries a type attribute is found only when
    // the type is passed too.
    QByteArray attributes = QByteArray("name=\"") + item + "\"";
    if (type != nullptr) attributes += QByteArray(" type=\"") + type + "\"";
    const QByteArray before = "<item " + attributes + ">" + from + "</item>";
    QByteArray bytes = radialExample();
    // The old value also selects among items that share a name. For "radius", 0.05 is the
    // borehole's, 0.25 the cluster's and 0.3 the joint's; for "density", 2650 is the rock's and
    // 1000 the fluid's. Only the first match is changed.
    const qsizetype at = bytes.indexOf(before);
    // A miss fails the test and prints the text searched for, then returns the example unchanged.
    // The printed text matters because the case tables call this while they are being built,
    // before a SCOPED_TRACE names the case.
    EXPECT_GE(at, 0) << before.toStdString();
    if (at >= 0) bytes.replace(at, before.size(), "<item " + attributes + ">" + to + "</item>");
    return bytes;
}

// What verifyData reported for one dataset. Errors refuse the model; warnings alone do not.
struct Verdict {
    QStringList errors;
    QStringList warnings;
};

// Reads the bytes into a fresh model on the shared kernel and verifies that model, so the values
// checked are those the reader stored, not the raw text of the item.
Verdict verify(const QByteArray& bytes) {
    Kernel& k = kerneltest::kernel();
    ModelData model;
    BatchSimulation batch;
    // QBuffer works on a non-const array that it does not own, so it gets a local copy, declared
    // first in order to outlive it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    const DataFileReport report = k.loadXmlFile(buffer, QStringLiteral("radial.xml"), &model, batch, nullptr, false);
    // Reading must succeed even for a value such as a density of -1. That way the refusals
    // compared later come from the verification and not from the reader.
    EXPECT_FALSE(report.failed()) << report.errors.join('\n').toStdString();
    Verdict v;
    const bool passed = k.verifyData(&model, v.errors, v.warnings);
    // The return value and the error list have to agree: true exactly when there are no errors,
    // whatever the warnings say.
    EXPECT_EQ(passed, v.errors.isEmpty());
    return v;
}

// Each row gives the complete list of errors expected, in order. One changed item may yield
// several: an aperture of -1 gives two, and a resolution larger than the box gives one for each of
// its three dimensions.
TEST(VerificationOfValues, ValuesNoModelCanHaveAreRefusedByName) {
    // These fragments hold the wording that rows share; a row adds the quantity, the bound and the
    // value as the message prints it, so 1000000000 is expected as 1e+09.
    const QString rock = "of rock 'Granite'. It must be ";
    const QString viscosity = "Invalid viscosity of fluid 'Water'. It must be at least 1e-06 Pa s. Current value is ";
    const QString cluster = "cluster 1 of segment 1 of borehole 'Vertical'. It must be ";
    // The bound is the example's model resolution of 15 cm, shown in metres. It is exclusive, and
    // the passing cases below use 0.1 m, just under it.
    const QString aperture = "Invalid aperture of joint 1 of joint set 'Starter flaw'. It must be at least 0 and less "
                             "than the model resolution (0.15 m). Current value is ";
    // The whole table is built before the loop starts, so every dataset is edited first and
    // verified afterwards.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList errors;
    } cases[] = {
        // Degenerate values under which the run would never end.
        // The reader raises a viscosity below 1e-13 Pa s, the least the fluid dialog takes, to it.
        {"viscosity 0", withItem("viscosity", "0.001", "0"), {viscosity + "1e-13"}},
        {"viscosity -1", withItem("viscosity", "0.001", "-1"), {viscosity + "1e-13"}},
        {"viscosity 1e-9", withItem("viscosity", "0.001", "1e-9"), {viscosity + "1e-09"}},
        {"rock density 0", withItem("density", "2650", "0"),
         {"Invalid density " + rock + "greater than 0. Current value is 0"}},
        {"rock density -1", withItem("density", "2650", "-1"),
         {"Invalid density " + rock + "greater than 0. Current value is -1"}},
        {"joint aperture 1e9", withItem("aperture", "0.0001", "1e9"), {aperture + "1e+09"}},
        {"joint aperture -1", withItem("aperture", "0.0001", "-1"),
         {"The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must specify joint set(s) with "
          "aperture greater than zero.",
          aperture + "-1"}},
        {"stress of 1e9 MPa", withItem("magnitude", "3", "1e9"),
         {"Invalid magnitude of Sigma1. It must be at most 10000 MPa in size. Current value is 1e+09"}},
        {"flow calibration factor 1e9", withItem("0.6", "4.30", "1e9"),
         {"Invalid flow calibration factor for the fluid resolution factor 0.6. It must be greater than 0 and at most "
          "1000. Current value is 1e+09"}},
        {"flow calibration factor 0", withItem("1.2", "0.19", "0"),
         {"Invalid flow calibration factor for the fluid resolution factor 1.2. It must be greater than 0 and at most "
          "1000. Current value is 0"}},
        // Negative sizes, moduli, densities and strengths.
        {"fluid density", withItem("density", "1000", "-1"),
         {"Invalid density of fluid 'Water'. It must be at least 0. Current value is -1"}},
        {"bulk modulus", withItem("bulk modulus", "2.2E+9", "-1"),
         {"Invalid bulk modulus of fluid 'Water'. It must be at least 0. Current value is -1"}},
        {"Young's modulus", withItem("youngs modulus", "2.0E+10", "-1"),
         {"Invalid Young's modulus " + rock + "greater than 0. Current value is -1"}},
        {"Young's modulus 0", withItem("youngs modulus", "2.0E+10", "0"),
         {"Invalid Young's modulus " + rock + "greater than 0. Current value is 0"}},
        {"UCS", withItem("UCS", "150", "-1"), {"Invalid UCS " + rock + "at least 0. Current value is -1"}},
        {"tensile strength", withItem("tensile strength", "5.0E+6", "-1"),
         {"Invalid tensile strength " + rock + "greater than 0. Current value is -1"}},
        {"tensile strength 0", withItem("tensile strength", "5.0E+6", "0"),
         {"Invalid tensile strength " + rock + "greater than 0. Current value is 0"}},
        {"fracture toughness", withItem("fracture toughness", "1.0E+6", "-1"),
         {"Invalid fracture toughness " + rock + "at least 0. Current value is -1"}},
        {"permeability", withItem("permeability", "1e-18", "-1"),
         {"Invalid permeability " + rock + "at least 0. Current value is -1"}},
        {"Poisson's ratio -1", withItem("poissons ratio", "0.25", "-1"),
         {"Invalid Poisson's ratio " + rock + "greater than -1 and less than 0.5. Current value is -1"}},
        {"Poisson's ratio 0.5", withItem("poissons ratio", "0.25", "0.5"),
         {"Invalid Poisson's ratio " + rock + "greater than -1 and less than 0.5. Current value is 0.5"}},
        {"borehole radius", withItem("radius", "0.05", "-1"),
         {"Invalid radius of borehole 'Vertical'. It must be greater than 0. Current value is -1"}},
        {"cluster radius", withItem("radius", "0.25", "-1"),
         {"Invalid radius of " + cluster + "at least 0. Current value is -1"}},
        {"joint radius", withItem("radius", "0.3", "-1"),
         {"Invalid radius of joint 1 of joint set 'Starter flaw'. It must be at least 0. Current value is -1"}},
        {"loose node criterion", withItem("loose node criterion", "4", "-1"),
         {"Invalid loose node criterion. It must be at least 0. Current value is -1"}},
        // Codes outside their lists.
        {"segment type -1", withItem("type", "0", "-1", "int"),
         {"Invalid type of segment 1 of borehole 'Vertical'. It must be 0 (no completion), 1 (open hole) or 2 "
          "(perforation tunnels). Current value is -1"}},
        {"segment type 1e9", withItem("type", "0", "1000000000", "int"),
         {"Invalid type of segment 1 of borehole 'Vertical'. It must be 0 (no completion), 1 (open hole) or 2 "
          "(perforation tunnels). Current value is 1e+09"}},
        {"cluster shape", withItem("shape", "0", "-1", "int"),
         {"Invalid shape of " + cluster + "0 (spherical) or 1 (cylindrical). Current value is -1"}},
        {"cluster initialization type", withItem("initalization type", "2", "1000000000", "int"),
         {"Invalid initialization type of " + cluster +
          "0 (by pressure), 1 (by injection rate) or 2 (none). Current value is 1e+09"}},
        // 1e9 cm is ten thousand kilometres: not one node fits across the 3 m box.
        {"resolution larger than the box", withItem("model resolution (cm)", "15", "1e9"),
         {"The model's length (L) of 3 m is smaller than its resolution of 1e+07 m, so the lattice would hold no "
          "node across it. Make the box larger or the resolution finer.",
          "The model's width (W) of 3 m is smaller than its resolution of 1e+07 m, so the lattice would hold no "
          "node across it. Make the box larger or the resolution finer.",
          "The model's height (H) of 3 m is smaller than its resolution of 1e+07 m, so the lattice would hold no "
          "node across it. Make the box larger or the resolution finer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = verify(c.bytes);
        // Joining the lists compares number, order and wording at once, and a mismatch prints as
        // readable text. Warnings are left out of the comparison here.
        EXPECT_EQ(v.errors.join('\n').toStdString(), c.errors.join('\n').toStdString());
    }
}

// The counterpart of the refusals above, with values on the permitted side of the bounds: a
// viscosity of 1e-5 against the minimum of 1e-6, a Poisson's ratio of -0.5 against the limit of
// -1, and a permeability of exactly 0, which is allowed.
TEST(VerificationOfValues, ValuesAUserMayMeanPass) {
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList warnings;
    } cases[] = {
        {"as shipped", radialExample(), {}},
        {"a negative seed seeds its own sequence", withItem("seed value", "11", "-1"), {}},
        {"an auxetic rock", withItem("poissons ratio", "0.25", "-0.5"), {}},
        {"an impermeable rock", withItem("permeability", "1e-18", "0"), {}},
        {"a gas", withItem("viscosity", "0.001", "1e-5"), {}},
        {"a tensile far-field stress", withItem("magnitude", "1", "-1"), {}},
        {"a wide joint, still narrower than the node spacing", withItem("aperture", "0.0001", "0.1"), {}},
        {"a loose node criterion of 0 is only a warning", withItem("loose node criterion", "4", "0"),
         {"Loose node criterion is less than recommended value. Current value is 0."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = verify(c.bytes);
        EXPECT_TRUE(v.errors.isEmpty()) << v.errors.join('\n').toStdString();
        // An empty list in the table demands that no warning is given at all, so a new warning on
        // the shipped example would fail here.
        EXPECT_EQ(v.warnings.join('\n').toStdString(), c.warnings.join('\n').toStdString());
    }
}

// The model is filled in directly instead of through the reader, so the numbers below reach the
// verification as field units. Bounds and current values must then both be given in those units.
TEST(VerificationOfValues, OilFieldUnitsGiveTheBoundsInTheirOwnUnits) {
    ModelData m;
    m.useFieldUnits = true;
    m.length = m.width = m.height = 10.0;  // ft
    // Half a foot is 6 in, the limit the aperture message quotes. The 10 ft box spans 20 such
    // spacings, so no message about the box is expected.
    m.modelResolution = 0.5;                // ft
    m.gridEdge = 4.0;
    // The limit of 10000 MPa is about 1.45038e6 psi, as 1 MPa is about 145.038 psi. Sigma1 at 2e6
    // exceeds it and Sigma2 at 1e6 does not, so only Sigma1 is named.
    m.sigma1 = kavoro::DVect(2e6, 0.0, 90.0);  // psi
    m.sigma2 = kavoro::DVect(1e6, 0.0, 0.0);
    m.sigma3 = kavoro::DVect(1.0, 90.0, 0.0);
    // With flow on, a joint set needs an aperture above zero, or the message seen for the aperture
    // of -1 would join the list. The 7 in below meets that need while still breaking the upper
    // limit.
    m.fluidFlowOption = true;
    auto* set = new JointSetRect;
    set->label = "Flaw";
    // The aperture is set on the set itself, so the message names the joint set alone, without a
    // joint number.
    set->aperture.setValue(7.0);  // in: more than the 0.5 ft (6 in) between nodes
    m.jointSets.push_back(set);
    FluidProperty water;
    // 1 cP is 1e-3 Pa s, so the minimum of 1e-6 Pa s becomes 0.001 cP, and this value is a tenth
    // of it.
    water.viscosity = 1e-4;  // cP
    m.fluidProperties["Water"] = water;
    QStringList errors, warnings;
    EXPECT_FALSE(kerneltest::kernel().verifyData(&m, errors, warnings));
    // Exactly these three errors, in the order fluid, stress, joint set; an extra or reordered
    // message fails the comparison.
    EXPECT_EQ(errors, (QStringList{
                          "Invalid viscosity of fluid 'Water'. It must be at least 0.001 cP. Current value is 0.0001",
                          "Invalid magnitude of Sigma1. It must be at most 1.45038e+06 psi in size. Current value "
                          "is 2e+06",
                          "Invalid aperture of joint set 'Flaw'. It must be at least 0 and less than the model "
                          "resolution (6 in). Current value is 7"}));
}

}  // namespace kernel_verify_values_test
