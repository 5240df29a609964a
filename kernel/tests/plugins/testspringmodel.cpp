// A spring-model plug-in for the kernel's loading tests.  The build makes several libraries
// from this file; each reports the name and variable list it was compiled with, so a test can
// tell which library a registered model came from.  It serves major version 3 only.

#include "lattice/ispringmodel.h"

#include <iostream>

namespace {

class TestSpringModel final : public voduzavavedur::ISpringModel {
public:
    const wchar_t* getName() const override { return TEST_SMODEL_NAME; }
    void* createSpringData() override { return nullptr; }
    void releaseSpringData(void*) override {}
    int getDataSize() const override { return 0; }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, voduzavavedur::Global&) override { return 0; }
    const char* getVariableNames() const override { return TEST_SMODEL_VARIABLES; }
    double getVariableValue(const void*, int) const override { return 0.0; }
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream&, bool) override {}
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_smodel(unsigned major, unsigned, const char*) {
    if (major != 3) return nullptr;
    return static_cast<voduzavavedur::ISpringModel*>(new TestSpringModel);
}
