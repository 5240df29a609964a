// The process list's command handlers.
#include "cycling/process.h"
#include "cycling/processlist.h"
#include "parse/parse.h"
#include "parse/terminal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace didodave {

// Runs step for each process that findProcess yields and stops at the first null, so one command
// line can address several processes in turn.
template <typename Step>
void ProcessList::namedProcessSection(kavoro3d::Parse& parse, Step step) {
    while (Process* p = findProcess(parse)) step(p);
}

// Offers the parser one merged keyword list for the active processes, without duplicates. A
// keyword that several processes share is applied to each of them from the same tokens, so apply
// must return how many tokens it read.
template <typename KeywordsOf, typename Apply>
void ProcessList::dispatchKeywords(kavoro3d::Parse& parse, KeywordsOf keywordsOf, Apply apply) {
    QStringList combined;
    QMap<QString, QList<Process*>> owners;
    for (Process* p : std::as_const(processes_)) {
        if (!p->active()) continue;
        for (const QString& k : keywordsOf(p).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!combined.contains(k)) combined << k;
            // Prepending turns the order round: of three owners, the last in the process list
            // reads first.
            owners[k].prepend(p);
        }
    }
    if (combined.isEmpty()) return;
    const QString list = combined.join(QLatin1Char(','));
    unsigned position = 0;
    while (parse.isKeyword(list, &position, nullptr) == kavoro::IParse::Ok) {
        // position is 1-based: 2 picks combined[1].
        const QString keyword = combined[int(position) - 1];
        unsigned read = 0;
        bool first = true;
        for (Process* p : std::as_const(owners[keyword])) {
            // Steps back over what the previous owner read, so that the next one reads the same
            // value. With two owners and one token read, the parser goes back one token and ends
            // past the value after the second.
            if (!first)
                for (unsigned i = 0; i < read; ++i) parse.decrement(nullptr);
            first = false;
            read = apply(p, keyword);
        }
    }
}

void ProcessList::processConfigureCommand(kavoro3d::Parse& parse) {
    namedProcessSection(parse, [&](Process* p) {
        if (!p->configured()) {
            // The new index is one past the largest in use: the first process gets 0, and with 0
            // and 2 taken the next gets 3. A process that is already configured keeps its index.
            int largest = -1;
            for (const Process* q : std::as_const(processes_)) largest = std::max(largest, q->extensionIndex());
            p->extensionIndex(largest + 1);
            p->setConfigured(true);
        }
        parse.information("Process %1 configured", p->getName());
    });
}

void ProcessList::processEnergyCommand(kavoro3d::Parse& parse) {
    const bool value = parse.toBool(nullptr, false);
    for (Process* p : std::as_const(processes_))
        if (p->inUse()) p->setEnergyOn(value);
    namedProcessSection(parse, [&](Process* p) {
        if (p->inUse()) p->setEnergyOn(parse.toBool(nullptr, false));
    });
}

bool ProcessList::processTimestepCommand(kavoro3d::Parse& parse) {
    bool result = false;
    dispatchKeywords(
        parse, [](Process* p) { return p->getTimestepKeywords(); },
        [&](Process* p, const QString& keyword) {
            unsigned consumed = 0;
            if (p->setTimestepKeyword(parse, &consumed, keyword)) result = true;
            return consumed;
        });
    namedProcessSection(parse, [&](Process* p) {
        unsigned consumed = 0;
        if (p->setTimestepKeyword(parse, &consumed, QString())) result = true;
    });
    return result;
}

void ProcessList::setAllTargetSolveLimits(kavoro3d::Parse& parse, const std::function<void()>& lineEnds) {
    // Each process's limits are read into a copy of its targets, in the order of the list.
    std::vector<std::pair<Process*, SolveLimitMap>> read;
    read.reserve(std::size_t(processes_.size()));  // the copies stay where they are while read
    const auto copyOf = [&read](Process* p) -> SolveLimitMap& {
        for (auto& [process, limits] : read)
            if (process == p) return limits;
        // The copy starts from the present targets, so limits that the line does not name keep
        // their values.
        read.emplace_back(p, *p->targetSolveLimits());
        return read.back().second;
    };
    dispatchKeywords(
        parse, [](Process* p) { return p->getSolveLimitsKeywords(); },
        [&](Process* p, const QString& keyword) {
            // The limit reports no token count: the parser's position tells it.
            const int before = parse.getTokenIndex(nullptr);
            copyOf(p).setLimit(parse, keyword);
            // Clamped at 0 because a negative difference would turn into a huge unsigned count of
            // steps back.
            return unsigned(std::max(0, parse.getTokenIndex(nullptr) - before));
        });
    namedProcessSection(parse, [&](Process* p) {
        if (p->active()) copyOf(p).setLimit(parse, QString());
    });
    if (lineEnds) lineEnds();
    // Written only now: if parsing or lineEnds throws, no process has a changed target.
    for (auto& [process, limits] : read) *process->targetSolveLimits() = limits;
}

void ProcessList::outputAllTargetSolveLimits(kavoro3d::Terminal& terminal) {
    for (Process* p : std::as_const(processes_))
        if (p->active()) p->outputTargetSolveLimits(terminal);
}

} // namespace didodave
