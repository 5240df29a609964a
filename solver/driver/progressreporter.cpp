/*
 * Turns a running amount of work into whole-percent messages; the constructor and destructor
 * bracket them, and the last percentage is the state that update carries from call to call.
 */
#include "driver/progressreporter.h"

#include "pelmar005_64/ikerneloutput.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

void processPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

ProgressReporter::ProgressReporter(const QString& title, double total, kavoro::IKernelOutput* output)
    : output_(output), total_(total) {
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, title);
    processPendingEvents();
}

ProgressReporter::~ProgressReporter() {
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    processPendingEvents();
}

int ProgressReporter::update(double done, const QString& text) {
    // The negated comparison also turns away a negative or NaN total.
    if (!(total_ > 0.0)) return percent_;
    const double share = std::floor(100.0 * done / total_);
    if (std::isnan(share)) return percent_;
    // Clamped before the conversion, which is undefined outside the range of int.
    const int p = static_cast<int>(std::clamp(share, -1.0e9, 1.0e9));
    // Above 100 % the sink has been told 100 already.
    if (p > percent_ && percent_ < 100) {
        // With a total of 8, done 3 gives floor(37.5) = 37; done 9 then gives 112, sent as 100
        // while percent_ keeps 112.
        if (output_) output_->progress(std::min(p, 100), text);
        processPendingEvents();
    }
    percent_ = p;
    return p;
}

} // namespace voduzavavedur
