#include "driver/progressreporter.h"

#include "pelmar005_64/ikerneloutput.h"

#include <QCoreApplication>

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

void ProgressReporter::update(double done, const QString& text) {
    if (!(total_ > 0.0)) return;
    const double share = std::floor(100.0 * done / total_);
    // A NaN or negative share reports nothing; beyond 100 % stays at 100.
    if (!(share > percent_)) return;
    percent_ = share >= 100.0 ? 100 : static_cast<int>(share);
    if (output_) output_->progress(percent_, text);
    processPendingEvents();
}

} // namespace voduzavavedur
