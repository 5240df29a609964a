#pragma once
// The host's side of the model's stores: the history types it registers (a piece's
// displacement and velocity, the pieces' energies) and its trace type (a piece), and the
// cycle entry that samples the history and trace lists every n cycles.

#include "cycling/cycleentry.h"

#include <QObject>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {
class HistoryList;
class ParticleTraceList;
}

namespace morvanehost {

class PieceStore;
class OscillatorEntry;
using kavoro3d::CycleData;

// Counts the model's cycles and hands the cycle count to the history list at every n-th of
// its interval, and to the trace list at every n-th of its own.
class SamplingEntry : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    SamplingEntry(kavoro3d::HistoryList& histories, kavoro3d::ParticleTraceList& traces)
        : CycleEntry(nullptr), histories_(histories), traces_(traces) {}
    QString getName() const override { return QStringLiteral("sampling"); }
    quint64 step() const { return step_; }
    void reset() { step_ = 0; }
    void archive(kavoro::IArchive& archive);

public slots:
    void sample(const CycleData* cd);

private:
    kavoro3d::HistoryList& histories_;
    kavoro3d::ParticleTraceList& traces_;
    quint64 step_ = 0;
};

// Registers the host's history types with the list.
void registerHostHistories(kavoro3d::HistoryList& list, const PieceStore& pieces, const OscillatorEntry& oscillator);
// Registers the host's trace type (a piece) with the list.
void registerHostTraces(kavoro3d::ParticleTraceList& list, const PieceStore& pieces);

} // namespace morvanehost
