// A radial fracture grown from a point injection through the kernel, sampled for a study of its
// growth: after every span of simulated time, one line of the fracture in the flaw's plane (its
// equivalent radius and reach, how far its fluid has got, the pressures at the injection and at
// the front, the fluid and mechanical openings of its new cracks) and of the fluid balance,
// with the volumes the pressure update moved on its rarer paths.  Before the first crack it
// also reports the starter flaw's compliance and breakdown pressure.
//
//   fraxo_radial_study [--profile=<file>] <dataset> <resolution cm> <spans> <span s> <threads>
//                      [<item>[#<n>]=<value> ...]
//
// An edit gives every item of the name the value, or with #n the n-th of them alone.
// Prints comment lines (#) with the set-up and the breakdown, then comma-separated samples.
// With --profile, also writes to the file after every sample the fracture's fluid and
// mechanical volumes and its radial profile (see writeProfile), which show how the network's
// flow and the springs' opening compare with the cubic law of a planar fracture.

#include "../flow/flowtesting.h"

#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <QCoreApplication>

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;

// The fracture in the plane through centre normal to normal: crack joints whose midpoints lie
// within slab of it, and the flaw's joints that have opened (as the growth tests measure it).
struct PlaneSample {
    double equivalentRadius = 0.0;  // m, sqrt(area / pi) of the facets projected on the plane
    double reach = 0.0;             // m, farthest crack joint in the plane
    double wetReach = 0.0;          // m, farthest crack joint in the plane that holds fluid
    double frontPressure = 0.0;     // Pa, mean over the crack joints within a resolution of reach
    double injectionPressure = 0.0; // Pa, mean over the joints that take the injection
    double frontFluidAperture = 0.0;      // m, mean fluid aperture of the crack joints at the front
    double frontMechanicalOpening = 0.0;  // m, mean opening of their springs
    double dryShare = 0.0;          // crack joints in the plane that still owe more than half their fluid
    int cracks = 0;
    int offPlane = 0;
};

// A crack joint holds fluid once the inflow has paid back at least half of the volume it was
// made with.
bool holdsFluid(const FJoint& j, double volumeFactor) {
    const double r = j.averageLength.toDouble();
    const double disc = j.saturation * std::numbers::pi * volumeFactor * r * r * j.aperture;
    return disc > 0.0 && j.owedVolume < 0.5 * disc;
}

PlaneSample sampleFracture(const Global& global, const DVect& centre, const DVect& normal, double slab) {
    PlaneSample f;
    const auto& nodes = global.lattice()->getNodes();
    const double factor = global.fluidNetwork()->settings().fluidJointFactor;
    double area = 0.0, injected = 0.0;
    int injectionJoints = 0, dry = 0;
    struct Crack {
        double distance, pressure, aperture, opening;
    };
    std::vector<Crack> cracks;
    for (const FJoint* j : global.fluidNetwork()->fjoints()) {
        if (j->ghost) continue;
        if (j->injectionRate > 0.0) {
            injected += j->pressure;
            ++injectionJoints;
        }
        const voduzavavedur::SpringML& s = *j->spring;
        const bool crack = !s.isJoint();
        if (!crack && s.aperture() <= 0.0) continue;
        const DVect d = j->position - centre;
        const double off = d.dot(normal);
        if (std::abs(off) > slab) {
            if (crack) ++f.offPlane;
            continue;
        }
        DVect axis = nodes[s.end1()]->position() - nodes[s.end2()]->position();
        axis /= axis.mag();
        area += s.faceArea() * std::abs(axis.dot(normal));
        if (!crack) continue;
        ++f.cracks;
        const double distance = (d - normal * off).mag();
        f.reach = std::max(f.reach, distance);
        if (holdsFluid(*j, factor))
            f.wetReach = std::max(f.wetReach, distance);
        else
            ++dry;
        cracks.push_back({distance, j->pressure, j->aperture, s.aperture()});
    }
    f.equivalentRadius = std::sqrt(area / std::numbers::pi);
    if (injectionJoints > 0) f.injectionPressure = injected / injectionJoints;
    if (f.cracks > 0) f.dryShare = static_cast<double>(dry) / f.cracks;
    const double h = global.getResolution();
    int front = 0;
    for (const Crack& c : cracks) {
        if (c.distance < f.reach - h) continue;
        f.frontPressure += c.pressure;
        f.frontFluidAperture += c.aperture;
        f.frontMechanicalOpening += c.opening;
        ++front;
    }
    if (front > 0) {
        f.frontPressure /= front;
        f.frontFluidAperture /= front;
        f.frontMechanicalOpening /= front;
    }
    return f;
}

// The fracture in the plane after a sample, for the profile file: one line "S" of totals, then
// lines "B" of rings of half a resolution from the centre out to the reach and a ring beyond.
//   S,t,fluid volume of its crack joints (m3),their facets times their springs' opening (m3),
//     their facet area (m2),their discs pi f r^2 (m2),fluid volume of the flaw's open joints (m3),
//     their facets times opening (m3),fluid volume of the whole network (m3),mean opening and
//     mean fluid aperture of the crack and flaw joints within a resolution of the centre (m),
//     flow calibration factor of the pipes
//   B,t,inner radius (m),outer radius (m),crack and open flaw joints in the ring,their mean
//     pressure (Pa),mean fluid aperture (m),mean opening (m),mean of the openings cubed (m3),
//     mean of the fluid apertures cubed (m3),flow out through the cylinder at the outer radius
//     (m3/s, over every pipe whose ends lie on either side of it)
// A ring's joints are those within half a resolution of the plane; the flow counts every pipe.
void writeProfile(std::FILE* out, const Global& global, double time, const DVect& centre, const DVect& normal) {
    const auto& network = *global.fluidNetwork();
    const double h = global.getResolution();
    const double slab = 0.5 * h;
    const double factor = network.settings().fluidJointFactor;
    const double ring = 0.5 * h;
    const auto radiusOf = [&](const DVect& p) {
        const DVect d = p - centre;
        return (d - normal * d.dot(normal)).mag();
    };
    struct Ring {
        int n = 0;
        double pressure = 0.0, aperture = 0.0, opening = 0.0, opening3 = 0.0, aperture3 = 0.0, outflow = 0.0;
    };
    std::vector<Ring> rings;
    double crackFluid = 0.0, crackMechanical = 0.0, crackArea = 0.0, crackDiscs = 0.0, flawFluid = 0.0,
           flawMechanical = 0.0, total = 0.0, inletOpening = 0.0, inletAperture = 0.0, reach = 0.0;
    int inlet = 0;
    for (const FJoint* j : network.fjoints()) {
        if (j->ghost) continue;
        total += j->volume;
        const voduzavavedur::SpringML& s = *j->spring;
        const bool crack = !s.isJoint();
        if (!crack && s.aperture() <= 0.0) continue;
        if (std::abs((j->position - centre).dot(normal)) > slab) continue;
        const double r = radiusOf(j->position);
        const double opening = s.aperture();
        if (crack) {
            const double disc = j->averageLength.toDouble();
            crackFluid += j->volume;
            crackMechanical += s.faceArea() * opening;
            crackArea += s.faceArea();
            crackDiscs += std::numbers::pi * factor * disc * disc;
            reach = std::max(reach, r);
        } else {
            flawFluid += j->volume;
            flawMechanical += s.faceArea() * opening;
        }
        if (r < h) {
            inletOpening += opening;
            inletAperture += j->aperture;
            ++inlet;
        }
        const auto k = static_cast<std::size_t>(r / ring);
        if (rings.size() <= k) rings.resize(k + 1);
        Ring& g = rings[k];
        ++g.n;
        g.pressure += j->pressure;
        g.aperture += j->aperture;
        g.opening += opening;
        g.opening3 += opening * opening * opening;
        g.aperture3 += j->aperture * j->aperture * j->aperture;
    }
    rings.resize(static_cast<std::size_t>(reach / ring) + 2);
    for (const voduzavavedur::Pipe* p : network.pipes()) {
        if (p->ghost || p->flowRate == 0.0) continue;
        const double r1 = radiusOf(p->joint1->position), r2 = radiusOf(p->joint2->position);
        // flowRate runs from joint2 into joint1: outward when joint1 lies outside.
        const double outward = r1 > r2 ? p->flowRate : -p->flowRate;
        const double lo = std::min(r1, r2), hi = std::max(r1, r2);
        for (std::size_t k = static_cast<std::size_t>(lo / ring); k < rings.size(); ++k) {
            const double edge = (static_cast<double>(k) + 1.0) * ring;
            if (edge >= hi) break;
            if (edge >= lo) rings[k].outflow += outward;
        }
    }
    std::fprintf(out, "S,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g\n", time, crackFluid, crackMechanical,
                 crackArea, crackDiscs, flawFluid, flawMechanical, total, inlet > 0 ? inletOpening / inlet : 0.0,
                 inlet > 0 ? inletAperture / inlet : 0.0, network.flowCalibrationFactor());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const Ring& g = rings[k];
        const double n = g.n > 0 ? g.n : 1.0;
        std::fprintf(out, "B,%.6g,%.4g,%.4g,%d,%.6g,%.5g,%.5g,%.5g,%.5g,%.5g\n", time, k * ring, (k + 1) * ring, g.n,
                     g.pressure / n, g.aperture / n, g.opening / n, g.opening3 / n, g.aperture3 / n, g.outflow);
    }
    std::fflush(out);
}

// Watches every step until the first crack joint appears: the injection pressure then
// (breakdown), the highest before it, and the fluid delivered by then.
class BreakdownWatch final : public voduzavavedur::ICycleObserver {
public:
    BreakdownWatch(Global& global, voduzavavedur::ICycleObserver& next) : global_(global), next_(next) {}
    void phaseDone(voduzavavedur::CyclePhase phase, unsigned int step) override {
        next_.phaseDone(phase, step);
        if (phase != voduzavavedur::CyclePhase::TimeAdvance || broken) return;
        double p = 0.0;
        int n = 0;
        bool crack = false;
        for (const FJoint* j : global_.fluidNetwork()->fjoints()) {
            if (j->ghost) continue;
            if (j->injectionRate > 0.0) {
                p += j->pressure;
                ++n;
            }
            if (!j->spring->isJoint()) crack = true;
        }
        if (n > 0) peak = std::max(peak, p / n);
        if (crack) {
            broken = true;
            time = global_.getSimulationTime();
            pressure = n > 0 ? p / n : 0.0;
        }
    }
    bool broken = false;
    double time = 0.0;      // s
    double pressure = 0.0;  // Pa
    double peak = 0.0;      // Pa

private:
    Global& global_;
    voduzavavedur::ICycleObserver& next_;
};

// The dataset with the value of the n-th (from 1) item named key replaced; empty when there is
// no such item.
QByteArray nthItem(QByteArray bytes, const QByteArray& key, int n, const QByteArray& value) {
    const QByteArray open = "<item name=\"" + key + "\"";
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = bytes.indexOf(open, at + 1);
        if (at < 0) return {};
    }
    if (n <= 0) return {};
    const qsizetype text = bytes.indexOf('>', at) + 1;
    const qsizetype end = bytes.indexOf("</item>", text);
    if (text <= 0 || end < 0) return {};
    bytes.replace(text, end - text, value);
    return bytes;
}

int study(int argc, char** argv) {
    std::FILE* profile = nullptr;
    const std::string option = "--profile=";
    if (argc > 1 && std::string(argv[1]).starts_with(option)) {
        const std::string path = std::string(argv[1]).substr(option.size());
        profile = std::fopen(path.c_str(), "w");
        if (profile == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        --argc;
        ++argv;
    }
    struct Closer {
        std::FILE* f;
        ~Closer() {
            if (f != nullptr) std::fclose(f);
        }
    } closer{profile};
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s [--profile=<file>] <dataset> <resolution cm> <spans> <span s> <threads> "
                     "[<item>=<value> ...]\n",
                     argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray bytes = file.readAll();
    std::vector<std::pair<QByteArray, QByteArray>> edits{{"model resolution (cm)", QByteArray(argv[2])}};
    for (int i = 6; i < argc; ++i) {
        const QByteArray edit(argv[i]);
        const qsizetype eq = edit.indexOf('=');
        if (eq <= 0) {
            std::fprintf(stderr, "an edit is <item>=<value>: %s\n", argv[i]);
            return 2;
        }
        edits.emplace_back(edit.left(eq), edit.mid(eq + 1));
    }
    for (const auto& [key, value] : edits) {
        // <item>#<n> names the n-th item of that name alone.
        const qsizetype hash = key.indexOf('#');
        const int nth = hash > 0 ? key.mid(hash + 1).toInt() : 0;
        bytes = hash > 0 ? nthItem(bytes, key.left(hash), nth, value) : flowtest::withItem(bytes, key, value);
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "%s has no item %s\n", argv[1], key.constData());
            return 1;
        }
    }
    const int spans = std::atoi(argv[3]);
    const double span = std::atof(argv[4]);
    const int threads = std::max(1, std::atoi(argv[5]));
    if (spans <= 0 || !(span > 0.0)) {
        std::fprintf(stderr, "spans and span must be positive\n");
        return 2;
    }

    flowtest::PumpedRun run(bytes, threads);
    if (!run.build()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], run.error.toLocal8Bit().constData());
        return 1;
    }
    Global& global = *run.mutableGlobal();
    // The injection point: the centre of the cluster's joints.
    DVect centre(0.0);
    int n = 0;
    for (const FJoint* j : global.fluidNetwork()->fjoints())
        if (!j->ghost && j->spring->connectivityPath() != nullptr) {
            centre += j->position;
            ++n;
        }
    if (n == 0) {
        std::fprintf(stderr, "%s: no joint takes the injection\n", argv[1]);
        return 1;
    }
    centre /= n;
    const DVect normal(1.0, 0.0, 0.0);
    const double h = global.getResolution();
    std::printf("# dataset %s resolution %.4f m threads %d centre %.3f %.3f %.3f\n", argv[1], h, threads, centre.x(),
                centre.y(), centre.z());

    voduzavavedur::PressureUpdateTallies tallies;
    global.fluidNetwork()->setPressureTallies(&tallies);
    const flowtest::NetworkFluid before = run.fluid();
    flowtest::DeliveredFluid tally(global);
    BreakdownWatch watch(global, tally);
    global.setCycleObserver(&watch);
    std::printf("t_s,equivalent_radius_m,reach_m,wet_reach_m,cracks,off_plane,injection_pressure_Pa,"
                "front_pressure_Pa,front_fluid_aperture_m,front_opening_m,dry_share,delivered_m3,found_m3,"
                "overflow_m3,above_limit_m3,drain_after_outflow_m3\n");
    bool reported = false;
    for (int i = 1; i <= spans; ++i) {
        if (!run.cycle(span)) {
            std::fprintf(stderr, "%s\n", run.error.toLocal8Bit().constData());
            global.setCycleObserver(nullptr);
            global.fluidNetwork()->setPressureTallies(nullptr);
            return 1;
        }
        if (watch.broken && !reported) {
            reported = true;
            std::printf("# breakdown at %.6f s: injection pressure %.4g Pa (highest before %.4g Pa), %.6g m3 "
                        "delivered\n",
                        watch.time, watch.pressure, watch.peak, tally.volume);
        }
        const PlaneSample f = sampleFracture(global, centre, normal, 0.5 * h);
        const flowtest::NetworkFluid now = run.fluid();
        const double found = now.held - before.held + now.leaked - before.leaked;
        std::printf("%.6g,%.5g,%.5g,%.5g,%d,%d,%.6g,%.6g,%.5g,%.5g,%.4f,%.6g,%.6g,%.5g,%.5g,%.5g\n", run.time(),
                    f.equivalentRadius, f.reach, f.wetReach, f.cracks, f.offPlane, f.injectionPressure,
                    f.frontPressure, f.frontFluidAperture, f.frontMechanicalOpening, f.dryShare, tally.volume, found,
                    tallies.overflow.load(), tallies.aboveLimit.load(), tallies.drainAfterOutflow.load());
        std::fflush(stdout);
        if (profile != nullptr) writeProfile(profile, global, run.time(), centre, normal);
    }
    global.setCycleObserver(nullptr);
    global.fluidNetwork()->setPressureTallies(nullptr);
    std::printf("# joints on the rarer paths: overflow %lld, above the limit %lld, drained after outflow %lld\n",
                tallies.overflowJoints.load(), tallies.aboveLimitJoints.load(), tallies.drainJoints.load());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        result = study(argc, argv);
        kerneltest::releaseKernel();
    }
    MPI_Finalize();
    return result;
}
