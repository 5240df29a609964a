// The history list and its store: records as bytes, the read-back walk, the tables, the
// registered types and the archive.
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/fileexception.h"
#include "parse/parse.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/textstream.h"
#include "store/historylist.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using kavoro3d::History;
using kavoro3d::HistoryList;

// A history of a value the test sets; each type number its own type.
class ValueHistory : public History {
public:
    ValueHistory(kavoro::TType type, QString name, quint64 id = 0) : History(id), type_(type), name_(std::move(name)) {}
    kavoro::TType getType() const override { return type_; }
    History* create(quint64 id) const override { return new ValueHistory(type_, name_, id); }
    double getCurrentValue() override { return value; }
    History* parseHistory(kavoro3d::Parse&, quint64 id) const override { return accepts ? create(id) : nullptr; }
    QString getHistoryName() const override { return name_; }
    void archive(kavoro::IArchive& archive) override {
        History::archive(archive);
        archive & value;
    }
    double value = 0.0;
    bool accepts = true;

private:
    kavoro::TType type_;
    QString name_;
};

class HistoryListTest : public ::testing::Test {
protected:
    HistoryListTest() { list = std::make_unique<HistoryList>(); list->registerHistory(new ValueHistory(11, "proto")); }
    ValueHistory* add(const QString& name, double value) {
        auto* h = new ValueHistory(11, name);
        h->value = value;
        list->addHistory(h);
        return h;
    }
    QString listing(void (HistoryList::*print)(kavoro::TextStream&) const) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        kavoro::TextStream s;
        s.setDevice(&buffer);
        (list.get()->*print)(s);
        s.flush();
        return QString::fromLatin1(buffer.data());
    }
    QByteArray save() {
        kavoro::StateArchive archive;
        list->archive(archive);
        return archive.bytes();
    }
    void restore(const QByteArray& bytes) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        kavoro::StateArchive archive(in);
        list->archive(archive);
        archive.remap();
        list->archive(archive);
        archive.endRemap();
    }

    kavoro3d::NoticeManager notices;
    std::unique_ptr<HistoryList> list;
};

// One record: the count, the step and per history a flag byte and, when sampled, the value;
// the walk from a history's start position reads it back and ends at the store's end.
TEST_F(HistoryListTest, ARecordHoldsAFlagAndValuePerHistoryAndReadsBack) {
    ValueHistory* a = add("A", 1.5);
    ValueHistory* b = add("B", 7.0);
    b->deactivate();
    list->storeAll(10);
    EXPECT_EQ(list->endPosition(), 4 + 8 + (1 + 8) + 1);
    EXPECT_EQ(list->records(), 1u);
    QVector<double> values;
    QVector<bool> valid;
    quint64 step = 0;
    EXPECT_EQ(list->getData(a->getStartPosition(), &values, &valid, &step), 22);
    EXPECT_EQ(values, QVector<double>({1.5, 0.0}));
    EXPECT_EQ(valid, QVector<bool>({true, false}));
    EXPECT_EQ(step, 10u);
    EXPECT_EQ(list->getData(22, &values, &valid, &step), 0);
    EXPECT_EQ(a->getStepRange().x(), 10u);
    EXPECT_EQ(b->getStepRange().x(), History::noMinStep); // never sampled

    // A history added now starts at the store's end and reads its own entry from there on.
    ValueHistory* c = add("C", -2.0);
    EXPECT_EQ(c->getStorageIndex(), 2);
    EXPECT_EQ(c->getStartPosition(), 22);
    list->storeAll(20);
    EXPECT_EQ(list->getData(c->getStartPosition(), &values, &valid, &step), 22 + 12 + 9 + 1 + 9);
    EXPECT_EQ(values.value(2), -2.0);
    EXPECT_EQ(step, 20u);

    // Purged, the store writes again from 0; read-backs of the old end answer nothing.
    list->purge();
    EXPECT_EQ(list->getData(0, &values, &valid, &step), 0);
    list->storeAll(30);
    EXPECT_EQ(list->endPosition(), 12 + 9 + 1 + 9);
    EXPECT_EQ(list->getData(0, nullptr, nullptr, &step), list->endPosition());
    EXPECT_EQ(step, 30u);
}

// A store that cannot be made fails with the file's name, and no record is counted.
TEST(HistoryStoreTest, AStoreThatCannotBeOpenedFailsWithItsName) {
    kavoro3d::NoticeManager notices;
    // A plain file in place of the temporary folder: nothing can be made inside it.
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    const QString folder = notAFolder.fileName();
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder));
    HistoryList list;
    if (saved.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", saved);
    auto* h = new ValueHistory(11, "A");
    list.addHistory(h);
    try {
        list.storeAll(1);
        ADD_FAILURE() << "a record was stored";
    } catch (const kavoro::FileException& e) {
        EXPECT_EQ(e.message(), "Error opening " + folder + "/kavoro_hist.");
    }
    EXPECT_EQ(list.records(), 0u);
    EXPECT_EQ(list.endPosition(), 0);
    EXPECT_EQ(list.getData(0, nullptr, nullptr, nullptr), 0);
}

TEST_F(HistoryListTest, NothingIsStoredOrReadWithoutHistories) {
    list->storeAll(5);
    EXPECT_EQ(list->records(), 0u);
    EXPECT_EQ(list->endPosition(), 0);
    quint64 step = 99;
    EXPECT_EQ(list->getData(0, nullptr, nullptr, &step), 0);
    EXPECT_EQ(step, 99u);
}

// A NaN sample becomes the last value and leaves the value range alone.
TEST_F(HistoryListTest, ANanSampleLeavesTheValueRange) {
    ValueHistory* a = add("A", 2.0);
    list->storeAll(1);
    a->value = std::nan("");
    list->storeAll(2);
    EXPECT_TRUE(std::isnan(a->getLastValue()));
    EXPECT_EQ(a->getValueRange().x(), 2.0);
    EXPECT_EQ(a->getValueRange().y(), 2.0);
    a->setLabel("kept");
    a->reset();
    EXPECT_EQ(a->getLabel(), "kept");
    EXPECT_EQ(a->getValueRange().x(), std::numeric_limits<double>::max());
    EXPECT_EQ(a->getStorageIndex(), 0);
}

TEST_F(HistoryListTest, TablesShowBlanksUntilSampledAndCutLongNames) {
    ValueHistory* a = add("A", 2.5);
    add(QString(32, QLatin1Char('n')), 1.0)->setLabel(QString(30, QLatin1Char('l')));
    a->deactivate();
    // ID in 5, name in 29, then MinStep and MaxStep in 7 and Min and Max Value in 13, each
    // column after a blank.
    const QString a29 = QString("A").leftJustified(29);
    const QString n29(29, 'n');
    const QString head = "List of histories ...\n"
                         "  ID  Name                          MinStep MaxStep   Min Value     Max Value\n"
                         " ---- ----------------------------- ------- ------- ------------- -------------\n";
    EXPECT_EQ(listing(&HistoryList::printRange), head + "    1 " + a29 + " " + QString(8 + 8 + 14 + 13, ' ') + "\n" +
                                                     "    2 " + n29 + " " + QString(8 + 8 + 14 + 13, ' ') + "\n");
    a->activate();
    list->storeAll(0);
    // Sampled at step 0 only: MaxStep stays blank.
    EXPECT_EQ(listing(&HistoryList::printRange),
              head + "    1 " + a29 + " " + "      0 " + QString(8, ' ') + " 2.500000e+00 " + " 2.500000e+00\n" +
                  "    2 " + n29 + " " + "      0 " + QString(8, ' ') + " 1.000000e+00 " + " 1.000000e+00\n");
    EXPECT_EQ(listing(&HistoryList::print),
              "  ID  Name                           Position\n"
              " ---- ------------------------------ ------------------------------------------\n"
              "    1 A                              \n"
              "    2 " + QString(30, 'n') + " \n");
    EXPECT_EQ(listing(&HistoryList::printLabel),
              "  ID  Name                          Label\n"
              " ---- ----------------------------- -------------------------------------------\n"
              "    1 A                             A                      \n"
              "    2 " + QString(29, 'n') + " " + QString(23, 'l') + "\n");
}

TEST_F(HistoryListTest, TypesAreFoundInRegistrationOrder) {
    auto* second = new ValueHistory(12, "second");
    list->registerHistory(second);
    EXPECT_EQ(list->getNumberRegistered(), 2);
    std::unique_ptr<History> made(list->createFromType(12));
    EXPECT_EQ(made->getName(), "second");
    EXPECT_EQ(made->getID(), 0u);
    try {
        list->createFromType(7);
        FAIL() << "type 7 made";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "History type 7 not found.");
    }
    // Both accept: the first registered wins; neither: null.
    kavoro3d::Parse parse;
    std::unique_ptr<History> parsed(list->parse(parse, 4));
    EXPECT_EQ(parsed->getName(), "proto");
    EXPECT_EQ(parsed->getID(), 4u);
    static_cast<ValueHistory*>(const_cast<kavoro::IHistory*>(list->getRegistered(0)))->accepts = false;
    second->accepts = false;
    EXPECT_EQ(list->parse(parse, 4), nullptr);
}

TEST_F(HistoryListTest, ATakenIdIsRefusedAndClearingStartsIdsAgain) {
    add("A", 1.0);
    list->storeAll(1);
    auto* twin = new ValueHistory(11, "twin", 1);
    EXPECT_THROW(list->addHistory(twin), kavoro::Exception);
    delete twin;
    EXPECT_EQ(list->size(), 1u);
    list->clear();
    EXPECT_EQ(list->records(), 0u);
    EXPECT_EQ(list->getFirst(), nullptr);
    EXPECT_EQ(add("B", 1.0)->getID(), 1u);
}

// Saved and restored, the list gives back its histories, their statistics and the store's
// records at the same positions; saved again, the same bytes.
TEST_F(HistoryListTest, SaveRestoreSaveGivesTheSameBytesAndRecords) {
    ValueHistory* a = add("A", 0.25);
    list->setNStep(3);
    for (quint64 s = 1; s <= 3; ++s) {
        a->value *= -2.0;
        list->storeAll(s * 3);
    }
    add("B", 9.0)->setLabel("second");
    list->storeAll(12);
    const qint64 end = list->endPosition();
    const QByteArray first = save();

    list.reset();
    list = std::make_unique<HistoryList>();
    list->registerHistory(new ValueHistory(11, "proto"));
    restore(first);
    EXPECT_EQ(list->endPosition(), end);
    EXPECT_EQ(list->records(), 4u);
    EXPECT_EQ(list->getNStep(), 3u);
    ASSERT_EQ(list->size(), 2u);
    const kavoro::IHistory* b = list->getFirst()->getNext();
    EXPECT_EQ(b->getLabel(), "second");
    EXPECT_EQ(b->getStartPosition(), end - (12 + 9 + 9));
    EXPECT_EQ(list->getFirst()->getValueRange().x(), -2.0);
    EXPECT_EQ(list->getFirst()->getValueRange().y(), 1.0);
    QVector<double> values;
    QVector<bool> valid;
    quint64 step = 0;
    qint64 at = 0;
    QVector<double> series;
    while ((at = list->getData(at, &values, &valid, &step)) != 0) series << values[0];
    EXPECT_EQ(series, QVector<double>({-0.5, 1.0, -2.0, -2.0}));
    EXPECT_EQ(save(), first);
}

} // namespace
