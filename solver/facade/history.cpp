/*
 * Turns one history definition into the title used for display and export. The type code picks the
 * fixed wording, and the pieces prepared beforehand (name suffix, point text, layer text, cluster
 * name) are added where that type calls for them. Most of the definition's fields can stay unset,
 * since a title reads just the ones its type needs. Titles of an unknown stimulated-area kind come
 * out empty, while an unknown type code gives a text of its own.
 */
#include "facade/history.h"

#include "modeldata/modeldata.h"

namespace voduzavavedur {

namespace {

// Coordinates as a double with six significant digits, the form titles have always shown.
QString coordinate(double value) { return QString::number(value, 'g', 6); }

// Title of a stimulated-area history for its kind (0 connected, 1 propped, 2 both); the
// empty text for any other kind.
QString stimulatedAreaTitle(int kind, const char* connected, const char* propped, const char* both) {
    // An unknown kind gives a null text, not a fallback title, and the callers test for that
    // before filling placeholders.
    switch (kind) {
    case 0: return QString::fromLatin1(connected);
    case 1: return QString::fromLatin1(propped);
    case 2: return QString::fromLatin1(both);
    default: return QString();
    }
}

} // namespace

// The point is printed as passed in: the flag changes just the word in front of it, nothing is
// converted, and referencePoint is not read. The caller must therefore pass coordinates already in
// the system that the flag names. The model is dereferenced only when a title asks for a cluster's
// display name, so the other types never touch the pointer.
QString History::label(ModelData* model, const kavoro::DVect& point, bool globalCoordinates) const {
    // Of all the titles, only the tension one shows this text. Layer -1 reads "Main Rock" and
    // layer 3 reads "Layer 3".
    const QString layer = stimulatedAreaLayer == -1 ? QStringLiteral("Main Rock")
                                                    : QStringLiteral("Layer %1").arg(stimulatedAreaLayer);
    // Point (1.5, 0, -200) with the flag set gives "Global at (1.5,0,-200)". Six significant
    // digits mean that 1234567 is shown as 1.23457e+06, so two points that are close together but
    // far from the origin can share a title.
    const QString location = QString::fromLatin1(globalCoordinates ? "Global" : "Local") +
                             QStringLiteral(" at (%1,%2,%3)")
                                 .arg(coordinate(point.x()), coordinate(point.y()), coordinate(point.z()));
    // The suffix brings its own leading space and is empty for an unnamed history, so titles can
    // append it without a test. Name "P1" gives " name=(P1)".
    const QString suffix = name.isEmpty() ? QString() : QStringLiteral(" name=(%1)").arg(name);
    // Cluster keys are shown through the model's borehole records, only for the types that do.
    const auto cluster = [&] { return model->clusterDisplayName(clusterIndex, 0); };
    // Multi-argument arg() fills both placeholders at once, so a name that itself holds "%2"
    // is shown as typed.
    const auto pair = [](const char* pattern, const QString& first, const QString& second) {
        return QString::fromLatin1(pattern).arg(first, second);
    };

    // Switching on the plain integer lets a number that is no enumerator, such as 14, reach the
    // default branch.
    switch (static_cast<int>(type)) {
    case XVelocity: return QStringLiteral("X vel.") + suffix + location;
    case YVelocity: return QStringLiteral("Y vel.") + suffix + location;
    case ZVelocity: return QStringLiteral("Z vel.") + suffix + location;
    case XDisplacement: return QStringLiteral("X disp.") + suffix + location;
    case YDisplacement: return QStringLiteral("Y disp.") + suffix + location;
    case ZDisplacement: return QStringLiteral("Z disp.") + suffix + location;
    case FluidPressure: return QStringLiteral("Fluid pressure.") + suffix + location;
    case FlowRate: return QStringLiteral("Flow rate.") + suffix + location;
    case TotalOutflow: return QStringLiteral("Total outflow") + suffix;
    case TotalInflow: return QStringLiteral("Total inflow") + suffix;
    case CalibrationForce: return QStringLiteral("Calibration Force") + suffix;
    case Cracks: return QStringLiteral("Cracks") + suffix;
    case ClusterPressure: return QStringLiteral("Cluster %1 pressure").arg(cluster()) + suffix;
    case MatrixPorePressure: return QStringLiteral("Matrix pore pressure") + suffix + location;
    case Temperature: return QStringLiteral("Temperature") + suffix + location;
    case ShearedVolume: return QStringLiteral("Sheared volume") + suffix;
    // Kind 1 with name "A" and layer 2 gives "Stimulated Area in Tension (Propped): name=(A),
    // Layer 2". Suffix and layer go in with one arg() call, so a "%2" inside the name is not taken
    // for the layer's placeholder.
    case StimulatedAreaTension: {
        const QString pattern = stimulatedAreaTitle(stimulatedAreaType, "Stimulated Area in Tension (Connected):%1, %2",
                                                    "Stimulated Area in Tension (Propped):%1, %2",
                                                    "Stimulated Area in Tension (Connected and Propped):%1, %2");
        // The test comes before arg(), because Qt logs a warning when arg() finds no placeholder
        // to fill.
        return pattern.isEmpty() ? QString() : pattern.arg(suffix, layer);
    }
    case StimulatedAreaShear: {
        const QString pattern = stimulatedAreaTitle(stimulatedAreaType, "Stimulated Area in Shear (Connected):%1",
                                                    "Stimulated Area in Shear (Propped):%1",
                                                    "Stimulated Area in Shear (Connected and Propped):%1");
        return pattern.isEmpty() ? QString() : pattern.arg(suffix);
    }
    // The same kind codes are worded differently here: 0 reads "Injection rate" where the tension
    // and shear titles say "Connected".
    case StimulatedAreaReturn: {
        const QString pattern =
            stimulatedAreaTitle(stimulatedAreaType, "Stimulated Area in Shear and Tension (Injection rate):%1",
                                "Stimulated Area in Shear and Tension (Propped):%1",
                                "Stimulated Area in Shear and Tension (Injection rate and Propped):%1");
        return pattern.isEmpty() ? QString() : pattern.arg(suffix);
    }
    case FractureArea: return pair("Fracture Area for cluster %1 - %2", cluster(), suffix);
    case FluidTimeStep: return QStringLiteral("Fluid Time Step") + suffix;
    case ClusterFlowRate: return QStringLiteral("Cluster %1 flow rate").arg(cluster()) + suffix;
    case TotalXDisp: return QStringLiteral("Total X disp.") + suffix + location;
    case TotalYDisp: return QStringLiteral("Total Y disp.") + suffix + location;
    case TotalZDisp: return QStringLiteral("Total Z disp.") + suffix + location;
    case TotalVolume: return QStringLiteral("Total volume") + suffix;
    // The stored key is shown as it is, without the model's borehole records: key "2-1-3" gives
    // "Cluster 2-1-3 volume". The volume change title does the same.
    case ClusterVolume: return QStringLiteral("Cluster %1 volume").arg(clusterIndex) + suffix;
    case StageUnbalancedVolume: return QStringLiteral("Stage %1 unbalanced volume").arg(stageName) + suffix;
    case StageRelativeUnbalancedVolume:
        return QStringLiteral("Stage %1 relative unbalanced volume").arg(stageName) + suffix;
    case ClusterAverageFluidVelocity:
        return QStringLiteral("Cluster %1 average fluid velocity").arg(cluster()) + suffix;
    case ClusterTotalCarterLeakOff: return pair("Total carter leak-off for cluster %1 - %2", cluster(), suffix);
    case StageTotalCarterLeakOff: return pair("Total carter leak-off for stage %1 - %2", stageName, suffix);
    // The dash belongs to the fixed text, so an unnamed history's title ends in " - ".
    case FluidSubStepCount: return QStringLiteral("Fluid Sub-step count - ") + suffix;
    case FluidCycleTime: return QStringLiteral("Fluid cycle time - ") + suffix;
    case MechanicalCycleTime: return QStringLiteral("Mechanical cycle time - ") + suffix;
    case AverageViscosity: return QStringLiteral("Avg fluid viscosity") + suffix;
    case ClusterPressureDrop: return QStringLiteral("Cluster %1 pressure drop").arg(cluster()) + suffix;
    case Aperture: return QStringLiteral("Aperture.") + suffix + location;
    case ClusterVolumeChange: return QStringLiteral("Cluster %1 volume change").arg(clusterIndex) + suffix;
    case StageVolumeChange: return QStringLiteral("Stage %1 volume change").arg(stageName) + suffix;
    case ClusterPlacedProppant: return QStringLiteral("Cluster %1 placed proppant").arg(cluster()) + suffix;
    case StageInjectedVolume: return pair("Stage injected volume %1 - %2", stageName, suffix);
    case StageInjectedProppant: return pair("Stage injected proppant %1 - %2", stageName, suffix);
    case StagePlacedProppant: return pair("Stage placed proppant %1 - %2", stageName, suffix);
    case StageVolume: return pair("Stage volume %1 - %2", stageName, suffix);
    // NoType and the codes in the numbering gaps end here.
    default: return QStringLiteral("Invalid Type");
    }
}

} // namespace voduzavavedur
