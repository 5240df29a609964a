// The contact model list: registration by name, the name tables of properties, energies
// and methods, plug-in models from the plug-in folder, and saving and restoring the model
// of a contact.

#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellist.h"
#include "contactmodel/contactmodelnull.h"

#include "ostrel005_64/avect.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <memory>

namespace {

using cmodels3d::ContactModel;
using kavoro3d::ContactModelLinear;
using kavoro3d::ContactModelList;
using kavoro3d::DVect3;

// A model with chosen names, to fill the tables.
class NamedModel : public cmodels3d::ContactModelMechanical {
public:
    // Properties, energies and methods are comma-separated names. The arguments list holds one
    // such string per method, in the order of the methods.
    NamedModel(QString name, QString properties, QString energies, QString methods, QStringList arguments)
        : name_(std::move(name)), properties_(std::move(properties)), energies_(std::move(energies)),
          methods_(std::move(methods)), arguments_(std::move(arguments)) {}
    QString getName() const override { return name_; }
    unsigned getMinorVersion() const override { return 0; }
    QString getProperties() const override { return properties_; }
    QVariant getProperty(unsigned i, const kavoro3d::IContact*) const override {
        // "text" is a string, "invalid" has no value, everything else a double.
        const QString name = properties_.section(QLatin1Char(','), int(i) - 1, int(i) - 1);
        if (name == QStringLiteral("text")) return QStringLiteral("t");
        if (name == QStringLiteral("invalid")) return QVariant();
        return 1.0;
    }
    // Every property counts as read-only, so the tables have read-only entries to show, which the
    // linear model does not provide.
    bool getPropertyReadOnly(unsigned) const override { return true; }
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned, const QVariant&, kavoro3d::IContact*) override { return false; }
    // Restoring stores nothing. Tests with this model look at the warnings of a restore, not at
    // its values.
    void restoreProperty(unsigned, const QVariant&, int) override {}
    QString getEnergies() const override { return energies_; }
    void activateEnergy() override { energyActive_ = true; }
    bool isEnergyActive() const override { return energyActive_; }
    QString getMethods() const override { return methods_; }
    // value() gives an empty string for a method without an entry, so a model may name methods and
    // pass no arguments list.
    QString getMethodArguments(unsigned i) const override { return arguments_.value(qsizetype(i) - 1); }
    // The caller owns the clone. The energy flag is not carried over: a clone starts with its
    // energies inactive, even when its source had them active.
    ContactModel* clone() const override { return new NamedModel(name_, properties_, energies_, methods_, arguments_); }
    bool isActive(const cmodels3d::ContactModelMechanicalState&) const override { return true; }
    bool updateInheritedProperty(const QString&, const kavoro3d::IContactMechanical*) override { return false; }
    bool prepare(cmodels3d::ContactModelMechanicalState&, double, bool) override { return true; }
    bool computeForces(cmodels3d::ContactModelMechanicalState&, double, bool) override { return true; }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override {
        // The cast holds because clone() makes a NamedModel, which is itself a mechanical model.
        return static_cast<cmodels3d::ContactModelMechanical*>(clone());
    }

private:
    QString name_, properties_, energies_, methods_;
    QStringList arguments_;
    bool energyActive_ = false;
};

// The callback writes into the archive first, and only finish() puts the result into the buffer,
// so the bytes are complete only after that call.
QByteArray savedModels(const std::function<void(kavoro::StateArchive&)>& write) {
    kavoro::StateArchive archive;
    write(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

QStringList restoredModels(const QByteArray& bytes, const std::function<void(kavoro::StateArchive&)>& read) {
    QBuffer buffer;
    // The data has to be set before the buffer is opened; Qt ignores setData() on an open buffer.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(buffer);
    read(archive);
    // Read after the callback, since the warnings gather while the models are being restored.
    return archive.warnings();
}

class ContactModelListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-in folders are shared by the whole process. They are noted here and put back in
        // TearDown, so the tests see only the plug-ins beside the test program.
        folders = kavoro::dynamic::pluginFolders();
        kavoro::dynamic::clearPluginFolders();
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        // The list takes the new model and the fixture keeps no pointer to it. Linear comes first,
        // and the order of the tables below depends on that.
        list.add(new ContactModelLinear(), false);
        list.add(new kavoro3d::ContactModelMechanicalNull(), false);
    }
    void TearDown() override {
        kavoro::dynamic::clearPluginFolders();
        for (const QString& folder : folders) kavoro::dynamic::addPluginFolder(folder);
    }

    QStringList folders;
    ContactModelList list;
};

TEST_F(ContactModelListTest, NamesAreUniqueWithoutRegardToCase) {
    // The name differs from Linear only in case, so the model is refused with a null result and
    // the list keeps its two models.
    EXPECT_EQ(list.add(new NamedModel(QStringLiteral("LINEAR"), {}, {}, {}, {}), false), nullptr);
    EXPECT_EQ(list.allModels(), (QStringList{QStringLiteral("Linear"), QStringLiteral("Null")}));
    ASSERT_NE(list.find(QStringLiteral("LINEAR"), Qt::CaseInsensitive), nullptr);
    EXPECT_EQ(list.find(QStringLiteral("LINEAR"), Qt::CaseInsensitive)->getName(), QStringLiteral("Linear"));
    EXPECT_EQ(list.find(QStringLiteral("LINEAR"), Qt::CaseSensitive), nullptr);

    EXPECT_EQ(list.getPropertyIndex(QStringLiteral("Linear"), QStringLiteral("KS"), Qt::CaseInsensitive), 2u);
    EXPECT_EQ(list.getPropertyIndex(QStringLiteral("Linear"), QStringLiteral("KS"), Qt::CaseSensitive), 0u);
    // The case setting applies to the property name alone. The model name must match exactly, so
    // "linear" finds nothing and gives 0, the answer for not found.
    EXPECT_EQ(list.getPropertyIndex(QStringLiteral("linear"), QStringLiteral("ks"), Qt::CaseInsensitive), 0u);
    EXPECT_EQ(list.getEnergyIndex(QStringLiteral("Linear"), QStringLiteral("e_dampwork"), Qt::CaseSensitive), 3u);
    EXPECT_EQ(list.getMethodIndex(QStringLiteral("Linear"), QStringLiteral("Deformability"), Qt::CaseInsensitive), 1u);
}

TEST_F(ContactModelListTest, PropertyTablesAreSortedAndSplitByKind) {
    // An empty model name asks for the properties of all models. The result is alphabetical, not
    // in index order, where kn would come first.
    const QStringList all = list.allProperties(QString(), true);
    EXPECT_EQ(all.mid(0, 5), (QStringList{QStringLiteral("dp_betan"), QStringLiteral("dp_betas"),
                                          QStringLiteral("dp_f"), QStringLiteral("dp_mode"), QStringLiteral("fric")}));
    // False asks for the read-only properties.
    EXPECT_TRUE(list.allProperties(QString(), false).isEmpty()); // the linear model has no read-only one
    EXPECT_EQ(list.vectorProperties(QStringLiteral("Linear"), true),
              (QStringList{QStringLiteral("dp_f"), QStringLiteral("lin_f")}));
    // An unknown model gives an empty list and no exception.
    EXPECT_TRUE(list.allProperties(QStringLiteral("Nothing"), true).isEmpty());

    // Chosen to overlap with the linear model: fric, e_strain and deformability are in both, and
    // the arguments of the method come in the opposite order.
    list.add(new NamedModel(QStringLiteral("Other"), QStringLiteral("fric,text,invalid"),
                            QStringLiteral("estrain,e_strain,wslip"), QStringLiteral("deformability"),
                            {QStringLiteral("kratio,ec,extra")}),
             false);
    EXPECT_EQ(list.allProperties(QString(), true).count(QStringLiteral("fric")), 1);
    // The kind comes from the type of the value the model returns, not from its name.
    EXPECT_EQ(list.stringProperties(QStringLiteral("Other"), false), QStringList{QStringLiteral("text")});
    EXPECT_EQ(list.allProperties(QStringLiteral("Other"), false),
              (QStringList{QStringLiteral("fric"), QStringLiteral("text")}));
    // A property without a value has no type to sort it by. It is listed under true even though
    // its model calls it read-only, and it is missing from the read-only list above.
    EXPECT_TRUE(list.allProperties(QStringLiteral("Other"), true).contains(QStringLiteral("invalid")));
    EXPECT_FALSE(list.nonStringVectorProperties(QStringLiteral("Other"), true).contains(QStringLiteral("invalid")));
    // Energies are not sorted. The three of the linear model come first, then the new ones of
    // Other in its own order; the shared e_strain is not repeated.
    EXPECT_EQ(list.allEnergies(), (QStringList{QStringLiteral("e_strain"), QStringLiteral("e_slipwork"),
                                               QStringLiteral("e_dampwork"), QStringLiteral("estrain"),
                                               QStringLiteral("wslip")}));
    // Over all models, the order of the first one registered stands and a later model only adds
    // what is new: ec and kratio, then extra. Asked for one model, the list keeps that model's own
    // order.
    EXPECT_EQ(list.getAllMethodArguments(QStringLiteral("deformability")),
              (QStringList{QStringLiteral("ec"), QStringLiteral("kratio"), QStringLiteral("extra")}));
    EXPECT_EQ(list.getMethodArguments(QStringLiteral("Other"), QStringLiteral("deformability")),
              (QStringList{QStringLiteral("kratio"), QStringLiteral("ec"), QStringLiteral("extra")}));

    // A removed model's names stay in the tables.
    EXPECT_TRUE(list.remove(const_cast<ContactModel*>(list.find(QStringLiteral("Other"), Qt::CaseSensitive))));
    EXPECT_EQ(list.find(QStringLiteral("Other"), Qt::CaseSensitive), nullptr);
    EXPECT_FALSE(list.allModels().contains(QStringLiteral("Other")));
    EXPECT_TRUE(list.allEnergies().contains(QStringLiteral("wslip")));
}

TEST_F(ContactModelListTest, PluginModelsLoadFromThePluginFolder) {
    // One of the plug-ins calls itself LINEAR, which clashes with the registered Linear when case
    // is ignored. It is reported and not added; only TestSpring joins the list.
    const QStringList lines = list.loadAll();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Wcmodel plugin LINEAR already loaded."),
                                  QStringLiteral("Icmodel plugin TestSpring loaded.")}));
    EXPECT_EQ(list.allModels(),
              (QStringList{QStringLiteral("Linear"), QStringLiteral("Null"), QStringLiteral("TestSpring")}));
    // The model registered first stays in place, under its own spelling.
    EXPECT_EQ(list.find(QStringLiteral("Linear"), Qt::CaseSensitive)->getName(), QStringLiteral("Linear"));
    EXPECT_EQ(list.stringProperties(QStringLiteral("TestSpring"), false), QStringList{QStringLiteral("label")});

    QString message;
    // A missing plug-in is reported in two ways: load() returns null and fills in the message,
    // findOrLoad() throws.
    EXPECT_EQ(list.load(QStringLiteral("nosuch"), 0, &message), nullptr);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_THROW(list.findOrLoad(QStringLiteral("nosuch"), Qt::CaseInsensitive), kavoro::Exception);
}

TEST_F(ContactModelListTest, ASavedModelIsRestoredAsANewModelOfTheSameState) {
    // The registered model serves as a pattern. The test works on a clone, so that later lookups
    // in the list still find an unchanged one.
    auto* model = static_cast<ContactModelLinear*>(list.find(QStringLiteral("Linear"), Qt::CaseSensitive)->clone());
    std::unique_ptr<ContactModel> original(model);
    model->setProperty(1, 2.5e6);
    model->setProperty(3, 0.4);
    model->setProperty(4, QVariant::fromValue(DVect3(1.0, 2.0, 3.0)));
    model->setProperty(7, 0.2);
    // Inheritance is part of the record too. One flag is changed so that the loop below has
    // something other than the initial setting to compare.
    model->setInheriting(2, false);
    model->activateEnergy();
    model->setEnergy(2, -1.5);
    model->setEnergy(3, -0.25);
    ContactModel* none = nullptr;
    const QByteArray bytes = savedModels([&](kavoro::StateArchive& a) {
        // The same call saves and restores. When saving it returns the pointer it was given and
        // leaves the model with its owner.
        EXPECT_EQ(list.archiveModel(a, model), model);
        // A contact without a model writes a record as well, so that reading can follow with the
        // same number of calls.
        EXPECT_EQ(list.archiveModel(a, none), nullptr);
    });

    ContactModel* back = nullptr;
    ContactModel* second = new ContactModelLinear();
    const QStringList warnings = restoredModels(bytes, [&](kavoro::StateArchive& a) {
        // Records are read in the order in which they were written. The model passed in is handed
        // over with the call, and only the returned pointer is used afterwards.
        back = list.archiveModel(a, new ContactModelLinear());
        second = list.archiveModel(a, second); // consumed; the record holds none
    });
    // Takes ownership before the first assertion, because a failing ASSERT leaves the test at
    // once.
    std::unique_ptr<ContactModel> owner(back);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, model);
    EXPECT_EQ(back->getName(), QStringLiteral("Linear"));
    for (unsigned i = 1; i <= 10; ++i) {
        // Compared without a tolerance: the saved numbers must come back exactly.
        EXPECT_EQ(back->getProperty(i), model->getProperty(i)) << i;
        EXPECT_EQ(back->isInheriting(i), model->isInheriting(i)) << i;
    }
    EXPECT_EQ(back->getEnergy(2), -1.5);
    EXPECT_EQ(back->getEnergy(3), -0.25);
}

// A linear model with an angular vector of its own, as a plug-in model may hold one.
class TurningModel : public ContactModelLinear {
public:
    QString getName() const override { return QStringLiteral("Turning"); }
    // The linear model has ten properties, so the appended name gets index 11. The two methods
    // below rely on that number and would have to change if the linear list grew.
    QString getProperties() const override { return ContactModelLinear::getProperties() + QStringLiteral(",spin"); }
    QVariant getProperty(unsigned i, const kavoro3d::IContact* contact) const override {
        return i == 11 ? QVariant::fromValue(spin) : ContactModelLinear::getProperty(i, contact);
    }
    void restoreProperty(unsigned i, const QVariant& value, int version) override {
        if (i == 11) spin = value.value<kavoro::AVector3<double>>();
        else ContactModelLinear::restoreProperty(i, value, version);
    }
    // Does not copy spin, so a value found in a restored model can only have come from the
    // archive.
    ContactModel* clone() const override { return new TurningModel(); }
    kavoro::AVector3<double> spin;
};

TEST_F(ContactModelListTest, AnAngularVectorPropertyIsSavedAndRestoredAsTheVectorItIs) {
    // Restoring finds the model by its saved name, so the type has to be registered first.
    list.add(new TurningModel(), false);
    TurningModel model;
    model.spin = kavoro::AVector3<double>(1.5, -2.0, 0.25);
    // The model lives on the stack, which works because saving does not take ownership.
    const QByteArray bytes = savedModels([&](kavoro::StateArchive& a) { list.archiveModel(a, &model); });
    ContactModel* back = nullptr;
    EXPECT_TRUE(restoredModels(bytes, [&](kavoro::StateArchive& a) { back = list.archiveModel(a, nullptr); }).isEmpty());
    std::unique_ptr<ContactModel> owner(back);
    ASSERT_NE(back, nullptr);
    const QVariant spin = back->getProperty(11);
    // The type is checked apart from the numbers: a plain vector with the same three components
    // would not be the same property.
    EXPECT_EQ(spin.metaType(), QMetaType::fromType<kavoro::AVector3<double>>());
    EXPECT_EQ(spin.value<kavoro::AVector3<double>>(), model.spin);
}

TEST_F(ContactModelListTest, RestoringLoadsAPluginOnDemandAndWarnsOfWhatIsMissing) {
    ContactModelList other;
    other.loadAll();
    // Cloned from a list that has loaded the plug-in; the record then carries only the name and
    // the values.
    std::unique_ptr<ContactModel> spring(other.find(QStringLiteral("TestSpring"), Qt::CaseSensitive)->clone());
    spring->setProperty(1, 7.0);
    spring->setProperty(2, QStringLiteral("tag"));
    // The archive word is not a property, so its return shows that the record stores it
    // separately.
    spring->setArchiveWord(99);
    const QByteArray bytes = savedModels([&](kavoro::StateArchive& a) { other.archiveModel(a, spring.get()); });

    // The list of the fixture has not loaded the plug-in yet.
    ContactModel* back = nullptr;
    // Without the plug-in loaded on demand, this restore would give a warning and no model.
    EXPECT_TRUE(restoredModels(bytes, [&](kavoro::StateArchive& a) { back = list.archiveModel(a, nullptr); }).isEmpty());
    std::unique_ptr<ContactModel> owner(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getProperty(1).toDouble(), 7.0);
    EXPECT_EQ(back->getProperty(2).toString(), QStringLiteral("tag"));
    EXPECT_EQ(back->getArchiveWord(), 99);

    // A saved property or energy the model no longer has is skipped with a warning.
    ContactModelList renamed;
    renamed.add(new NamedModel(QStringLiteral("Shape"), QStringLiteral("a,b"), QStringLiteral("e1,e2"), {}, {}), false);
    ContactModelList current;
    // b is property 2 in the saved model and property 1 here, and e2 moves in the same way. Saved
    // entries are matched by name, so the shift does no harm and only a and e1 are reported.
    current.add(new NamedModel(QStringLiteral("Shape"), QStringLiteral("b"), QStringLiteral("e2"), {}, {}), false);
    std::unique_ptr<ContactModel> shape(renamed.find(QStringLiteral("Shape"), Qt::CaseSensitive)->clone());
    // A clone starts with its energies inactive. They are switched on so that the record holds e1
    // and e2.
    shape->activateEnergy();
    const QByteArray old = savedModels([&](kavoro::StateArchive& a) { renamed.archiveModel(a, shape.get()); });
    // The test looks only at the warnings, so the restored model is deleted at once.
    const QStringList warnings = restoredModels(old, [&](kavoro::StateArchive& a) { delete current.archiveModel(a, nullptr); });
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Property a not found in constitutive model Shape."),
                                     QStringLiteral("Energy e1 not found in constitutive model Shape.")}));

    // A model that no plug-in provides is a warning and restores as none; the restore goes on.
    ContactModelList bare;
    // A value that is neither null nor a real model and is never dereferenced. It shows that the
    // null checked below was written by the restore.
    ContactModel* none = reinterpret_cast<ContactModel*>(1);
    EXPECT_EQ(restoredModels(old, [&](kavoro::StateArchive& a) { none = bare.archiveModel(a, nullptr); }),
              (QStringList{QStringLiteral("Could not load contact constitutive model Shape.")}));
    EXPECT_EQ(none, nullptr);
}

} // namespace
