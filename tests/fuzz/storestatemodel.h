#pragma once
// The model of the store-state fuzz target and of its seed maker: a history list with one
// registered history type, histories and records in its store, and a table list with tables,
// saved and restored as the host's model state saves them.

#include "core/noticemanager.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/statearchive.h"
#include "store/historylist.h"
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

struct Model {
    Model() { histories.registerHistory(new ValueHistory); }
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
    }
    void archive(kavoro::IArchive& a) {
        histories.archive(a);
        tables.archive(a);
    }
    QByteArray save() {
        kavoro::StateArchive a;
        archive(a);
        return a.bytes();
    }
    void restore(const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        kavoro::StateArchive a(buffer);
        archive(a);
        a.remap();
        archive(a);
        a.endRemap();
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
        return out;
    }

    didodave::NoticeManager notices;
    kavoro3d::HistoryList histories;
    kavoro3d::TableList tables;
};

} // namespace storefuzz
