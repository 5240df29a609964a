#pragma once
// What the host keeps of a model beyond the library's own objects: the cycle list and the
// process list with its three processes, the pieces, and the spring that moves them.

#include "core/extensionregistry.h"
#include "cycling/cycleentry.h"
#include "hostpieces.h"
#include "skev/skevparam.h"

#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include <QObject>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace kavoro {
class IArchive;
}

namespace didodave {
class CycleList;
class InputStack;
class ProcessList;
}

namespace kavoro3d {
class HistoryList;
class ParticleTraceList;
class TableList;
class Terminal;
using didodave::CycleList;
using didodave::ProcessList;
}

namespace didodave {
class CMAT;
class ContactModelList;
class Domain;
}

namespace kavoro3d {
using didodave::CMAT;
using didodave::ContactModelList;
using didodave::Domain;
}

namespace morvanehost {

class SamplingEntry;
class HostContacts;
class ContactDetectEntry;
class ContactForceEntry;
class HostThermalContacts;
class ThermalDetectEntry;
class HeatFlowEntry;

// Cycle calls are found by their signature's text, written as "const CycleData*".
using kavoro3d::CycleData;

// The pieces: mass, position, velocity, temperature and heat capacity, with the rest
// position of each piece's spring.  Columns of contiguous storage, so that the motion runs
// over plain arrays; the only place that knows how pieces are stored.
class PieceStore {
public:
    struct Piece {
        double mass = 1.0;
        double position[3] = {0.0, 0.0, 0.0};
        double velocity[3] = {0.0, 0.0, 0.0};
        double temperature = 0.0;
        double heatCapacity = 0.0;
        double radius = 0.0; // of its surface, for contacts (0: none)
    };
    // Appends a piece whose spring rests at its position less displacement (along x).
    void add(const Piece& piece, double displacement);
    void clear();
    std::size_t size() const { return mass_.size(); }
    Piece piece(std::size_t i) const;
    double restX(std::size_t i) const { return restX_[i]; }
    double mass(std::size_t i) const { return mass_[i]; }
    double x(std::size_t i) const { return x_[i]; }
    double y(std::size_t i) const { return y_[i]; }
    double radius(std::size_t i) const { return radius_[i]; }
    // The model object of a piece with a radius (null for one without): the contacts link
    // themselves with it.
    HostPiece* object(std::size_t i) const { return objects_[i].get(); }
    double z(std::size_t i) const { return z_[i]; }
    double temperature(std::size_t i) const { return temperature_[i]; }
    double heatCapacity(std::size_t i) const { return heatCapacity_[i]; }
    // Heat q (J) into the piece raises its temperature by q / capacity; a piece of capacity 0
    // keeps its temperature.
    void addHeat(std::size_t i, double q) {
        if (heatCapacity_[i] > 0.0) temperature_[i] += q / heatCapacity_[i];
    }
    void setTemperature(std::size_t i, double t) { temperature_[i] = t; }
    void setVelocity(std::size_t i, const kavoro::DVect& v) {
        vx_[i] = v.x();
        vy_[i] = v.y();
        vz_[i] = v.z();
    }
    // The extra Skev values of piece i, made through the interpreter when first written.
    kavoro3d::SkevExtra& extra(std::size_t i) { return extra_[i]; }
    const kavoro3d::SkevExtra& extra(std::size_t i) const { return extra_[i]; }
    // The extensions of piece i, at the offsets of their types in the registry.
    kavoro3d::ExtensionArray& extensions(std::size_t i) { return extensions_[i]; }
    const kavoro3d::ExtensionArray& extensions(std::size_t i) const { return extensions_[i]; }
    // The forces of the contacts on the pieces (x and y), gathered at force-displacement.
    void clearForces();
    void addForce(std::size_t i, double fx, double fy) {
        fx_[i] += fx;
        fy_[i] += fy;
    }
    // The contact forces' velocity change over dt, and the drift across x (y and z carry no
    // spring: only the contacts move the pieces there).
    void kickByForces(double dt);
    void driftAcross(double dt);
    // The largest k/m over the pieces (0 with none).
    double largestStiffnessOverMass(double stiffness) const;
    // One kick-drift-kick step of every piece on its own spring along x.
    void advanceOnSprings(double stiffness, double dt);
    // Puts every piece that left the domain's box back as the condition of the face it crossed
    // says (its velocity with it).  The index of the first piece that crossed a face whose
    // condition destroys what crosses it, or size() when none did.  Each direction is corrected
    // once, so a piece whose step is longer than the box is wide can stay outside: outside,
    // when given, takes the index of each such piece with the first direction it is out along.
    std::size_t keepInDomain(const kavoro3d::Domain& domain,
                             std::vector<std::pair<std::size_t, int>>* outside = nullptr);
    // Kinetic and spring energies of all pieces.
    double kineticEnergy() const;
    double strainEnergy(double stiffness) const;
    void archive(kavoro::IArchive& archive);

private:
    void makeObject(std::size_t i);
    // The records of the pieces' model objects, in the pass of the archive.
    void archiveObjects(kavoro::IArchive& archive);

    std::vector<double> mass_, x_, y_, z_, vx_, vy_, vz_, restX_, temperature_, heatCapacity_, radius_, fx_, fy_;
    std::vector<std::unique_ptr<HostPiece>> objects_;
    // Beside the columns: read and written only by commands, never by the cycle.
    std::deque<kavoro3d::SkevExtra> extra_;
    std::deque<kavoro3d::ExtensionArray> extensions_;
};

// Moves the pieces on their springs at the equations-of-motion point; its timestep limit is
// 2/omega of the stiffest piece, the stability bound of the leapfrog scheme.
class OscillatorEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    explicit OscillatorEntry(PieceStore& pieces) : CycleEntry(nullptr), pieces_(pieces) {}
    QString getName() const override { return QStringLiteral("oscillator"); }
    // A cycle or solve command begins: each piece that the domain leaves outside is told of
    // once in it.
    void start() override { warnedOutside_.clear(); }
    kavoro::Vector2<double> computeTimestepLimits() override;
    void computeCurrentEnergies(kavoro3d::EnergyMap* map) override;
    double stiffness() const { return stiffness_; }
    void setStiffness(double k) { stiffness_ = k; }
    double& stiffnessRef() { return stiffness_; }
    // The smallest timestep the oscillator accepts (0: none).
    double& minimumStepRef() { return minimumStep_; }
    // Whether contacts exist, whose forces then move the pieces too.
    void setContacts(bool on) { contacts_ = on; }

public slots:
    void motion(const CycleData* cd);

private:
    PieceStore& pieces_;
    double stiffness_ = 0.0;
    double minimumStep_ = 0.0;
    bool contacts_ = false;
    std::vector<std::pair<std::size_t, int>> outside_; // the last step's, kept for its storage
    std::vector<bool> warnedOutside_;                   // by piece, in this command
};

class HostModel {
public:
    // Creates the cycle list, then the process list with the mechanical, thermal and fluid
    // processes, and puts the oscillator into the mechanical process; then the history list
    // with the host's history types, sampled after the time has advanced.
    HostModel();
    ~HostModel();
    kavoro3d::CycleList& cycles() { return *cycles_; }
    kavoro3d::ProcessList& processes() { return *processes_; }
    PieceStore& pieces() { return pieces_; }
    OscillatorEntry& oscillator() { return *oscillator_; }
    kavoro3d::HistoryList& histories() { return *histories_; }
    kavoro3d::TableList& tables() { return *tables_; }
    kavoro3d::ParticleTraceList& traces() { return *traces_; }
    HostContacts& contacts() { return *contacts_; }
    // Puts the contact detection and force-displacement entries into the cycle list and the
    // mechanical process; the table gives new contacts their models, the list restores them.
    void enableContacts(kavoro3d::CMAT& cmat, kavoro3d::ContactModelList& list);
    ContactDetectEntry* detector() { return detect_.get(); }
    HostThermalContacts& thermalContacts() { return *thermal_; }
    // Puts the thermal contact detection and the heat flow into the cycle list and the
    // thermal process; they run while that process is in use.
    void enableThermalContacts(kavoro3d::CMAT& cmat, kavoro3d::ContactModelList& list);
    // Runs n passes between startAll and finishAll, updating the energies after each.  An
    // interrupt between two passes names the positions of input's files and the passes made.
    // Processes that are all slaves are refused first, as they are by solve.
    void cycle(quint64 n, kavoro3d::Terminal& terminal, const didodave::InputStack& input);
    // Raises Exception when a solve could not start: processes that are all slaves, or none
    // in use that is not a slave, which alone could end it.
    void checkSolvable() const;
    // Cycles until the process list reports its limits met; answers its messages.  Checks
    // first as checkSolvable does.
    QStringList solve(kavoro3d::Terminal& terminal, const didodave::InputStack& input);
    // Drops the pieces (each announced on pieceRemoved) and resets the processes.
    void reset();
    void archive(kavoro::IArchive& archive);
    // Adds a piece and announces it on pieceAdded.
    void addPiece(const PieceStore::Piece& piece, double displacement);
    // The pieces have no model object of their own: the signals report none.
    kavoro::IContainer::ChangeSignal& pieceAdded() { return pieceAdded_; }
    kavoro::IContainer::ChangeSignal& pieceRemoved() { return pieceRemoved_; }

private:
    // After the time has advanced: a sample belongs to the state at the end of its cycle.
    static constexpr double samplingPoint_ = 50.0;

    kavoro::IContainer::ChangeSignal pieceAdded_;
    kavoro::IContainer::ChangeSignal pieceRemoved_;
    std::unique_ptr<kavoro3d::CycleList> cycles_;
    std::unique_ptr<kavoro3d::ProcessList> processes_;
    PieceStore pieces_;
    std::unique_ptr<OscillatorEntry> oscillator_;
    std::unique_ptr<kavoro3d::HistoryList> histories_;
    std::unique_ptr<kavoro3d::ParticleTraceList> traces_;
    // Samples the histories at its point of every cycle.
    std::unique_ptr<SamplingEntry> sampler_;
    std::unique_ptr<kavoro3d::TableList> tables_;
    std::unique_ptr<HostContacts> contacts_;
    std::unique_ptr<ContactForceEntry> force_;
    std::unique_ptr<ContactDetectEntry> detect_;
    kavoro3d::ContactModelList* cmlist_ = nullptr; // not owned
    std::unique_ptr<HostThermalContacts> thermal_;
    std::unique_ptr<HeatFlowEntry> heatFlow_;
    std::unique_ptr<ThermalDetectEntry> thermalDetect_;
    kavoro3d::ContactModelList* thermalList_ = nullptr; // not owned
};

} // namespace morvanehost
