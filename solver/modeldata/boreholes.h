#pragma once
// Borehole records of the model description: each ZvBorehole holds its segments, each segment
// its perforation clusters, and the borehole its injection rows.  Plain values: a copy owns
// copies of its nested records and shares nothing with its source; records refer to each
// other and to the tables only by name.  Page values are in the description's unit system:
// metric as commented, oil-field (bracketed) when its switch is set.

#include "ostrel005_64/vect.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <vector>

namespace voduzavavedur {

// One perforation cluster; also the cluster part of a cluster design.
struct Cluster {
    // How the cluster is initialised.
    enum Initialization : int { ByPressure = 0, ByInjectionRate = 1, NoInitialization = 2 };
    enum Shape : int { Spherical = 0, Cylindrical = 1 };

    double originEast = 0.0;                       // m [ft]
    double originNorth = 0.0;
    double originUp = 0.0;
    double radius = 0.0;                           // m [ft]
    double distanceFromSegmentStart = 0.0;         // m [ft]
    int initializationType = NoInitialization;     // "initalization type"
    int reservedInt = 0;                           // not in the data file; receives the lattice cluster's number
    bool pressureLossActive = false;               // perforation friction
    int perforationCount = 12;
    double perforationDiameter = 0.01;             // m [in]
    double perforationFactor = 0.807249;
    double dischargeCoefficient = 0.89;
    int shape = Spherical;
    double cylinderLength = 0.0;                   // m [ft], for the cylindrical shape
    bool selectFluidNodes = false;
    QSet<int> jointSetIncludeList;                 // item ids of the joint sets whose fluid nodes belong to the cluster
    QString stageName;
    QVector<QPair<double, double>> cyclicTable;    // (time s [min], pressure Pa [psi] or rate m3/s [bbl/min])

    // The display name of the initialisation type: "Pressure", "Injection Rate", "Borehole
    // Injection Rate " (with its trailing blank), else "Invalid cluster initialization type".
    QString initializationTypeName() const {
        switch (initializationType) {
        case ByPressure: return QStringLiteral("Pressure");
        case ByInjectionRate: return QStringLiteral("Injection Rate");
        case NoInitialization: return QStringLiteral("Borehole Injection Rate ");
        default: return QStringLiteral("Invalid cluster initialization type");
        }
    }
};

// One row of an injection schedule; also a row of a pumping schedule, where finishTime holds
// the row's pump time (a duration).
struct InjectionRate {
    double startTime = 0.0;                        // s [min]
    double finishTime = 0.0;                       // s [min]
    double initialRate = 0.0;                      // m3/s [bbl/min]
    double finalRate = 0.0;                        // m3/s [bbl/min]
    double initialProppantConcentration = 0.0;     // kg/m3 [lb/gal]
    double finalProppantConcentration = 0.0;       // kg/m3 [lb/gal]
    double fluidVolume = 0.0;                      // m3
    QString fluidType;                             // a key of the fluid table
    QString proppantType;
    QString proppantSize;
    QString stageName;                             // the stage the row is applied to
    // Not in the data file; carried unchanged by every copy into the solver's own rows.
    bool reservedFlag1 = true;
    double reservedFactor = 1.0;
    bool reservedFlag2 = false;
    bool reservedFlag3 = false;
};

// One straight piece of a borehole with its completion.
struct Segment {
    // Completion of the segment.
    enum Type : int { NoCompletion = 0, OpenHole = 1, PerforationTunnels = 2 };

    std::vector<Cluster> clusters;
    double startEast = 0.0;                        // m [ft]
    double startNorth = 0.0;
    double startUp = 0.0;
    double endEast = 0.0;
    double endNorth = 0.0;
    double endUp = 0.0;
    int type = NoCompletion;
    double tunnelsPerLength = 1.0;                 // perforation tunnels per unit of length
    double tunnelLength = 0.0;                     // m [ft]
    double tunnelPhasing = 0.0;                    // degrees between successive tunnels
    double tunnelInitialOrientation = 90.0;        // degrees, 0 points to the model's north
    double tunnelRadius = 0.0;                     // at the borehole, m [ft]
    int tunnelsPerPlane = 1;
    bool vorstalActive = false;                    // the three-tunnel perforation design
    bool vorstalRemoveMaterial = false;
    double vorstalCentralTunnelDistance = 0.0;     // m [ft]
    double vorstalInclinedTunnelRadius = 0.0;      // m [ft]
    double tunnelTipRadius = 0.0;                  // m [ft]
    double vorstalAngle = 0.0;                     // degrees
    QString stageName;                             // the stage of the tunnels or open-hole completion
    double openHoleTopRadius = 0.0;                // m [in]
    double openHoleBottomRadius = 0.0;             // m [in]
    double measuredDepth = 0.0;                    // of the segment along the well, m
    bool linerInstallInterface = false;
    double linerInterfaceAperture = 0.0;           // m [ft]
    double linerThickness = 0.0;                   // casing, m [in]
    double linerResolution = 0.0;                  // cm [ft]
    bool linerInstallCement = false;
    double linerCementThickness = 0.0;             // m [in]

    // The ends as points (east, north, up).
    kavoro::DVect start() const { return {startEast, startNorth, startUp}; }
    kavoro::DVect end() const { return {endEast, endNorth, endUp}; }
    void setEnds(const kavoro::DVect& from, const kavoro::DVect& to) {
        startEast = from.x();
        startNorth = from.y();
        startUp = from.z();
        endEast = to.x();
        endNorth = to.y();
        endUp = to.z();
    }
};

struct ZvBorehole {
    std::vector<Segment> segments;
    std::vector<InjectionRate> injectionRates;
    double radius = 0.2;                           // m [in]
    double pressure = 0.0;                         // Pa [psi]; the data file's "piping rate"
    double injectionRate = 0.0;                    // constant rate, m3/s [bbl/min]
    int id = 0;                                    // not in the data file; receives the lattice borehole's number
    bool usesGlobalCoordinate = false;             // segment and cluster coordinates are global (east, north, up)
    QString name;                                  // the well name, without "-"
};

} // namespace voduzavavedur
