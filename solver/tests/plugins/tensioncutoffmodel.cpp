// A spring-model plug-in for the solver's plug-in tests: a tension cut-off with memory.  Each
// spring's data object remembers the largest tensile normal force the spring has carried; the
// spring breaks once its effective normal force passes the model's force limit.  The limit is
// the model's own parameter (index 6, after the five the model driver hands over) and the
// model's whole state in the model-state file.  Each data object also counts the set-ups of its
// spring that handed the model the spring's end nodes.  The library also reports how many data
// objects are alive, so that a test can see that every spring gives its object back.

#include "lattice/ispringmodel.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "ostrel005_64/variant.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace {

using voduzavavedur::Global;
using voduzavavedur::SpringMechRecord;

// The parameter index of the force limit.
constexpr int kLimitParameter = 6;

std::atomic<long> liveData{0};

struct SpringState {
    double largestTension = 0.0;  // N, largest normal force seen (0 while only compressed)
    double setUps = 0.0;          // set-ups of the spring that came with its end nodes
};

class TensionCutOffModel final : public voduzavavedur::ISpringModel {
public:
    const wchar_t* getName() const override { return L"Tension Cut-Off"; }
    void* createSpringData() override {
        ++liveData;
        return new SpringState;
    }
    void releaseSpringData(void* data) override {
        if (data == nullptr) return;
        --liveData;
        delete static_cast<SpringState*>(data);
    }
    int getDataSize() const override { return static_cast<int>(sizeof(SpringState)); }
    int evaluateSpring(SpringMechRecord& record, Global&) override {
        auto* state = static_cast<SpringState*>(record.spring->springModelData());
        if (state != nullptr) state->largestTension = std::max(state->largestTension, record.normalForce);
        return record.effectiveNormalForce > limit_ ? 1 : 0;
    }
    const char* getVariableNames() const override { return "Largest Tension,Set-ups"; }
    double getVariableValue(const void* data, int variable) const override {
        if (data == nullptr) return 0.0;
        const auto* state = static_cast<const SpringState*>(data);
        return variable == 1 ? state->largestTension : variable == 2 ? state->setUps : 0.0;
    }
    void setUpSpring(SpringMechRecord& record, bool, const std::vector<voduzavavedur::MaterialRecord>&,
                     const voduzavavedur::LatticeMaterialParameters&) override {
        auto* state = static_cast<SpringState*>(record.spring->springModelData());
        if (state != nullptr && record.node1 != nullptr && record.node2 != nullptr && record.node1 != record.node2)
            state->setUps += 1.0;
    }
    void setParameter(int index, const kavoro::Variant& value) override {
        if (index == kLimitParameter) limit_ = value.toDouble();
    }
    void archive(std::iostream& stream, bool storing) override {
        char bytes[sizeof(double)];
        if (storing) {
            std::memcpy(bytes, &limit_, sizeof bytes);
            stream.write(bytes, sizeof bytes);
            return;
        }
        // A short stream leaves the limit as it was; the stream's state tells the caller.
        if (stream.read(bytes, sizeof bytes)) std::memcpy(&limit_, bytes, sizeof bytes);
    }

private:
    double limit_ = std::numeric_limits<double>::infinity();  // N
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_smodel(unsigned major, unsigned, const char*) {
    if (major != 3) return nullptr;
    return static_cast<voduzavavedur::ISpringModel*>(new TensionCutOffModel);
}

// The number of spring data objects created and not yet released.
extern "C" __attribute__((visibility("default"))) long tension_cutoff_live_data() { return liveData.load(); }
