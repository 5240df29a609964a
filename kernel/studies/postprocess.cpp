#include "studies/postprocess.h"

#include <utility>

namespace voduzavavedur {

PostProcess::PostProcess() = default;
PostProcess::PostProcess(const PostProcess& other) = default;
PostProcess::PostProcess(PostProcess&& other) noexcept = default;
PostProcess& PostProcess::operator=(PostProcess&& other) noexcept = default;
PostProcess::~PostProcess() = default;

// The copy goes through a temporary so that every field is taken by the compiler-made member
// copy; a field added later cannot be forgotten here.
const PostProcess& PostProcess::operator=(const PostProcess& other) {
    if (this != &other) *this = PostProcess(other);
    return *this;
}

void PostProcess::reset() {
    QString keptFileName = std::move(outputFluidElemFileName_);
    *this = PostProcess();
    outputFluidElemFileName_ = std::move(keptFileName);
}

const char* PostProcess::postProcDirNamedir() { return "/post_process/"; }
const char* PostProcess::peakPressFilename() { return "_peakPress.csv"; }
const char* PostProcess::maxFratureAreaFilename() { return "_fracArea.csv"; }
const char* PostProcess::maxInjectionRateFilename() { return "_peakInjRate.csv"; }

} // namespace voduzavavedur
