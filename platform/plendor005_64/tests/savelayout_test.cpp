// A plot item's own blocks in a saved page: fields read up to the first one the stored
// version lacks, placeholders read and dropped, an object's own state by name with its colour
// list, the framework's block inside the item's where the layout puts it, a damaged block that
// changes nothing, and a framework block of the earlier layout that keeps every setting.
#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace savelayout_test {

using namespace didodave;

// An item whose block "Gauge" of version 2 holds its level (from version 0), a placeholder
// and its switch (from 1) and its points' state, the mode and the marks list (from 2); with
// inside set, the block holds the framework's block first.  Its tint has no place in the block.
class Gauge : public PlotItem {
public:
    explicit Gauge(bool inside = false) : marks(QStringLiteral("Marks")), inside_(inside) {
        level = addDouble(QStringLiteral("Level"), 1.0, -100.0, 100.0);
        on = addBool(QStringLiteral("On"), false);
        mode = addChoice(QStringLiteral("Mode"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0);
        tint = addColor(QStringLiteral("Tint"), QColor(Qt::red));
        marks.addLabel(QStringLiteral("first"), QColor(Qt::blue), true);
    }
    QString typeName() const override { return QStringLiteral("gauge"); }
    PlotItem* clone(QObject* parent) const override { return new Gauge(inside_); }

    Attribute* level;
    Attribute* on;
    Attribute* mode;
    Attribute* tint;
    AttList marks;

protected:
    void build(DisplayItem&) override {}
    void describeLayout(SaveLayout& layout) override {
        layout.block(QStringLiteral("Gauge"), 2);
        if (inside_) layout.common();
        layout.value(level).placeholder(false, 1).value(on, 1).state(QStringLiteral("DI2Points"), {mode}, &marks, 2);
    }

private:
    bool inside_;
};

QByteArray saved(const PlotItem& item) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    item.save(stream);
    return buffer.data();
}

void restore(PlotItem& item, const QByteArray& bytes) {
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_8);
    item.restore(stream);
    EXPECT_TRUE(stream.atEnd());
}

// The bytes of a block written by hand: its name, version and content as the stream keeps them.
QByteArray block(const QString& name, qint32 version, const QByteArray& content) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << name << version << qint64(content.size());
    out.append(content);
    return out;
}

QByteArray values(const std::function<void(QDataStream&)>& write) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    write(s);
    return out;
}

// The framework's block of a fresh gauge: where every test's own blocks follow.
QByteArray commonOf(const Gauge& gauge) {
    const QByteArray all = saved(gauge);
    QDataStream s(all);
    s.setVersion(QDataStream::Qt_4_8);
    QString name;
    qint32 version = 0;
    qint64 size = 0;
    s >> name >> version >> size;
    EXPECT_EQ(name, QStringLiteral("PlotItem"));
    EXPECT_EQ(version, 5);
    return all.left(int(s.device()->pos() + size));
}

TEST(SaveLayout, TheBlockHoldsTheFieldsInOrderAndTheFrameworksBlockTheRest) {
    Gauge gauge;
    gauge.level->setValue(2.5);
    gauge.on->setValue(true);
    gauge.mode->setValue(2);
    const QByteArray all = saved(gauge);
    const QByteArray common = commonOf(gauge);
    // The framework's block names only the setting the item's block does not hold.
    EXPECT_TRUE(common.contains(values([](QDataStream& s) { s << QStringLiteral("Tint"); })));
    EXPECT_FALSE(common.contains(values([](QDataStream& s) { s << QStringLiteral("Level"); })));
    const QByteArray points = block(QStringLiteral("DI2Points"), 0, values([](QDataStream& s) {
                                        s << qint32(1) << QStringLiteral("Mode") << qint32(Attribute::Choice)
                                          << qint32(2) << QStringLiteral("Marks") << qint32(1)
                                          << QStringLiteral("first") << quint32(QColor(Qt::blue).rgba()) << true;
                                    }));
    const QByteArray own = block(QStringLiteral("Gauge"), 2, values([&points](QDataStream& s) {
                                     s << 2.5 << false << true;
                                     s.writeRawData(points.constData(), int(points.size()));
                                 }));
    EXPECT_EQ(all, common + own);
    Gauge back;
    restore(back, all);
    EXPECT_EQ(back.level->toDouble(), 2.5);
    EXPECT_TRUE(back.on->toBool());
    EXPECT_EQ(back.mode->toInt(), 2);
}

// A block of version 0 holds the level alone; one of version 1 adds the placeholder and the
// switch: what a version lacks keeps its value.
TEST(SaveLayout, AnOlderBlockIsReadUpToTheFirstFieldItsVersionLacks) {
    const Gauge fresh;
    const QByteArray common = commonOf(fresh);
    struct Case {
        qint32 version;
        QByteArray content;
        double level;
        bool on;
        int mode;
    };
    const Case cases[] = {
        {0, values([](QDataStream& s) { s << 7.0; }), 7.0, true, 1},
        {1, values([](QDataStream& s) { s << -3.0 << true << false; }), -3.0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Gauge gauge;
        gauge.on->setValue(true);
        gauge.mode->setValue(1);
        QSignalSpy modeChanges(gauge.mode, &Attribute::valueChanged);
        restore(gauge, common + block(QStringLiteral("Gauge"), c.version, c.content));
        EXPECT_EQ(gauge.level->toDouble(), c.level);
        EXPECT_EQ(gauge.on->toBool(), c.on);
        EXPECT_EQ(gauge.mode->toInt(), c.mode);
        EXPECT_EQ(modeChanges.count(), 0) << "a field the block lacks is not touched";
        EXPECT_EQ(gauge.marks.getColor(0), QColor(Qt::blue));
    }
}

// With the framework's block inside its own, the item's block comes first and a block of the
// earlier layout still opens.
TEST(SaveLayout, TheFrameworksBlockInsideTheItemsComesBackFromIt) {
    Gauge gauge(true);
    gauge.setLabel(QStringLiteral("inside"));
    gauge.level->setValue(-9.0);
    gauge.marks.setColor(0, QColor(Qt::green));
    const QByteArray all = saved(gauge);
    QDataStream s(all);
    s.setVersion(QDataStream::Qt_4_8);
    QString outer, inner;
    qint32 version = 0;
    qint64 size = 0;
    s >> outer >> version >> size >> inner;
    EXPECT_EQ(outer, QStringLiteral("Gauge"));
    EXPECT_EQ(inner, QStringLiteral("PlotItem"));
    Gauge back(true);
    restore(back, all);
    EXPECT_EQ(back.label(), QStringLiteral("inside"));
    EXPECT_EQ(back.level->toDouble(), -9.0);
    EXPECT_EQ(back.marks.getColor(0), QColor(Qt::green));
}

// Damage anywhere in the item's blocks refuses the whole item and changes nothing of it: not
// its caption, not a setting of the framework's block, not one of its own block.
TEST(SaveLayout, ADamagedBlockChangesNothing) {
    Gauge source;
    source.setLabel(QStringLiteral("damaged"));
    source.tint->setValue(QVariant::fromValue(QColor(Qt::yellow)));
    source.level->setValue(42.0);
    source.on->setValue(true);
    source.mode->setValue(1);
    source.marks.setBool(0, false);
    const QByteArray good = saved(source);
    const QByteArray common = commonOf(source);
    const auto unchanged = [](const Gauge& g) {
        EXPECT_EQ(g.label(), QString());
        EXPECT_EQ(g.tint->toColor(), QColor(Qt::red));
        EXPECT_EQ(g.level->toDouble(), 1.0);
        EXPECT_FALSE(g.on->toBool());
        EXPECT_EQ(g.mode->toInt(), 0);
        EXPECT_TRUE(g.marks.getBool(0));
    };
    // The content of the item's block: after its header (the name's count and five characters,
    // the version and the size).
    const QByteArray fields = good.mid(common.size() + 4 + 2 * 5 + 4 + 8);
    std::vector<QByteArray> damaged;
    // Cut short inside the item's own block, at every length.
    for (qsizetype n = common.size(); n < good.size(); ++n) damaged.push_back(good.left(n));
    // A block of a version newer than the item reads, a block of another name, a level out of
    // range, a mode that is no choice, a block that says it is shorter than its fields.
    damaged.push_back(common + block(QStringLiteral("Gauge"), 3, fields));
    damaged.push_back(common + block(QStringLiteral("Meter"), 2, fields));
    damaged.push_back(common + block(QStringLiteral("Gauge"), 1, values([](QDataStream& s) { s << 500.0 << false << true; })));
    const QByteArray badMode = block(QStringLiteral("DI2Points"), 0, values([](QDataStream& s) {
        s << qint32(1) << QStringLiteral("Mode") << qint32(Attribute::Choice) << qint32(7);
    }));
    damaged.push_back(common + block(QStringLiteral("Gauge"), 2, values([&badMode](QDataStream& s) {
                                         s << 2.0 << false << true;
                                         s.writeRawData(badMode.constData(), int(badMode.size()));
                                     })));
    damaged.push_back(common + block(QStringLiteral("Gauge"), 2, values([](QDataStream& s) { s << 2.0; })));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        Gauge gauge;
        QDataStream stream(damaged[i]);
        stream.setVersion(QDataStream::Qt_4_8);
        EXPECT_THROW(gauge.restore(stream), kavoro::Exception);
        unchanged(gauge);
    }
}

// A framework block of version 4, from before the items kept blocks of their own, keeps every
// setting by name; the item comes back with all of them.
TEST(SaveLayout, AFrameworkBlockOfTheEarlierLayoutKeepsEverySetting) {
    const QByteArray earlier = block(QStringLiteral("PlotItem"), 4, values([](QDataStream& s) {
        s << false << QStringLiteral("earlier") << qint32(3);
        s << QStringLiteral("Level") << qint32(Attribute::Double) << 12.5;
        s << QStringLiteral("On") << qint32(Attribute::Bool) << true;
        s << QStringLiteral("Mode") << qint32(Attribute::Choice) << qint32(2);
        s << false;  // no range
        s << false << qint32(35) << true;
    }));
    Gauge gauge;
    restore(gauge, earlier);
    EXPECT_FALSE(gauge.getActive());
    EXPECT_EQ(gauge.label(), QStringLiteral("earlier"));
    EXPECT_EQ(gauge.level->toDouble(), 12.5);
    EXPECT_TRUE(gauge.on->toBool());
    EXPECT_EQ(gauge.mode->toInt(), 2);
    EXPECT_FALSE(gauge.showCaption());
    EXPECT_EQ(gauge.transparency(), 35);
    // The same item written now, and read back.
    Gauge again;
    restore(again, saved(gauge));
    EXPECT_EQ(again.level->toDouble(), 12.5);
    EXPECT_EQ(again.mode->toInt(), 2);
    EXPECT_EQ(again.transparency(), 35);
}

} // namespace savelayout_test
