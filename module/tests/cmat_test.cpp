// The contact model assignment table: numbered slots looked up in index order, the default
// slot of a contact's type, adding, inserting and modifying slots, and the maximum
// detection distance.

#include "console.h"

#include "contact/cmat.h"
#include "contact/contact.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearcbond.h"
#include "contactmodel/contactmodellist.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "range/rangeelementreal.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/textstream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace {

using kavoro3d::CMAT;
using kavoro3d::ContactModelLinear;
using kavoro3d::ContactModelList;
using kavoro3d::DVect3;

// A range element holding the one object of the given id.
class OneIdElement : public kavoro3d::RangeElementReal {
public:
    // The element has neither of the two objects the base constructor can take; the id alone
    // decides what it holds, and it is all that clone has to carry over.
    explicit OneIdElement(quint64 id) : RangeElementReal(nullptr, nullptr), id_(id) {}
    unsigned getType() const override { return 900102; }
    QString getName() const override { return "OneId"; }
    Category getCategory() const override { return CategoryGeneral; }
    bool isGeometric() const override { return false; }
    OneIdElement* clone() const override { return new OneIdElement(id_); }
    // The position plays no part, and a null object is never in the range. This override would
    // hide the other isIn forms of the base class, so the using line below brings them back.
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return object && object->getID() == id_; }
    using RangeElementReal::isIn;

protected:
    QString getKeyword() const override { return "oneid"; }

private:
    quint64 id_;
};

// A contact of the type "ball-ball" that keeps a clone of the model it is given.
class ModelContact : public kavoro3d::Contact {
public:
    explicit ModelContact(quint64 id) : Contact(id) {}
    QString getTypeName() const override { return QStringLiteral("ModelContact"); }
    // The default slot of a contact is found by this name and not by getTypeName. The tests
    // register it as ball-ball, so the lookup has to ignore case.
    QString getName() const override { return QStringLiteral("Ball-Ball"); }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    DVect3 getPosition() const override { return {}; }
    DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    const kavoro3d::IContactModel* getModel() const override { return model_.get(); }
    kavoro3d::IContactModel* getModel() override { return model_.get(); }
    kavoro3d::IContactModel* setModel(const kavoro3d::IContactModel* model, bool) override {
        // A copy of the slot's settings: a new instance with the slot model's properties.
        model_.reset(model->clone());
        // Properties are numbered from 1 in the order of the comma-separated names: a list such as
        // kn,ks,fric gives n = 3 and the indices 1 to 3. The model passed in has to be another
        // object than the contact's own, which the reset above has destroyed by now.
        const unsigned n = unsigned(model->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts).size());
        for (unsigned i = 1; i <= n; ++i) model_->restoreProperty(i, model->getProperty(i), 116);
        ++given;
        // The former model was deleted by the reset, so there is no old model to hand back to the
        // caller.
        return nullptr;
    }
    std::unique_ptr<cmodels3d::ContactModel> model_;
    int given = 0;
};

class CMATTest : public ::testing::Test {
protected:
    // The table is a part of the list and also gets a pointer to it, because a model given by
    // name, such as linear, is looked up among the models added to the list.
    void SetUp() override {
        list.add(new ContactModelLinear(), false);
        table().cmlist(&list);
    }
    CMAT& table() { return list.cmat(); }
    // Puts a Linear model with the given kn into a slot. An id of 0 leaves the range without
    // elements, so that it holds every contact, and a distance of -1 leaves the choice to the
    // model. The range is local and dies on return, so the slot cannot depend on it afterwards.
    CMAT::CMATEntry* add(unsigned index, double kn, quint64 id = 0, bool insert = false, double distance = -1.0) {
        kavoro3d::Range range;
        if (id) range.addElement(new OneIdElement(id));
        return table().addOrModifyEntry(index, &range, QStringLiteral("linear"), {{QStringLiteral("kn"), kn}}, {}, {},
                                        true, insert, distance);
    }
    // Property 1 of the linear models is kn; by the same numbering the tests read ks as 2 and fric
    // as 3.
    static double kn(const CMAT::CMATEntry* e) { return e->model->getProperty(1).toDouble(); }

    ContactModelList list;
};

TEST_F(CMATTest, IndicesAreTheHighestInUseNotACount) {
    EXPECT_EQ(table().getNextIndex(), 1u);
    EXPECT_EQ(table().getCMATSize(), 0u);
    add(1, 1.0);
    add(2, 2.0);
    add(5, 5.0);
    // Slots 1, 2 and 5 give a size of 5 and a next index of 6, although just three slots exist. A
    // loop up to the size has to expect null for a gap such as 3.
    EXPECT_EQ(table().getCMATSize(), 5u);
    EXPECT_EQ(table().getNextIndex(), 6u);
    EXPECT_EQ(table().getCMATEntry(3), nullptr);
    EXPECT_TRUE(table().containsIndex(5));
    EXPECT_TRUE(table().removeEntry(5));
    EXPECT_FALSE(table().removeEntry(5));
    // With 5 gone the highest index left is 2, so the size drops by three at once. The second
    // removal of 5 finds nothing and returns false.
    EXPECT_EQ(table().getCMATSize(), 2u);
}

TEST_F(CMATTest, TheLowestSlotHoldingTheContactGivesItsModelElseTheDefaultOfItsType) {
    table().addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
    ModelContact seven(7), eight(8);
    // Only the default slot.
    EXPECT_EQ(table().getModel(&seven), table().defaultEntry(QStringLiteral("BALL-BALL"))->model);

    // Both slots hold contact 7. Slot 2 wins because it comes first, and the kn of 20 instead of
    // 40 tells which of the two was used.
    CMAT::CMATEntry* low = add(2, 20.0, 7);
    CMAT::CMATEntry* high = add(4, 40.0, 7);
    int signalled = 0;
    // connect is given the Counter itself, so the count is kept in a variable of the test and
    // reached through a pointer. That variable has to live as long as the connection can fire.
    struct Counter : kavoro::ISlot2<kavoro3d::Range*, kavoro3d::Contact*> {
        int* n;
        explicit Counter(int* count) : n(count) {}
        void invoke(kavoro3d::Range*, kavoro3d::Contact*) override { ++*n; }
        kavoro::ISlotBase* target() const override { return nullptr; }
    };
    low->signal.connect(new Counter(&signalled), QStringLiteral("counter"));
    // getModel does two things: it returns the slot's own model and gives the contact a copy of
    // it. The slot's signal fires on the way, once for contact 7 and not for contact 8, which
    // falls through to the default.
    EXPECT_EQ(table().getModel(&seven), low->model);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(seven.getModel()->getProperty(1).toDouble(), 20.0);
    EXPECT_EQ(table().getModel(&eight), table().defaultEntry(QStringLiteral("ball-ball"))->model);
    EXPECT_EQ(signalled, 1);
    (void)high;

    // An empty range holds every contact: nothing reaches a higher slot.
    add(1, 10.0);
    EXPECT_EQ(table().getModel(&eight), table().getCMATEntry(1)->model);
    EXPECT_EQ(eight.getModel()->getProperty(1).toDouble(), 10.0);
}

TEST_F(CMATTest, InsertingMovesTheUnbrokenRunUp) {
    add(2, 2.0);
    add(3, 3.0);
    add(6, 6.0);
    // Slots 2 and 3 form the run that starts at the inserted index: 3 moves to 4, then 2 moves to
    // 3. Slot 4 was free, so the shift ends there, and slot 6 keeps its place.
    add(2, 22.0, 0, true);
    EXPECT_EQ(kn(table().getCMATEntry(2)), 22.0);
    EXPECT_EQ(kn(table().getCMATEntry(3)), 2.0);
    EXPECT_EQ(kn(table().getCMATEntry(4)), 3.0);
    EXPECT_EQ(table().getCMATEntry(5), nullptr);
    EXPECT_EQ(kn(table().getCMATEntry(6)), 6.0);
    add(8, 8.0, 0, true); // a free index: simply added
    EXPECT_EQ(kn(table().getCMATEntry(8)), 8.0);
    EXPECT_EQ(kn(table().getCMATEntry(6)), 6.0);
}

TEST_F(CMATTest, ModifyingKeepsTheOldSettingsAndRangeWhenNoneAreGiven) {
    CMAT::CMATEntry* old = add(3, 5.0, 9);
    old->model->setInheriting(2, false);
    kavoro3d::Range none;
    // The empty model name keeps the model of slot 3, and the empty range, passed with false in
    // place of the true that add uses, keeps the old one. The named property and the distance are
    // all that is new.
    CMAT::CMATEntry* modified = table().addOrModifyEntry(3, &none, QString(), {{QStringLiteral("fric"), 0.3}}, {}, {},
                                                         false, false, 2.5);
    // kn = 5 and the switched-off inheritance of property 2 come from the old settings, fric = 0.3
    // from the call. The checks use the returned record and not old, since the change may have put
    // another record into the slot.
    EXPECT_EQ(kn(modified), 5.0);
    EXPECT_EQ(modified->model->getProperty(3).toDouble(), 0.3);
    EXPECT_FALSE(modified->model->isInheriting(2));
    EXPECT_EQ(modified->range.getNumberOfElements(), 1);
    EXPECT_EQ(modified->detectionDistance, 2.5);
    EXPECT_EQ(table().getCMATEntry(3), modified);
}

TEST_F(CMATTest, BadSettingsAreRefusedAndLeaveTheTable) {
    add(1, 1.0);
    // Each case aims at slot 1, which is in use. The first one inserts without a model name: an
    // insertion makes a new slot and has no old model to fall back on, unlike a modification.
    struct Case {
        QString model;
        CMAT::PropertyList properties;
        CMAT::MethodList methods;
        CMAT::InheritanceList inheritance;
        bool insert;
        const char* message;
    } cases[] = {
        {QString(), {}, {}, {}, true, "[CMAT:] Cannot assign contact model !"},
        {QStringLiteral("nosuch"), {}, {}, {}, false, "[CMAT:] Cannot assign contact model !"},
        {QStringLiteral("Linear"), {{QStringLiteral("kx"), 1.0}}, {}, {}, false,
         "Property kx not recognized by Contact model Linear!"},
        {QStringLiteral("Linear"), {}, {}, {{QStringLiteral("kx"), true}}, false,
         "Property kx not recognized by contact model Linear!"},
        {QStringLiteral("Linear"), {}, {}, {{QStringLiteral("lin_f"), true}}, false,
         "Property lin_f in contact model Linear does not support inheritance!"},
        {QStringLiteral("Linear"), {}, {{QStringLiteral("stretch"), {}}}, {}, false,
         "Method stretch not recognized by contact model Linear!"},
        {QStringLiteral("Linear"), {}, {{QStringLiteral("deformability"), {{QStringLiteral("emod"), 1.0}}}}, {}, false,
         "Argument emod of method deformability not recognized in contact model Linear !"},
    };
    // Comparing the record's address shows more than comparing its values: a refusal has to come
    // before the slot is replaced or, for the insertion, moved up.
    const CMAT::CMATEntry* before = table().getCMATEntry(1);
    for (const Case& c : cases) {
        kavoro3d::Range range;
        try {
            table().addOrModifyEntry(1, &range, c.model, c.properties, c.methods, c.inheritance, true, c.insert, -1.0);
            // ADD_FAILURE records the failure and goes on, so a setting that is wrongly accepted
            // is reported under its expected message and the checks after the catch still run.
            ADD_FAILURE() << c.message;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(table().getCMATEntry(1), before);
        EXPECT_EQ(table().getCMATSize(), 1u);
    }
    // A named argument fills its place; the others stay null.
    kavoro3d::Range range;
    // The model name is matched without regard to case here too. kratio is the second argument of
    // deformability, so its value belongs in place 1 and place 0 is left without one.
    CMAT::CMATEntry* e = table().addOrModifyEntry(
        2, &range, QStringLiteral("LINEAR"), {}, {{QStringLiteral("deformability"), {{QStringLiteral("kratio"), 2.0}}}}, {},
        true, false, -1.0);
    // Methods are keyed from 1, their arguments counted from 0. value(1) gives an empty list when
    // the method is missing, so the size is asserted before the elements are read.
    ASSERT_EQ(e->methods.value(1).size(), 2);
    EXPECT_TRUE(e->methods.value(1)[0].isNull());
    EXPECT_EQ(e->methods.value(1)[1].toDouble(), 2.0);
    EXPECT_EQ(e->detectionDistance, 0.0); // the model's default
}

TEST_F(CMATTest, TheMaximumDetectionDistanceIsAnnouncedHalvedWhenItChanges) {
    QSignalSpy spy(&table(), &CMAT::maxDetectionDistanceChanged);
    // The signal carries half of the maximum: a distance of 2 is announced as 1, and one of 4 as
    // 2. maxDetectionDistance() itself returns the full value.
    add(1, 1.0, 0, false, 2.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 1.0);
    add(2, 1.0, 0, false, 4.0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDouble(), 2.0);
    // A distance of 1 stays below the maximum of 4 and changes nothing, so no signal follows.
    // Clearing the table brings the maximum to 0 and gives the third one; setting 0 again is no
    // change.
    add(3, 1.0, 0, false, 1.0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(table().maxDetectionDistance(), 4.0);
    table().clear();
    EXPECT_EQ(table().maxDetectionDistance(), 0.0);
    EXPECT_EQ(spy.count(), 3);
    table().setMaxDetectionDistance(0.0);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(CMATTest, ChangingTheDefaultsRecomputesAMaximumThatASilentRemovalLeftBehind) {
    table().addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
    CMAT::CMATEntry* far = add(1, 1.0, 0, false, 4.0);
    // Taking a slot out by its record leaves the maximum as it was, until the next change.
    ASSERT_TRUE(table().removeCMATEntry(far));
    EXPECT_EQ(table().maxDetectionDistance(), 4.0);
    QSignalSpy spy(&table(), &CMAT::maxDetectionDistanceChanged);
    // Each of the three forms of a default change ends with the maximum of what is left.
    struct Case {
        QString type, model;
    };
    // The forms are a named type without a model, neither of the two, and a model for all types.
    // The last one asks detection objects to take the model; none is connected here, and the
    // maximum still has to be worked out anew.
    const Case cases[] = {{QStringLiteral("ball-ball"), QString()}, {QString(), QString()},
                          {QString(), QStringLiteral("linear")}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + "/" + c.model).toStdString());
        // Each round builds the stale maximum of 4 again, because the round before ended at 0.
        // Adding the slot can announce a change of its own, so the spy is emptied before the call
        // under test.
        add(1, 1.0, 0, false, 4.0);
        ASSERT_TRUE(table().removeCMATEntry(table().getCMATEntry(1)));
        spy.clear();
        table().modifyDefault(c.type, c.model, {{QStringLiteral("fric"), 0.5}}, {}, {}, -1.0, nullptr);
        EXPECT_EQ(table().maxDetectionDistance(), 0.0);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toDouble(), 0.0);
    }
}

// The defaults of two types with models of different kinds, and the terminal that shows the
// warnings of a change that goes to every default.
class CMATDefaultsTest : public moduletest::ConsoleTest {
protected:
    // The two models differ in what they offer: both have the method deformability, but cb_install
    // belongs to LinearCBond alone. A change sent to both defaults therefore meets one that lacks
    // a part of it.
    CMATDefaultsTest() {
        list.add(new ContactModelLinear(), false);
        list.add(new kavoro3d::ContactModelLinearCBond(), false);
        table().cmlist(&list);
        table().addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
        table().addDefaultContactType(QStringLiteral("ball-wall"), QStringLiteral("LinearCBond"));
    }
    CMAT& table() { return list.cmat(); }
    // Returns a copy of the methods stored with a type's default, so a later change does not reach
    // it. The type must have a default, since the entry is used without a check.
    QMap<unsigned, QVector<QVariant>> methods(const char* type) {
        return table().defaultEntry(QString::fromLatin1(type))->methods;
    }

    ContactModelList list;
    // The parser reads through the fixture's terminal, so warnings that the table sends to it end
    // up in output. The terminal belongs to the base class and exists before this member is built.
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(CMATDefaultsTest, AChangeOfEveryDefaultSkipsWhatADefaultLacksWithAWarningAndKeepsTheRest) {
    const CMAT::MethodList settings = {
        {QStringLiteral("deformability"), {{QStringLiteral("nosuch"), 1.0}, {QStringLiteral("kratio"), 2.0}}},
        {QStringLiteral("cb_install"), {{QStringLiteral("gap"), 0.1}}},
    };
    // Both defaults lack nosuch, and ball-ball also lacks cb_install, which makes three warnings.
    // They come default by default, ball-ball before ball-wall, and within one in the order of its
    // methods.
    table().modifyDefault(QString(), QString(), {}, settings, {}, -1.0, &parse);
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Warning),
              (QStringList{"Argument nosuch of method deformability not recognized in contact model Linear !",
                           "Method cb_install not recognized by contact model Linear!",
                           "Argument nosuch of method deformability not recognized in contact model LinearCBond !"}));
    // The argument a method has is kept in its place; the one it lacks stays a null value.
    for (const char* type : {"ball-ball", "ball-wall"}) {
        SCOPED_TRACE(type);
        const QVector<QVariant> deformability = methods(type).value(1);
        ASSERT_EQ(deformability.size(), 2);
        EXPECT_TRUE(deformability[0].isNull());
        EXPECT_EQ(deformability[1].toDouble(), 2.0);
    }
    // The skipped cb_install leaves no empty record behind: ball-ball has deformability and
    // nothing else. For ball-wall it is method 2, with the gap of 0.1 as its one argument.
    EXPECT_EQ(methods("ball-ball").size(), 1);
    EXPECT_EQ(methods("ball-wall").value(2), (QVector<QVariant>{0.1}));
    // The default of one named type refuses the argument it lacks and keeps nothing of it.
    EXPECT_THROW(table().modifyDefault(QStringLiteral("ball-ball"), QString(), {},
                                       {{QStringLiteral("deformability"), {{QStringLiteral("nosuch"), 1.0}}}}, {},
                                       -1.0, &parse),
                 kavoro::Exception);
}

// Saves the whole list, which takes its table along. The list is not const because the same
// archive function also restores into it.
QByteArray savedTable(ContactModelList& list) {
    kavoro::StateArchive archive;
    list.archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

TEST_F(CMATTest, TheTableComesBackFromTheModelStateAndSavesToTheSameBytes) {
    table().addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
    table().defaultEntry(QStringLiteral("ball-ball"))->model->setProperty(1, 3.0e5);
    // Ranges without elements: their elements are restored through the registry of kinds.
    add(2, 20.0, 0, false, 1.5);
    kavoro3d::Range range;
    // The named argument ec is the first of deformability and is read back below as place 0 of
    // method 1. Slots 2 and 5 leave a gap, so the restore also has to keep the indices.
    table().addOrModifyEntry(5, &range, QStringLiteral("Linear"), {{QStringLiteral("fric"), 0.4}},
                             {{QStringLiteral("deformability"), {{QStringLiteral("ec"), 1.0e9}}}}, {}, true, false, 3.0);
    const QByteArray first = savedTable(list);

    ContactModelList other;
    // The second list gets the same model before it is restored, and its table is tied to it as in
    // SetUp, so that slot 9 can be filled by model name.
    other.add(new ContactModelLinear(), false);
    other.cmat().cmlist(&other);
    other.cmat().addOrModifyEntry(9, &range, QStringLiteral("Linear"), {}, {}, {}, true, false, -1.0); // discarded
    QBuffer buffer;
    buffer.setData(first);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    other.archive(restore);
    EXPECT_TRUE(restore.warnings().isEmpty());

    const CMAT& back = other.cmat();
    // The old slot 9 would make the size 9. A size of 5 shows that the restore emptied the table
    // before or while it read the saved slots.
    EXPECT_EQ(back.getCMATSize(), 5u);
    EXPECT_EQ(back.getCMATEntry(9), nullptr);
    ASSERT_NE(back.getCMATEntry(2), nullptr);
    EXPECT_EQ(kn(back.getCMATEntry(2)), 20.0);
    EXPECT_EQ(back.getCMATEntry(2)->detectionDistance, 1.5);
    EXPECT_EQ(back.getCMATEntry(5)->model->getProperty(3).toDouble(), 0.4);
    EXPECT_EQ(back.getCMATEntry(5)->methods.value(1).value(0).toDouble(), 1.0e9);
    // The larger of the two saved distances, 1.5 and 3, has to be the maximum again after the
    // restore.
    EXPECT_EQ(back.maxDetectionDistance(), 3.0);
    ASSERT_NE(back.defaultEntry(QStringLiteral("Ball-Ball")), nullptr);
    EXPECT_EQ(kn(back.defaultEntry(QStringLiteral("ball-ball"))), 3.0e5);
    // Saving the restored list again covers what the single checks leave out: a value lost or
    // changed on the way would show up as a difference in the bytes.
    EXPECT_EQ(savedTable(other), first);
}

// A detection object that detects the contacts of one type and accepts requests for it.
class TypeDetector : public kavoro3d::ContactDetectBase {
public:
    explicit TypeDetector(QString type) : type_(std::move(type)) {}
    void processModifyDefaultModelRequest(const QString& s, CMAT::CMATEntry* e) override {
        // A request for another type gets no answer at all, which the table has to take as a
        // refusal. For its own type the detector sends back the name and the settings unchanged.
        if (s.compare(type_, Qt::CaseInsensitive) == 0) emit modifyDefaultModelRequestAccepted(s, e);
    }

private:
    QString type_;
};

TEST_F(CMATTest, DefaultsTakeANewModelThroughTheDetectionObjectsAndGiveItToNewContacts) {
    table().addDefaultContactType(QStringLiteral("ball-ball"), QStringLiteral("Linear"));
    table().addDefaultContactType(QStringLiteral("ball-wall"), QStringLiteral("Linear"));
    TypeDetector detector(QStringLiteral("ball-ball"));
    // The request goes from the table to the detector and the acceptance back to the table, which
    // then changes the default. All of it runs in one thread through direct calls, so the change
    // is complete when modifyDefault returns.
    QObject::connect(&table(), &CMAT::modifyDefaultModelRequested, &detector,
                     &kavoro3d::ContactDetectBase::processModifyDefaultModelRequest);
    QObject::connect(&detector, &kavoro3d::ContactDetectBase::modifyDefaultModelRequestAccepted, &table(),
                     &CMAT::modifyDefaultModel);
    // Every type is asked; only the detector's own takes the new model.
    table().modifyDefault(QString(), QStringLiteral("linear"),
                          {{QStringLiteral("kn"), 1.0e6}, {QStringLiteral("ks"), 5.0e5}, {QStringLiteral("fric"), 0.5}},
                          {}, {}, 2.0, nullptr);
    EXPECT_EQ(kn(table().defaultEntry(QStringLiteral("ball-ball"))), 1.0e6);
    // Nobody answered for ball-wall, so its default keeps the kn of 0 it was created with,
    // although the request named no type.
    EXPECT_EQ(kn(table().defaultEntry(QStringLiteral("ball-wall"))), 0.0);
    EXPECT_EQ(table().maxDetectionDistance(), 2.0);

    ModelContact contact(3);
    // The result is not needed; the call is made for its effect on the contact. The table has no
    // numbered slots here, so the new ball-ball default supplies the model.
    table().getModel(&contact);
    ASSERT_NE(contact.getModel(), nullptr);
    EXPECT_EQ(contact.getModel()->getName(), QStringLiteral("Linear"));
    EXPECT_EQ(contact.getModel()->getProperty(1).toDouble(), 1.0e6);
    EXPECT_EQ(contact.getModel()->getProperty(2).toDouble(), 5.0e5);
    EXPECT_EQ(contact.getModel()->getProperty(3).toDouble(), 0.5);

    // Without a model name the settings change the type's default, or every default.
    table().modifyDefault(QStringLiteral("BALL-WALL"), QString(), {{QStringLiteral("fric"), 0.25}}, {}, {}, -1.0,
                          nullptr);
    EXPECT_EQ(table().defaultEntry(QStringLiteral("ball-wall"))->model->getProperty(3).toDouble(), 0.25);
    // With neither type nor model, a property that a default lacks is passed over and the rest
    // still applies: ks becomes 7 in both defaults. The parser pointer is null, so this path has
    // to work without a place for warnings.
    table().modifyDefault(QString(), QString(), {{QStringLiteral("nosuch"), 1.0}, {QStringLiteral("ks"), 7.0}}, {}, {},
                          -1.0, nullptr);
    EXPECT_EQ(table().defaultEntry(QStringLiteral("ball-ball"))->model->getProperty(2).toDouble(), 7.0);
    EXPECT_EQ(table().defaultEntry(QStringLiteral("ball-wall"))->model->getProperty(2).toDouble(), 7.0);

    // A model name that is not in the list is refused even when no single type is named, unlike an
    // unknown property in the same form of the call.
    EXPECT_THROW(table().modifyDefault(QString(), QStringLiteral("Hertz"), {}, {}, {}, -1.0, nullptr),
                 kavoro::Exception);
    try {
        table().modifyDefault(QStringLiteral("wall-facet"), QString(), {}, {}, {}, -1.0, nullptr);
        ADD_FAILURE() << "an unknown type was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Contact type wall-facet not recognized by CMAT command!"));
    }
}

// A text output that keeps what is written and the pagination and header requests.
class ListingOutput : public kavoro::ITextOutput {
public:
    // The device is opened once here and stays open, so both listings write into the same buffer,
    // one after the other.
    ListingOutput() { buffer.open(QIODevice::WriteOnly); }
    void setLocalPaginationOn(const QString& header) override { events << "on " + header; }
    void setLocalPaginationOff() override { events << QStringLiteral("off"); }
    // The events tell the lines under the heading from the data rows: header marks the start of
    // the heading, records its end.
    void setRecordHeader(bool on) override { events << (on ? QStringLiteral("header") : QStringLiteral("records")); }
    void setHeader(const QString&) override {}
    void sendOutput(const QString& text) override { buffer.write(text.toUtf8()); }
    QIODevice* getDevice() override { return &buffer; }
    // Text that ends with an end of line gives an empty last element after the split, which the
    // final row count has to allow for.
    QStringList lines() const { return QString::fromUtf8(buffer.data()).split('\n'); }

    QBuffer buffer;
    QStringList events;
};

TEST_F(CMATTest, TheListingsShowEachSlotWithItsRangeModelAndWritableProperties) {
    list.add(new kavoro3d::ContactModelLinearCBond(), false);
    table().addDefaultContactType(QStringLiteral("Ball-Ball"), QStringLiteral("LinearCBond"));
    kavoro3d::Range range;
    // The name has more than 20 characters so that the cut shows, and three elements are fewer
    // than the model's ten properties, so that rows without an element follow.
    range.setName(QStringLiteral("a-range-name-longer-than-twenty"));
    for (quint64 id : {7, 8, 9}) range.addElement(new OneIdElement(id));
    table().addOrModifyEntry(3, &range, QStringLiteral("linear"), {{QStringLiteral("kn"), 2.0e6}}, {},
                             {{QStringLiteral("ks"), false}}, true, false, -1.0);
    add(5, 1.0); // no range elements

    ListingOutput output;
    {
        // The inner block ends the life of the stream before the output is read.
        kavoro::TextStream stream;
        stream.setDevice(&output);
        table().listDefault(stream);
        table().listEntries(stream);
    }
    // Each listing turns its own pagination on and off again, with the heading between header and
    // records. An unpaired event would show up here.
    EXPECT_EQ(output.events, QStringList({"on CMAT/default", "header", "records", "off", "on CMAT/entries", "header",
                                          "records", "off"}));
    const QStringList lines = output.lines();
    // The default: its key in lower case, one row per writable property (the bonded model's
    // four read-only ones left out), the flag only for the three that inherit.
    const qsizetype d = lines.indexOf(QRegularExpression("^ +ball-ball .*"));
    // indexOf gives -1 when no row matches, and the row above d is read next, so the position is
    // asserted first.
    ASSERT_GE(d, 2);
    EXPECT_TRUE(lines[d - 1].startsWith("---------------------- ")) << lines[d - 1].toStdString();
    // The type is right-aligned in 22 columns and the model in 23, each followed by a blank: 22 +
    // 1 + 23 + 1 = 47.
    EXPECT_EQ(lines[d].left(47), QString(13, ' ') + "ball-ball" + " " + QString(12, ' ') + "LinearCBond" + " ");
    QStringList names;
    // Property names start at column 71 and are 15 wide. Nine rows belong to this default.
    for (qsizetype k = d; k < d + 9; ++k) names << lines[k].mid(71, 15).trimmed();
    EXPECT_EQ(names, QStringList({"kn", "ks", "fric", "lin_inc", "cb_tenf", "cb_shearf", "dp_betan", "dp_betas",
                                  "dp_mode"}));
    // A row with a flag has three cells of 15 after column 71, parted by single blanks, which
    // makes 118 characters. Without a flag the row ends after the value, at 102.
    EXPECT_EQ(lines[d + 1].size(), 71 + 15 + 1 + 15 + 1 + 15);
    EXPECT_EQ(lines[d + 3].size(), 71 + 15 + 1 + 15); // lin_inc: no flag column
    EXPECT_TRUE(lines[d + 1].left(71).trimmed().isEmpty());

    // Slot 3: index, the range name cut to 20, an element per row for the first three rows,
    // then blank element cells; the model's ten properties, ks with its flag off.
    const qsizetype e = lines.indexOf(QRegularExpression("^ {9}3 .*"));
    // The entries were listed after the defaults, so slot 3 has to lie below row d; this also
    // catches the -1 of a row that was not found.
    ASSERT_GT(e, d);
    EXPECT_EQ(lines[e].mid(11, 20), QStringLiteral("a-range-name-longer-"));
    QStringList cells;
    // The index takes 10 columns and the range name 20, each with a blank after it, so the element
    // cell starts at column 32. It is 56 wide, which puts the model at column 88.
    for (qsizetype k = e; k < e + 10; ++k) cells << lines[k].mid(32);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(cells[k].startsWith("    OneId ")) << cells[k].toStdString();
    // An element's cell is as wide as its column, blank-filled, so the model column lines up
    // with the rows of blank cells.
    EXPECT_EQ(lines[e].mid(32 + 56, 21), QString(14, ' ') + "Linear ") << lines[e].toStdString();
    // The model is named in the first row of its slot; later rows leave its 21 columns blank even
    // where they still show an element.
    EXPECT_EQ(lines[e + 1].mid(32 + 56, 21), QString(21, ' ')) << lines[e + 1].toStdString();
    for (int k = 3; k < 10; ++k) EXPECT_TRUE(cells[k].startsWith(QString(56, ' ') + QString(21, ' '))) << k;
    EXPECT_TRUE(lines[e].contains(QRegularExpression(" Linear +kn +2e\\+06 +on$"))) << lines[e].toStdString();
    EXPECT_TRUE(lines[e + 1].contains(QRegularExpression(" +ks +0 +off$"))) << lines[e + 1].toStdString();
    // lin_f is writable but shows neither a value nor a flag, so nothing except blanks may follow
    // its name.
    EXPECT_TRUE(lines[e + 3].contains(QRegularExpression(" +lin_f +$"))) << lines[e + 3].toStdString();
    EXPECT_FALSE(lines[e + 1].contains("Linear"));
    // Slot 5: no elements, so its first row has the blank cell, and ten rows in all.
    const qsizetype f = lines.indexOf(QRegularExpression("^ {9}5 .*"));
    // Slot 3 fills ten rows and slot 4 does not exist, so slot 5 has to follow directly, without a
    // separating line.
    EXPECT_EQ(f, e + 10);
    EXPECT_EQ(lines[f].mid(32, 56), QString(56, ' '));
    EXPECT_EQ(lines.size() - 1 - f, 10); // the last line is the empty text after the final end of line
}

} // namespace
