// A contact model served from a plug-in file: a normal spring of stiffness "k" with an
// energy "e_spring".  Built under two names: CMODEL_NAME gives the model's name, so that one
// copy clashes with a built-in model.
#include "tamblin005_64/contactmodel.h"

#include <algorithm>

namespace {

// Acts as a linear spring whose force and energy come from the overlap in the state it is given.
// The host creates one through the exported function at the end, sets "k" by its index, then calls
// prepare() before computeForces(). Indices of properties and energies count from 1, in the order
// of the comma-separated names. Energy is stored and reported once activateEnergy() has run, which
// prepare() does when asked for energies.
class SpringModel : public cmodels3d::ContactModelMechanical {
public:
    QString getName() const override { return QStringLiteral(CMODEL_NAME); }
    unsigned getMinorVersion() const override { return 2; }
    QString getProperties() const override { return QStringLiteral("k,label"); }
    QVariant getProperty(unsigned i, const kavoro3d::IContact*) const override {
        if (i == 1) return k_;
        if (i == 2) return label_;
        return QVariant();
    }
    bool isPropertyGlobal(unsigned) const override { return true; }
    // The result is true for "k" alone. Index 2 still stores the label, because restoreProperty()
    // comes through here with a null contact; other indices change nothing.
    bool setProperty(unsigned i, const QVariant& value, kavoro3d::IContact*) override {
        if (i == 1) k_ = value.toDouble();
        if (i == 2) label_ = value.toString();
        return i == 1;
    }
    bool getPropertyReadOnly(unsigned i) const override { return i == 2; }
    void restoreProperty(unsigned i, const QVariant& value, int) override { setProperty(i, value, nullptr); }
    QString getEnergies() const override { return QStringLiteral("e_spring"); }
    double getEnergy(unsigned i) const override { return i == 1 && active_ ? energy_ : 0.0; }
    void setEnergy(unsigned i, double value) override {
        if (i == 1 && active_) energy_ = value;
    }
    void activateEnergy() override { active_ = true; }
    bool isEnergyActive() const override { return active_; }
    qint64 getArchiveWord() const override { return word_; }
    void setArchiveWord(qint64 word) override { word_ = word; }
    // Gives a fresh model with zero stiffness and energy off; values set on this object are not
    // carried over.
    cmodels3d::ContactModel* clone() const override { return new SpringModel(); }
    bool isActive(const cmodels3d::ContactModelMechanicalState& state) const override { return state.overlap >= 0.0; }
    bool updateInheritedProperty(const QString&, const kavoro3d::IContactMechanical*) override { return false; }
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) override {
        if (energies) activateEnergy();
        return isActive(state);
    }
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double, bool energies) override {
        const double fn = std::max(0.0, k_ * state.overlap);
        state.force = kavoro3d::DVect3(fn, 0.0, 0.0);
        state.moment = kavoro3d::DAVect3();
        // Equals half k times overlap squared: k 100 and overlap 0.02 give a force of 2 and an
        // energy of 0.02. The test on k_ keeps a zero stiffness from dividing by zero.
        if (energies && active_) energy_ = k_ > 0.0 ? 0.5 * fn * fn / k_ : 0.0;
        return isActive(state);
    }
    kavoro3d::DVect2 getEffectiveTranslationalStiffness() const override { return {k_, 0.0}; }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new SpringModel(); }

private:
    double k_ = 0.0;
    QString label_;
    bool active_ = false;
    double energy_ = 0.0;
    qint64 word_ = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_cmodel(unsigned major, unsigned,
                                                                             const char*) {
    if (major != cmodels3d::ContactModel::getMajorVersion()) return nullptr;
    // The list that registers the model owns it: a new object per call.
    return static_cast<cmodels3d::ContactModel*>(new SpringModel());
}
