#pragma once
// The model of the store-state fuzz target and of its seed maker: a history list and a
// particle-trace list, each with one registered type and records in its store, and a table
// list with tables, saved and restored as the host's model state saves them.

#include "core/noticemanager.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/statearchive.h"

#include "modulestatefuzz.h"
#include "store/historylist.h"
#include "store/particletracelist.h"
#include "store/tablelist.h"

#include <QBuffer>

namespace storefuzz {

// A history of a value of its own, kept in its record.
class ValueHistory : public kavoro3d::History {
public:
    static constexpr kavoro::TType typeId = 1400009001;
    explicit ValueHistory(quint64 id = 0, double value = 0.0) : History(id), value_(value) {}
    kavoro::TType getType() const override { return typeId; }
    History* create(quint64 id) const override { return new ValueHistory(id); }
    double getCurrentValue() override { return value_ += 0.5; }
    History* parseHistory(kavoro3d::Parse&, quint64) const override { return nullptr; }
    QString getHistoryName() const override { return QStringLiteral("value"); }
    void archive(kavoro::IArchive& archive) override {
        History::archive(archive);
        archive & value_;
    }

private:
    double value_;
};

// A particle moving along x at a speed of its own, kept in its record.
class MovingTrace : public kavoro3d::ParticleTrace {
public:
    static constexpr kavoro::TType typeId = 1400009002;
    explicit MovingTrace(quint64 id = 0, double speed = 0.0) : ParticleTrace(id), speed_(speed) {}
    kavoro::TType getType() const override { return typeId; }
    ParticleTrace* create(quint64 id) const override { return new MovingTrace(id); }
    ParticleTrace* parseTrace(kavoro3d::Parse&, quint64) const override { return nullptr; }
    QString getTraceName() const override { return QStringLiteral("moving"); }
    kavoro::Vector3<double> getPosition() override { return kavoro::Vector3<double>(x_ += speed_, 1.0, -1.0); }
    kavoro::Vector3<double> getVelocity() override { return kavoro::Vector3<double>(speed_, 0.0, 0.0); }
    void archive(kavoro::IArchive& archive) override {
        ParticleTrace::archive(archive);
        archive & x_ & speed_;
    }

private:
    double x_ = 0.0;
    double speed_;
};

struct Model {
    Model() {
        histories.registerHistory(new ValueHistory);
        traces.registerParticleTrace(new MovingTrace);
    }
    // Histories sampled into a few records, one of them inactive, and two tables.
    void fill() {
        histories.addHistory(new ValueHistory(0, 1.0));
        auto* second = new ValueHistory(5, -2.0);
        histories.addHistory(second);
        histories.storeAll(10);
        second->deactivate();
        second->setLabel(QStringLiteral("second"));
        histories.storeAll(20);
        histories.addHistory(new ValueHistory(0, 3.0));
        histories.storeAll(30);
        histories.setNStep(10);
        kavoro3d::Table* ramp = tables.lookupOrCreateWithName(QStringLiteral("ramp"));
        ramp->insert(kavoro::Vector2<double>(0.0, 0.0));
        ramp->insert(kavoro::Vector2<double>(2.0, 5.0));
        tables.lookupOrCreateWithID(9);
        traces.addParticleTrace(new MovingTrace(0, 0.25));
        traces.storeAll(1);
        traces.addParticleTrace(new MovingTrace(4, -1.0));
        traces.storeAll(2);
    }
    void archive(kavoro::IArchive& a) {
        histories.archive(a);
        traces.archive(a);
        tables.archive(a);
    }
    QByteArray save() {
        return modulestatefuzz::savedBy([this](kavoro::IArchive& a) { archive(a); });
    }
    void restore(const QByteArray& bytes) {
        modulestatefuzz::restoreBy(bytes, [this](kavoro::IArchive& a) { archive(a); });
    }
    // The values of the store's records, which the archive copies but the model's bytes
    // alone would not show were they read back wrong.
    QByteArray storeContents() const {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        QVector<double> values;
        QVector<bool> valid;
        quint64 step = 0;
        for (qint64 at = 0; (at = histories.getData(at, &values, &valid, &step)) != 0;) s << step << values << valid;
        QVector<kavoro::Vector3<double>> positions, velocities;
        int traceStep = 0;
        for (qint64 at = 0; (at = traces.getData(at, &positions, &velocities, &valid, &traceStep)) != 0;) {
            s << traceStep << valid;
            for (int i = 0; i < positions.size(); ++i)
                s << positions[i].x() << positions[i].y() << positions[i].z() << velocities[i].x() << velocities[i].y()
                  << velocities[i].z();
        }
        return out;
    }

    didodave::NoticeManager notices;
    kavoro3d::HistoryList histories;
    kavoro3d::ParticleTraceList traces;
    kavoro3d::TableList tables;
};

} // namespace storefuzz
