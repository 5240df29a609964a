// Upkeep of the lattice's acoustic-emission events between mechanical steps and cycles.

#include "driver/global.h"
#include "facade/aevents.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QSet>

#include <algorithm>

namespace voduzavavedur {

void Lattice::ageBrokenSpringEvents() {
    // Only broken-spring events are ever filed in this list, so the downcast is safe.
    for (AE* event : brokenSpringEvents_) static_cast<AEBrokenSpring*>(event)->ageOneStep();
}

bool Lattice::anyOpenBrokenSpringEvent() const {
    // The newest events are the likeliest to be open.
    for (auto it = brokenSpringEvents_.crbegin(); it != brokenSpringEvents_.crend(); ++it)
        if (static_cast<const AEBrokenSpring*>(*it)->remainingSteps() > 0) return true;
    return false;
}

void Lattice::combineEventList(QList<AE*>& events, const double& distance, bool showProgress) {
    const qsizetype initialCount = events.size();
    LatticeInterface* facade = LatticeInterface::me_;
    kavoro::IKernelOutput* sink = facade != nullptr ? facade->output() : nullptr;
    for (qsizetype i = 0; i < events.size(); ++i) {
        auto* host = static_cast<AESlipJoint*>(events[i]);
        int lastPercent = -1;
        qsizetype j = i + 1;
        while (j < events.size()) {
            if (showProgress && initialCount > 0) {
                const int percent = static_cast<int>(100 * (j - i - 1) / initialCount);
                if (percent > lastPercent) {
                    lastPercent = percent;
                    if (sink != nullptr) sink->progress(percent, QString());
                    // A cancel is only noticed here; the pass itself is cheap enough to finish.
                    if (facade != nullptr) facade->checkGuiEvents();
                }
            }
            auto* other = static_cast<AESlipJoint*>(events[j]);
            // An event that already holds several slips keeps its own identity: letting it be
            // swallowed would chain merges across the whole list in one pass.
            if (other->springCount() == 1 && host->merge(*other, distance)) {
                host->addLabels(other->labels());
                delete other;
                events.removeAt(j);
                continue;
            }
            ++j;
        }
    }
}

void Lattice::combineMicroseismicEvents() {
    if (jointSlipEvents_.isEmpty()) return;
    Global* global = Global::instance;
    // The GUI must not read the lists while events are deleted and merged.
    if (global != nullptr) global->setAllowGuiAcess(false);
    LatticeInterface* facade = LatticeInterface::me_;
    kavoro::IKernelOutput* sink = facade != nullptr ? facade->output() : nullptr;
    const bool cancelled = facade != nullptr && !facade->checkGuiEvents();
    if (!cancelled) {
        slipEventsBySpring_.clear();
        for (AE* event : jointSlipEvents_) event->setMagnitude(event->computeMagnitude());

        QList<IAE*> sorted;
        sorted.reserve(jointSlipEvents_.size());
        for (AE* event : jointSlipEvents_) sorted.append(event);
        const int n = static_cast<int>(sorted.size());
        sortByMagnitude(sorted, 0, n - 1);
        // The few largest events may be outliers, so the threshold is taken below them.
        const int setting = global != nullptr ? global->values().removeTopValues : 5;
        const int reference = setting < n ? std::max(setting, 0) : n - 1;
        const double threshold = sorted[reference]->getMagnitude() - 3.0;

        if (sink != nullptr)
            sink->progress(kavoro::IKernelOutput::ProgressBegin,
                           QStringLiteral("Please wait, combining %1 microseismicity events...").arg(n));
        QList<AE*> kept;
        for (AE* event : jointSlipEvents_) {
            if (event->getMagnitude() > threshold)
                kept.append(event);
            else
                delete event;
        }
        combineEventList(kept, 0.0, true);
        jointSlipEvents_ = kept;
        if (sink != nullptr) sink->progress(100, QString());

        // Members are dropped so that the next cycle starts fresh events for every spring.
        for (AE* event : jointSlipEvents_) {
            event->setMagnitude(event->computeMagnitude());
            const QList<ISpring*> members = event->springs();
            event->removeSprings(QSet<ISpring*>(members.begin(), members.end()));
        }
        slipEventsBySpring_.clear();
    }
    if (global != nullptr) global->setAllowGuiAcess(true);
}

} // namespace voduzavavedur
