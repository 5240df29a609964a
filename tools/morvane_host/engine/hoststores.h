#pragma once
// The host's side of the model's stores: the history types it registers (a piece's
// displacement and velocity, the pieces' energies), the cycle entry that samples the history
// list every n cycles, and the commands that create, list and write histories.

#include "cycling/cycleentry.h"

#include <QObject>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {
class CommandList;
class HistoryList;
}

namespace morvanehost {

class HostKernel;
class PieceStore;
class OscillatorEntry;
using kavoro3d::CycleData;

// Counts the model's cycles and, at every n-th, hands the cycle count to the history list.
class SamplingEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    explicit SamplingEntry(kavoro3d::HistoryList& histories) : CycleEntry(nullptr), histories_(histories) {}
    QString getName() const override { return QStringLiteral("sampling"); }
    quint64 step() const { return step_; }
    void reset() { step_ = 0; }
    void archive(kavoro::IArchive& archive);

public slots:
    void sample(const CycleData* cd);

private:
    kavoro3d::HistoryList& histories_;
    quint64 step_ = 0;
};

// Registers the host's history types with the list.
void registerHostHistories(kavoro3d::HistoryList& list, const PieceStore& pieces, const OscillatorEntry& oscillator);

// Adds "history ..." to the commands.
void addStoreCommands(kavoro3d::CommandList& list, HostKernel& kernel);

} // namespace morvanehost
