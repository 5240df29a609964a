// Titles of the history definitions, as the history table, the exports and post-processing
// show them.

#include "facade/history.h"
#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

namespace history_test {

using namespace voduzavavedur;
using kavoro::DVect;

History history(int type, const char* name) {
    History h;
    h.type = static_cast<History::HistType>(type);
    h.name = QString::fromLatin1(name);
    // A cluster key whose first index is not positive is shown as stored, so the titles below
    // do not depend on the model's borehole records.
    h.clusterIndex = QStringLiteral("0-2");
    h.stageName = QStringLiteral("S3");
    h.stimulatedAreaLayer = 2;
    return h;
}

TEST(History, TitleOfEveryType) {
    const struct {
        int type;
        const char* title;
    } cases[] = {
        {1, "X vel. name=(P1)Global at (1,2.5,-3)"},
        {2, "Y vel. name=(P1)Global at (1,2.5,-3)"},
        {3, "Z vel. name=(P1)Global at (1,2.5,-3)"},
        {4, "X disp. name=(P1)Global at (1,2.5,-3)"},
        {5, "Y disp. name=(P1)Global at (1,2.5,-3)"},
        {6, "Z disp. name=(P1)Global at (1,2.5,-3)"},
        {7, "Fluid pressure. name=(P1)Global at (1,2.5,-3)"},
        {8, "Flow rate. name=(P1)Global at (1,2.5,-3)"},
        {9, "Total outflow name=(P1)"},
        {10, "Total inflow name=(P1)"},
        {11, "Calibration Force name=(P1)"},
        {12, "Cracks name=(P1)"},
        {13, "Cluster 0-2 pressure name=(P1)"},
        {16, "Matrix pore pressure name=(P1)Global at (1,2.5,-3)"},
        {17, "Temperature name=(P1)Global at (1,2.5,-3)"},
        {19, "Sheared volume name=(P1)"},
        {20, "Stimulated Area in Tension (Connected): name=(P1), Layer 2"},
        {21, "Stimulated Area in Shear (Connected): name=(P1)"},
        {22, "Stimulated Area in Shear and Tension (Injection rate): name=(P1)"},
        {23, "Fracture Area for cluster 0-2 -  name=(P1)"},
        {25, "Fluid Time Step name=(P1)"},
        {26, "Cluster 0-2 flow rate name=(P1)"},
        {27, "Total X disp. name=(P1)Global at (1,2.5,-3)"},
        {28, "Total Y disp. name=(P1)Global at (1,2.5,-3)"},
        {29, "Total Z disp. name=(P1)Global at (1,2.5,-3)"},
        {30, "Total volume name=(P1)"},
        {31, "Cluster 0-2 volume name=(P1)"},
        {32, "Stage S3 unbalanced volume name=(P1)"},
        {33, "Stage S3 relative unbalanced volume name=(P1)"},
        {34, "Cluster 0-2 average fluid velocity name=(P1)"},
        {35, "Total carter leak-off for cluster 0-2 -  name=(P1)"},
        {36, "Total carter leak-off for stage S3 -  name=(P1)"},
        {37, "Fluid Sub-step count -  name=(P1)"},
        {38, "Fluid cycle time -  name=(P1)"},
        {39, "Mechanical cycle time -  name=(P1)"},
        {40, "Avg fluid viscosity name=(P1)"},
        {41, "Cluster 0-2 pressure drop name=(P1)"},
        {42, "Aperture. name=(P1)Global at (1,2.5,-3)"},
        {43, "Cluster 0-2 volume change name=(P1)"},
        {44, "Stage S3 volume change name=(P1)"},
        {47, "Cluster 0-2 placed proppant name=(P1)"},
        {48, "Stage injected volume S3 -  name=(P1)"},
        {49, "Stage injected proppant S3 -  name=(P1)"},
        {50, "Stage placed proppant S3 -  name=(P1)"},
        {51, "Stage volume S3 -  name=(P1)"},
        {0, "Invalid Type"},
        {14, "Invalid Type"},
        {15, "Invalid Type"},
        {18, "Invalid Type"},
        {24, "Invalid Type"},
        {45, "Invalid Type"},
        {46, "Invalid Type"},
        {52, "Invalid Type"},
        {-1, "Invalid Type"},
    };
    ModelData model;
    for (const auto& c : cases) {
        const History h = history(c.type, "P1");
        EXPECT_EQ(h.label(&model, DVect(1.0, 2.5, -3.0), true).toStdString(), c.title) << "type " << c.type;
    }
}

TEST(History, TitlePieces) {
    const struct {
        const char* what;
        int type;
        const char* name;
        int kind;
        int layer;
        DVect point;
        bool global;
        const char* title;
    } cases[] = {
        {"no name", 1, "", 0, -1, DVect(1.0, 2.5, -3.0), true, "X vel.Global at (1,2.5,-3)"},
        {"local coordinates", 1, "P1", 0, -1, DVect(1.0, 2.5, -3.0), false, "X vel. name=(P1)Local at (1,2.5,-3)"},
        {"six significant digits", 17, "", 0, -1, DVect(0.1234567, 1e-07, 0.0), true,
         "TemperatureGlobal at (0.123457,1e-07,0)"},
        {"large coordinates in exponent form", 42, "", 0, -1, DVect(1234567.0, -250000.0, 1e21), true,
         "Aperture.Global at (1.23457e+06,-250000,1e+21)"},
        {"main rock", 20, "", 0, -1, DVect(), true, "Stimulated Area in Tension (Connected):, Main Rock"},
        {"layer", 20, "", 0, 2, DVect(), true, "Stimulated Area in Tension (Connected):, Layer 2"},
        {"tension propped", 20, "", 1, 0, DVect(), true, "Stimulated Area in Tension (Propped):, Layer 0"},
        {"tension both", 20, "A", 2, -1, DVect(), true,
         "Stimulated Area in Tension (Connected and Propped): name=(A), Main Rock"},
        {"tension kind 3", 20, "A", 3, -1, DVect(), true, ""},
        {"shear propped", 21, "", 1, -1, DVect(), true, "Stimulated Area in Shear (Propped):"},
        {"shear both", 21, "", 2, -1, DVect(), true, "Stimulated Area in Shear (Connected and Propped):"},
        {"shear kind 3", 21, "", 3, -1, DVect(), true, ""},
        {"return propped", 22, "", 1, -1, DVect(), true, "Stimulated Area in Shear and Tension (Propped):"},
        {"return both", 22, "", 2, -1, DVect(), true,
         "Stimulated Area in Shear and Tension (Injection rate and Propped):"},
        {"return kind -1", 22, "", -1, -1, DVect(), true, ""},
        {"trailing blank kept without a name", 38, "", 0, -1, DVect(), true, "Fluid cycle time - "},
        {"placeholders in a name are shown as typed", 48, "%1%2", 0, -1, DVect(), true,
         "Stage injected volume S3 -  name=(%1%2)"},
    };
    ModelData model;
    for (const auto& c : cases) {
        History h = history(c.type, c.name);
        h.stimulatedAreaType = c.kind;
        h.stimulatedAreaLayer = c.layer;
        EXPECT_EQ(h.label(&model, c.point, c.global).toStdString(), c.title) << c.what;
    }
}

TEST(History, ClusterTitlesShowTheDisplayNameExceptVolumeAndVolumeChange) {
    ModelData model;
    ZvBorehole well;
    well.name = QStringLiteral("Well");
    well.segments.resize(1);
    well.segments[0].clusters.resize(2);
    model.boreholes.push_back(well);
    const QString key = QStringLiteral("1-1-2");
    const QString shown = model.clusterDisplayName(key, 0);
    ASSERT_NE(shown, key) << "the borehole's name must make the display text differ from the key";

    const struct {
        int type;
        QString title;
    } cases[] = {
        {13, QStringLiteral("Cluster %1 pressure").arg(shown)},
        {23, QStringLiteral("Fracture Area for cluster %1 - ").arg(shown)},
        {26, QStringLiteral("Cluster %1 flow rate").arg(shown)},
        {31, QStringLiteral("Cluster 1-1-2 volume")},
        {34, QStringLiteral("Cluster %1 average fluid velocity").arg(shown)},
        {35, QStringLiteral("Total carter leak-off for cluster %1 - ").arg(shown)},
        {41, QStringLiteral("Cluster %1 pressure drop").arg(shown)},
        {43, QStringLiteral("Cluster 1-1-2 volume change")},
        {47, QStringLiteral("Cluster %1 placed proppant").arg(shown)},
    };
    for (const auto& c : cases) {
        History h = history(c.type, "");
        h.clusterIndex = key;
        EXPECT_EQ(h.label(&model, DVect(), true).toStdString(), c.title.toStdString()) << "type " << c.type;
    }
}

}  // namespace history_test
