#pragma once
// What the models of the linear family share: the rules by which stiffness and friction
// follow the pieces, the dashpot's effect on the effective stiffness, their optional
// records, and the turn of the shear state into a contact's new axes.

#include "tamblin005_64/contactmodel.h"

#include <QVariant>
#include <QVector>

#include <memory>

namespace kavoro3d::linearfamily {

// Stiffnesses of two pieces in series: a b / (a + b), or the non-zero one; false when both
// are zero and the model keeps its own.
bool seriesRule(double a, double b, double* out);
// The smaller of the two friction coefficients, each at least 0.
double minimumRule(double a, double b);
// sqrt(beta^2 + 1) - beta, 1 for no damping: the effective stiffness is k over its square.
double dampingFactor(double beta);

struct Dashpot {
    double betan = 0.0; // normal critical-damping ratio
    double betas = 0.0; // shear critical-damping ratio
    int mode = 0;       // 0 full, 1 no tension, 2 no shear while sliding, 3 both
    DVect3 force;       // dashpot force (normal, shear 1, shear 2)
};

struct Energies {
    double strain = 0.0;
    double slip = 0.0;
    double damp = 0.0;
};

// The turn (cos, sin) about the new normal that carries shear components held in the old
// axes into the new ones.
void shearTurn(const kavoro::Axes3D& oldAxes, const kavoro::Axes3D& newAxes, double* cosPhi, double* sinPhi);
// Adds from's shear components, turned, to into's.
void addTurnedShear(const DVect3& from, double cosPhi, double sinPhi, DVect3& into);

// The piece property name of both ends of the contact by the series rule (series true) or
// the minimum rule into field; false, and field unchanged, unless both ends give a value.
bool inheritFromEnds(const IContactMechanical* contact, const QString& name, bool series, double* field);
// The value of kn, ks or fric (i 1 to 3), set or inherited: raises the property's message for a
// value that is not finite or is below 0.
double checkedStiffness(unsigned i, double value);

// Whether the contact's gap (the negative of its overlap) lies in the range a bonded model's
// install or break method was given: one number v, the range (-infinity, v], or a "DVect2"
// (x, y), the range [min(x, y), max(x, y)].  With exactDouble the number must be held as a
// double; otherwise any value that converts to a number counts ("abc" does not).  Any other
// argument throws "Argument %1 not recognized in method <method> in contact model <model>.".
// False without a mechanical contact.
bool bondGapInRange(const QVariant& range, const IContact* contact, bool exactDouble, const char* method,
                    const QString& model);

// A variant as a vector of three doubles; (0, 0, 0) and false when it holds none.
DVect3 toDVect3(const QVariant& value, bool* ok);
inline bool isZero(const DVect3& v) { return v.x() == 0.0 && v.y() == 0.0 && v.z() == 0.0; }

} // namespace kavoro3d::linearfamily

namespace kavoro3d {

// The base of the linear family: the linear springs with Coulomb sliding, the inheritance of
// kn, ks and fric from the pieces, the optional dashpot and energy records and the effective
// stiffnesses, with the rules the models apply to them alike.  The linear properties are the
// first six of every model of the family (kn, ks, fric, lin_f, lin_s, lin_inc); the dashpot's
// four (dp_betan, dp_betas, dp_mode, dp_f) stand where each model puts them.
class LinearFamilyModel : public cmodels3d::ContactModelMechanical {
public:
    bool isInheritable(unsigned i) const override { return i >= 1 && i <= 3; }
    bool isInheriting(unsigned i) const override { return i < 32 && (inheritanceField_ & (1u << i)) != 0; }
    void setInheriting(unsigned i, bool inheriting) override;
    QString getEnergies() const override { return QStringLiteral("e_strain,e_slipwork,e_dampwork"); }
    double getEnergy(unsigned i) const override;
    bool isEnergyAccumulated(unsigned i) const override { return i == 2 || i == 3; }
    void setEnergy(unsigned i, double value) override;
    void activateEnergy() override;
    bool isEnergyActive() const override { return energies_ != nullptr; }
    bool isOKToDelete() const override { return !isBonded(); }
    double getDefaultDetectionDistance() const override { return 0.0; }
    bool isSliding() const override { return lin_S_; }
    bool isActive(const cmodels3d::ContactModelMechanicalState& state) const override {
        return state.overlap >= 0.0 || isBonded();
    }
    bool updateInheritedProperty(const QString& name, const IContactMechanical* contact) override;

protected:
    using Dashpot = linearfamily::Dashpot;
    using Energies = linearfamily::Energies;

    // Linear property i (1 to 6).  Setting checks kn, ks and fric for a negative value and
    // leaves lin_s, the law's own state, alone; it returns whether the effective stiffness
    // may have changed.  Restoring stores the archived value without checks.
    QVariant linearProperty(unsigned i) const;
    bool setLinearProperty(unsigned i, const QVariant& value);
    void restoreLinearProperty(unsigned i, const QVariant& value);
    // Dashpot property k (0 dp_betan, 1 dp_betas, 2 dp_mode, 3 dp_f).  Without a record a
    // value equal to a new record's is not stored and creates none.
    QVariant dashpotProperty(unsigned k) const;
    bool setDashpotProperty(unsigned k, const QVariant& value);
    void restoreDashpotProperty(unsigned k, const QVariant& value);
    Dashpot& dashpot();

    // "deformability": the effective modulus kn / L and the ratio kn / ks for the contact
    // length L; setting them from arguments (ec, kratio) stops kn and ks from inheriting.
    QVector<QVariant> deformability(double length) const;
    static void readDeformability(const QVector<QVariant>& arguments, const QString& model, double* ec,
                                  double* kratio);
    void applyDeformability(double ec, double kratio, double length);
    // L = 1/k1 + 1/k2 of the contact's end curvatures; false without a mechanical contact.
    static bool contactLength(const IContact* contact, double* length);

    // Re-inherits property i (1 kn, 2 ks, 3 fric) from the pieces; true when it changed.
    bool inheritProperty(unsigned i, const IContactMechanical* contact);
    // What every prepare does first: the energy record, the inherited properties and the
    // effective stiffnesses.
    void prepareLinear(const cmodels3d::ContactModelMechanicalState& state, bool energies);
    // kn, ks, fric and the dashpot's settings (not its force) of another model of the family.
    void copyLinearFrom(const LinearFamilyModel& from);
    // The linear and dashpot forces of from, turned into the new axes and added to this
    // model's (from's are cleared), and from's energies.
    void takeOverLinearState(LinearFamilyModel& from, const kavoro::Axes3D& oldAxes, const kavoro::Axes3D& newAxes);

    // Coulomb sliding of the shear force (f1, f2) under the normal force fn; raises the
    // event at position event (0 on starting to slide, 1 on stopping) when lin_s changes.
    void limitShear(double fn, double& f1, double& f2, unsigned event,
                    const cmodels3d::ContactModelMechanicalState& state);
    // The viscous dashpot of dp_mode 0 to 3 added to the state's force (noTension: modes 1
    // and 3 keep the total normal force from turning tensile).
    void addDashpotForce(cmodels3d::ContactModelMechanicalState& state, double fn, double timestep, bool noTension);
    // Strain energy of the springs, slip work while sliding and the dashpot's work.
    void accumulateEnergies(double fn, double f1, double f2, double f1Old, double f2Old, const DVect3& du);

    quint32 inheritanceField_ = 14; // bits 1, 2, 3: kn, ks, fric follow the pieces
    double kn_ = 0.0;
    double ks_ = 0.0;
    double fric_ = 0.0;
    DVect3 lin_F_;         // (normal, compression positive; shear 1; shear 2), N
    bool lin_S_ = false;   // sliding
    bool lin_inc_ = false; // normal force updated incrementally
    std::unique_ptr<Dashpot> dpProps_;
    std::unique_ptr<Energies> energies_;
    double effectiveKn_ = 0.0;
    double effectiveKs_ = 0.0;
};

} // namespace kavoro3d
