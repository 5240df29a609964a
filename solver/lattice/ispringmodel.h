#pragma once
// A user-defined spring model: a plug-in that the kernel loads at start-up and registers in
// the solver facade's model map under its name.  The solver looks models up only by name; a
// spring that runs one holds the model and a per-spring data object that the model created.
//
// The order of the operations is the plug-ins' binary interface: new operations go at the
// end.

#include <iosfwd>
#include <vector>

namespace kavoro {
class Variant;
}

namespace voduzavavedur {

class Global;
class LatticeMaterialParameters;
struct MaterialRecord;
struct SpringMechRecord;

class ISpringModel {
public:
    // The facade's model map owns the loaded models and may delete them through this base.
    virtual ~ISpringModel() = default;

    // The model's name: the key of the model map and the name written into spring records.
    virtual const wchar_t* getName() const = 0;
    // A new per-spring data object of getDataSize() bytes, owned by the model until it is
    // handed back to releaseSpringData.
    virtual void* createSpringData() = 0;
    // Takes back a data object that createSpringData returned (the spring is destroyed or
    // changes model); null is ignored.
    virtual void releaseSpringData(void* data) = 0;
    // The byte size of one spring's data object; spring records carry exactly that many bytes.
    virtual int getDataSize() const = 0;
    // Called after the elastic update of an intact spring that runs the model; 1 means the
    // spring breaks, any other value that it holds.
    virtual int evaluateSpring(SpringMechRecord& record, Global& model) = 0;
    // The names of the model's per-spring variables, separated by ",".
    virtual const char* getVariableNames() const = 0;
    // The value of variable number variable (counted from 1) of one spring's data object.
    virtual double getVariableValue(const void* data, int variable) const = 0;
    // Sets model parameter index (the model driver hands over five, indices 1 to 5, each a
    // double) from the running model's constants.
    virtual void setParameter(int index, const kavoro::Variant& value) = 0;
    // Saves (storing true) or restores the model's own state in its own format at the
    // stream's position inside the lattice block of the model-state file.
    virtual void archive(std::iostream& stream, bool storing) = 0;
    // Called each time a step sets up a spring that runs the model, once the record holds the
    // spring's end nodes (node1, node2), its mean thermal expansion and its strength ratio,
    // and before its variability factors are drawn and its stiffness, strengths and geometry
    // are computed from the record's scales: the model may change any member of the record,
    // and the thermal expansion and strength ratio it leaves are the ones the kernels read.
    // rotational tells whether the lattice's nodes rotate; materials are the material
    // property records and rows the lattice's per-material spring parameters.  A model that
    // needs nothing here keeps this one, which leaves the record as it is.
    virtual void setUpSpring(SpringMechRecord& record, bool rotational, const std::vector<MaterialRecord>& materials,
                             const LatticeMaterialParameters& rows) {
        (void)record;
        (void)rotational;
        (void)materials;
        (void)rows;
    }
};

} // namespace voduzavavedur
