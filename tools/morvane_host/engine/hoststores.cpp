/*
 * Turns the numbers of the piece store into values that the model's history and trace lists can
 * record. Each type also acts as its own factory: a registered object recognises its keyword and
 * returns a new object of the same type bound to the same store. Values are computed when asked
 * for, so the objects hold only references and the chosen piece or energy kind. The sampling entry
 * drives the recording by counting cycles and telling each list when its interval is complete. The
 * stores and the oscillator must outlive all these objects.
 */
#include "hoststores.h"

#include "hostmodel.h"

#include "parse/parse.h"
#include "store/historylist.h"
#include "store/particletracelist.h"

#include "pelmar005_64/iarchive.h"

#include <limits>

namespace morvanehost {

namespace {

using kavoro::IParse;
using kavoro3d::History;
using kavoro3d::Parse;

// A quantity of one piece, chosen by its number from 1 ("piece <n>", 1 when not given).
class PieceHistory : public History {
public:
    PieceHistory(const PieceStore& pieces, quint64 id, quint32 piece) : History(id), pieces_(pieces), piece_(piece) {}
    // Checked against the store's present size, so a history may name a piece that does not exist
    // yet and becomes valid once the store has grown that far.
    bool isValid() const override { return piece_ >= 1 && piece_ <= pieces_.size(); }
    void archive(kavoro::IArchive& archive) override {
        History::archive(archive);
        // Only the number is recorded. An object from create() starts at piece 1, so the chosen
        // piece comes back through this record.
        archive & piece_;
    }

protected:
    // Reads "<keyword> [piece <n>]"; false, with nothing read, for another keyword.
    static bool parseKeyword(Parse& parse, const char* keyword, quint32* piece) {
        // The caller's number is left untouched on this path, and parseHistory answers null, which
        // tells that the command belongs to another type.
        if (parse.isKeyword(QString::fromLatin1(keyword), nullptr) != IParse::Ok) return false;
        *piece = 1;
        // The piece part is optional: "velocity" alone means piece 1, "velocity piece 4" means
        // piece 4. Zero is outside the accepted range, but the upper limit is not the piece count;
        // isValid() tests that.
        if (parse.isKeyword(QStringLiteral("piece"), nullptr) == IParse::Ok)
            *piece = parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max());
        return true;
    }
    // Needs isValid() to hold: the number counts from 1, and a piece_ of 0 would wrap round to a
    // huge index in the subtraction.
    PieceStore::Piece piece() const { return pieces_.piece(piece_ - 1); }
    // Measured from the piece's own rest position, not from the origin: a piece at x = 2.5 with
    // rest at 2.0 gives 0.5, and one at 1.5 gives -0.5.
    double displacement() const { return pieces_.piece(piece_ - 1).position[0] - pieces_.restX(piece_ - 1); }
    QString pieceName(const char* what) const {
        return QStringLiteral("%1 of piece %2").arg(QLatin1String(what)).arg(piece_);
    }

    const PieceStore& pieces_;
    quint32 piece_;
};

// Records one signed number, the offset along x; movement in y and z does not enter it.
class DisplacementHistory : public PieceHistory {
public:
    // This number identifies the type wherever getType() is asked, so it must differ from those of
    // the other history types.
    static constexpr kavoro::TType typeId = 1400001001;
    DisplacementHistory(const PieceStore& pieces, quint64 id = 0, quint32 piece = 1) : PieceHistory(pieces, id, piece) {}
    kavoro::TType getType() const override { return typeId; }
    History* create(quint64 id) const override { return new DisplacementHistory(pieces_, id); }
    double getCurrentValue() override { return displacement(); }
    History* parseHistory(Parse& parse, quint64 id) const override {
        quint32 piece = 1;
        return parseKeyword(parse, "displacement", &piece) ? new DisplacementHistory(pieces_, id, piece) : nullptr;
    }
    QString getHistoryName() const override { return pieceName("displacement"); }
    QStringList getHelp() const override {
        return {QStringLiteral("displacement [piece <n>]: the x displacement of piece n from its spring's rest")};
    }
};

// Like the displacement history, but without reference to the rest position; the sign gives the
// direction along x.
class VelocityHistory : public PieceHistory {
public:
    static constexpr kavoro::TType typeId = 1400001002;
    VelocityHistory(const PieceStore& pieces, quint64 id = 0, quint32 piece = 1) : PieceHistory(pieces, id, piece) {}
    kavoro::TType getType() const override { return typeId; }
    History* create(quint64 id) const override { return new VelocityHistory(pieces_, id); }
    double getCurrentValue() override { return piece().velocity[0]; }
    History* parseHistory(Parse& parse, quint64 id) const override {
        quint32 piece = 1;
        return parseKeyword(parse, "velocity", &piece) ? new VelocityHistory(pieces_, id, piece) : nullptr;
    }
    QString getHistoryName() const override { return pieceName("velocity"); }
    QStringList getHelp() const override {
        return {QStringLiteral("velocity [piece <n>]: the x velocity of piece n")};
    }
};

// The kinetic, strain or total energy of all pieces ("energy kinetic|strain|total").
class EnergyHistory : public History {
public:
    static constexpr kavoro::TType typeId = 1400001003;
    EnergyHistory(const PieceStore& pieces, const OscillatorEntry& oscillator, quint64 id = 0, quint32 kind = 1)
        : History(id), pieces_(pieces), oscillator_(oscillator), kind_(kind) {}
    kavoro::TType getType() const override { return typeId; }
    bool isValid() const override { return kind_ >= 1 && kind_ <= 3; }
    // The new object has the default kind 1; the kind of a stored history follows from archive().
    History* create(quint64 id) const override { return new EnergyHistory(pieces_, oscillator_, id); }
    // Kind 1 leaves out strain, kind 2 leaves out kinetic, and kind 3 leaves out neither, so the
    // total is the sum of the same two terms. The part not wanted is not computed. Stiffness is
    // read from the oscillator at each call, so a changed stiffness shows in the next sample.
    double getCurrentValue() override {
        const double kinetic = kind_ != 2 ? pieces_.kineticEnergy() : 0.0;
        const double strain = kind_ != 1 ? pieces_.strainEnergy(oscillator_.stiffness()) : 0.0;
        return kinetic + strain;
    }
    History* parseHistory(Parse& parse, quint64 id) const override {
        if (parse.isKeyword(QStringLiteral("energy"), nullptr) != IParse::Ok) return nullptr;
        // The keyword's number is used directly as the kind, so the order of this list must agree
        // with getCurrentValue(), names[] and the range in isValid().
        const unsigned kind = parse.toKeyword(QStringLiteral("kinetic,strain,total"));
        return new EnergyHistory(pieces_, oscillator_, id, kind);
    }
    QString getHistoryName() const override {
        static const char* const names[] = {"", "kinetic energy", "strain energy", "total energy"};
        // The validity test keeps the index inside names[]; its empty first entry only shifts the
        // others so that they count from 1.
        return QString::fromLatin1(isValid() ? names[kind_] : "energy");
    }
    QStringList getHelp() const override {
        return {QStringLiteral("energy kinetic|strain|total: the energy of all pieces")};
    }
    void archive(kavoro::IArchive& archive) override {
        History::archive(archive);
        archive & kind_;
    }

private:
    const PieceStore& pieces_;
    const OscillatorEntry& oscillator_;
    quint32 kind_;
};

// The position and velocity of one piece ("piece <n>").
class PieceTrace : public kavoro3d::ParticleTrace {
public:
    static constexpr kavoro::TType typeId = 1400001101;
    PieceTrace(const PieceStore& pieces, quint64 id = 0, quint32 piece = 1)
        : ParticleTrace(id), pieces_(pieces), piece_(piece) {}
    kavoro::TType getType() const override { return typeId; }
    bool isValid() const override { return piece_ >= 1 && piece_ <= pieces_.size(); }
    kavoro3d::ParticleTrace* create(quint64 id) const override { return new PieceTrace(pieces_, id); }
    kavoro3d::ParticleTrace* parseTrace(Parse& parse, quint64) const override {
        // Unlike in the histories, the keyword itself is "piece", and a number is read after it in
        // every case.
        if (parse.isKeyword(QStringLiteral("piece"), nullptr) != IParse::Ok) return nullptr;
        const unsigned piece = parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max());
        return new PieceTrace(pieces_, 0, piece);
    }
    QString getTraceName() const override { return QStringLiteral("piece %1").arg(piece_); }
    QStringList getHelp() const override { return {QStringLiteral("piece <n>: the position and velocity of piece n")}; }
    kavoro::Vector3<double> getPosition() override {
        // An invalid number gives the origin instead of reaching the store, since piece_ - 1 would
        // be no usable index there.
        if (!isValid()) return kavoro::Vector3<double>(0.0, 0.0, 0.0);
        const PieceStore::Piece p = pieces_.piece(piece_ - 1);
        // Only x is taken relative to the spring's rest; y and z are the stored coordinates. With
        // rest at x = 2, a piece at (2.5, 1, 0) is traced at (0.5, 1, 0).
        return kavoro::Vector3<double>(p.position[0] - pieces_.restX(piece_ - 1), p.position[1], p.position[2]);
    }
    kavoro::Vector3<double> getVelocity() override {
        if (!isValid()) return kavoro::Vector3<double>(0.0, 0.0, 0.0);
        const PieceStore::Piece p = pieces_.piece(piece_ - 1);
        return kavoro::Vector3<double>(p.velocity[0], p.velocity[1], p.velocity[2]);
    }
    void archive(kavoro::IArchive& archive) override {
        ParticleTrace::archive(archive);
        archive & piece_;
    }

private:
    const PieceStore& pieces_;
    quint32 piece_;
};

} // namespace

// The count goes up before the tests, so the first cycle is step 1 and an interval of 10 stores at
// steps 10, 20 and so on. The two lists are tested independently and may both store in one cycle.
void SamplingEntry::sample(const CycleData*) {
    ++step_;
    const unsigned n = histories_.getNStep();
    // An interval of 0 switches sampling off, and testing it first also keeps the remainder from
    // dividing by zero. The interval is read every cycle, so a change takes effect at once.
    if (n != 0 && step_ % n == 0) histories_.storeAll(step_);
    // The trace records hold the step in 32 bits.
    const unsigned m = traces_.getNStep();
    if (m != 0 && step_ % m == 0) traces_.storeAll(int(quint32(step_)));
}

void SamplingEntry::archive(kavoro::IArchive& archive) {
    archive.version(0, "Sampling");
    // Keeping the count keeps the rhythm over a restore: saved at step 25 with an interval of 10,
    // the next sample still falls on step 30.
    archive & step_;
}

// The objects registered here are patterns with default settings; the histories in use come from
// their parseHistory() and create(). A new history type needs a line here to become known to the
// list.
void registerHostHistories(kavoro3d::HistoryList& list, const PieceStore& pieces, const OscillatorEntry& oscillator) {
    list.registerHistory(new DisplacementHistory(pieces));
    list.registerHistory(new VelocityHistory(pieces));
    list.registerHistory(new EnergyHistory(pieces, oscillator));
}

void registerHostTraces(kavoro3d::ParticleTraceList& list, const PieceStore& pieces) {
    list.registerParticleTrace(new PieceTrace(pieces));
}

} // namespace morvanehost
