// The contact command on a class of test contacts: the status flags, model assignment, the
// properties of several models at once with their read-only warnings, the line that stays for
// other commands, the list form's pages, and the cells its tables are made of.
#include "console.h"
#include "testcontactcontainer.h"

#include "contact/allcontactcontainer.h"
#include "contact/contact.h"
#include "contact/contactcommand.h"
#include "contact/contactdata.h"
#include "contact/fieldformat.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearcbond.h"
#include "contactmodel/contactmodellist.h"
#include "parse/inputstack.h"
#include "parse/parse.h"

#include "ostrel005_64/avect.h"
#include "ostrel005_64/exception.h"

#include <memory>
#include <vector>

namespace {

using namespace moduletest;
using kavoro::IContainer;
using kavoro::IThing;
using kavoro3d::Command;
using kavoro3d::ContactCommand;
using kavoro3d::Parse;
using Kind = kavoro::RecordingOutput::Kind;

// A contact that keeps a copy of the model it is given.
class CommandedContact : public kavoro3d::Contact {
public:
    CommandedContact(quint64 id, QString name) : Contact(id), name_(std::move(name)) { active(true); }
    QString getTypeName() const override { return QStringLiteral("CommandedContact"); }
    QString getName() const override { return name_; }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    kavoro3d::DVect3 getPosition() const override { return {}; }
    kavoro3d::DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const IThing* getDataOwner() const override { return this; }
    IThing* getDataOwner() override { return this; }
    const kavoro3d::IContactModel* getModel() const override { return model_.get(); }
    kavoro3d::IContactModel* getModel() override { return model_.get(); }
    // The contact clones the model it is handed and owns the clone, so the model in the list is
    // never shared between contacts. A null model drops the present one. The returned pointer
    // holds until the next call, because reset() deletes the clone it replaces.
    kavoro3d::IContactModel* setModel(const kavoro3d::IContactModel* model, bool) override {
        model_.reset(model ? model->getContactModel()->clone() : nullptr);
        return model_.get();
    }
    QString getPropertyName(unsigned index) const override {
        // Property indices count from 1, so index 1 reads entry 0 of the split list. Index 0
        // becomes -1, and value() answers that, like an index past the end, with an empty string.
        return model_ ? model_->getProperties().split(QLatin1Char(',')).value(qsizetype(index) - 1) : QString();
    }

private:
    QString name_;
    std::unique_ptr<cmodels3d::ContactModel> model_;
};

// The typed container of the test contacts.  The container of all contacts keeps the last
// typed iterator of a released walk for its next one, so a balanced walk leaves at most 1 open.
class CommandedContacts : public TestContactContainer<CommandedContact> {
public:
    // The name "test" is the key under which the fixture later asks the registry for this class's
    // model list, so the two must stay equal.
    CommandedContacts()
        : TestContactContainer(1, QStringLiteral("test"), QStringLiteral("CommandedContact"), true) {}
};

// Two contacts of the linear model and one of the contact-bond model, in one class.
class ContactCommandTest : public ConsoleTest {
protected:
    ContactCommandTest() {
        // Registering the container brings the class "test" into the registry, so this must come
        // before its model list is asked for.
        data.registerContacts(&contacts, true);
        kavoro3d::ContactModelList* list = data.cmlist(QStringLiteral("test"));
        list->add(new kavoro3d::ContactModelLinear(), false);
        list->add(new kavoro3d::ContactModelLinearCBond(), false);
        const char* models[] = {"Linear", "Linear", "LinearCBond"};
        // The ids run from 1 to 3 while contact(i) counts from 0, so contact(2) has id 3. It is
        // the one with the contact-bond model and the long name, and several expected counts below
        // rest on this split of two and one.
        for (int i = 0; i < 3; ++i) {
            contacts.contacts.push_back(std::make_unique<CommandedContact>(
                quint64(i + 1), i == 2 ? QStringLiteral("a-contact-of-a-long-name") : QStringLiteral("c")));
            contacts.contacts.back()->setModel(list->find(QString::fromLatin1(models[i]), Qt::CaseSensitive), true);
        }
    }
    // The body of the destructor runs before any member is destroyed, so the contacts go while the
    // registry, the container and the command all still exist.
    ~ContactCommandTest() override { contacts.contacts.clear(); }

    // Each call replaces the tokens in the one parser of the fixture, so a reference from an
    // earlier call then shows the new line.
    Parse& line(const QString& text) {
        parse.clear();
        parse.addTokens(text, nullptr);
        return parse;
    }
    Command::ProcessCode run(const QString& text) { return command.processCommand(line(text)); }
    CommandedContact& contact(int i) { return *contacts.contacts[std::size_t(i)]; }
    // The name is turned into an index by the contact's own model, because the same property may
    // stand at another place in another model. The contact must have a model.
    double property(int i, const char* name) {
        const kavoro3d::IContactModel* m = contact(i).getModel();
        return m->getProperty(m->isProperty(QString::fromLatin1(name), Qt::CaseSensitive)).toDouble();
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // registry outlives the container registered with it.
    kavoro3d::ContactData data;
    CommandedContacts contacts;
    ContactCommand command;
    Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(ContactCommandTest, StatusSubCommandsSetTheirFlagOnEveryContactAndReportIt) {
    struct Case {
        const char* line;
        bool inhibit, alwaysActive, neverDelete;
        QStringList messages;
    };
    // A sub-command without a value means on, also when another sub-command follows it directly,
    // as in "persist inhibit true". Each one reports for itself in the order typed, even when a
    // later one undoes it. In the messages the first "on" is the value and the second belongs to
    // "on 3 contacts".
    const Case cases[] = {
        {"contact inhibit", true, false, false, {"Inhibit set to on on 3 contacts."}},
        {"contact activate", false, true, false, {"Activate set to on on 3 contacts."}},
        {"contact persist", false, false, true, {"Persist set to on on 3 contacts."}},
        {"contact persist yes persist off", false, false, false,
         {"Persist set to on on 3 contacts.", "Persist set to off on 3 contacts."}},
        // Inhibiting a contact ends its always-active flag; never delete is a flag of its own.
        {"contact activate on persist inhibit true", true, false, true,
         {"Activate set to on on 3 contacts.", "Persist set to on on 3 contacts.", "Inhibit set to on on 3 contacts."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // All rows work on the same three contacts, so the flags left by the row before are taken
        // off first.
        for (auto& k : contacts.contacts) {
            k->setInhibit(false);
            k->setAlwaysActive(false);
            k->setNeverDelete(false);
        }
        output.clear();
        EXPECT_EQ(run(QString::fromLatin1(c.line)), Command::Processed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(contact(i).getInhibit(), c.inhibit);
            EXPECT_EQ(contact(i).getAlwaysActive(), c.alwaysActive);
            EXPECT_EQ(contact(i).getNeverDelete(), c.neverDelete);
        }
        EXPECT_EQ(output.texts(Kind::Information), c.messages);
        EXPECT_LE(contacts.open, 1);
    }
}

TEST_F(ContactCommandTest, AWordThatIsNoSubCommandRefusesTheLineBeforeAnyContactChanges) {
    EXPECT_EQ(run("cmat persist"), Command::NotProcessed);
    // The token index is still 0, so another command can read the refused line from its first
    // word.
    EXPECT_EQ(parse.getTokenIndex(), 0);
    EXPECT_FALSE(contact(0).getNeverDelete());

    // The sub-commands are read whole before the first of them changes a contact.
    for (const char* line : {"contact persist model LinearCBond later", "contact persist model LinearCBond ?"})
        EXPECT_THROW(run(line), kavoro::Exception) << line;
    // The word "persist" was valid and came first, yet it left no trace. This is what shows that
    // reading and applying are two separate passes.
    EXPECT_FALSE(contact(2).getNeverDelete());
    EXPECT_NE(contact(0).getModel()->getName(), "LinearCBond");
    EXPECT_TRUE(output.texts(Kind::Information).isEmpty());
    try {
        run("contact persist model LinearCBond later");
        // This is reached just when no exception was thrown; without it a line that was wrongly
        // accepted would pass unnoticed.
        ADD_FAILURE() << "the line was taken";
    } catch (const kavoro::Exception& e) {
        // The parameter number counts from 1 and includes the command word: contact is 1, persist
        // 2, model 3, LinearCBond 4 and later 5.
        EXPECT_EQ(e.message(), "Unused extra parameter 5 (later) found on command line.");
    }

    EXPECT_EQ(run("contact persist model LinearCBond"), Command::Processed);
    // A processed line must be used up; a token left over would mean that part of it was not read.
    EXPECT_FALSE(parse.isToken());
    EXPECT_TRUE(contact(2).getNeverDelete());
    EXPECT_EQ(contact(0).getModel()->getName(), "LinearCBond");
    EXPECT_EQ(output.texts(Kind::Information),
              (QStringList{"Persist set to on on 3 contacts.", "Assigned model LinearCBond to 3 contacts."}));
    // Null is not registered in this class: the model word fails and no contact changes.
    output.clear();
    EXPECT_THROW(run("contact model Null"), kavoro::Exception);
    EXPECT_EQ(contact(0).getModel()->getName(), "LinearCBond");
    EXPECT_LE(contacts.open, 1);
}

TEST_F(ContactCommandTest, APropertyOfSeveralModelsIsSetOnEachWithTheirOwnIndex) {
    // Just LinearCBond has cb_tenf, so one contact is counted for it and the two Linear contacts
    // are passed over without a warning. The reports come ordered by property name, not as typed:
    // cb_tenf was typed last and is reported first.
    ASSERT_EQ(run("contact property kn 1e8 ks 2e8 cb_tenf 5.0"), Command::Processed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(property(i, "kn"), 1e8) << i;
        EXPECT_EQ(property(i, "ks"), 2e8) << i;
    }
    EXPECT_EQ(property(2, "cb_tenf"), 5.0);
    EXPECT_EQ(output.texts(Kind::Information),
              (QStringList{"Property cb_tenf set in 1 contacts in range.", "Property kn set in 3 contacts in range.",
                           "Property ks set in 3 contacts in range."}));
    EXPECT_TRUE(output.texts(Kind::Warning).isEmpty());
}

TEST_F(ContactCommandTest, AReadOnlyPropertyWarnsForTheModelThatHoldsItSoAndIsStillCounted) {
    // Linear lets lin_s be set and raises no warning, while LinearCBond holds it read only. One
    // contact has that model, hence one warning, but the count is 3 and not 2: it tells how many
    // contacts have the property, not how many took the value.
    ASSERT_EQ(run("contact property lin_s 1"), Command::Processed);
    EXPECT_EQ(output.texts(Kind::Warning), (QStringList{"Property lin_s of contact model LinearCBond is read only!"}));
    EXPECT_EQ(output.texts(Kind::Information), (QStringList{"Property lin_s set in 3 contacts in range."}));
}

TEST_F(ContactCommandTest, ARefusedValueLeavesTheLaterAssignmentsUnmade) {
    // Read first, then applied: a value the parser refuses changes no contact at all.
    EXPECT_THROW(run("contact property kn 5e7 ks"), kavoro::Exception);
    // The value for kn was complete and valid, but the missing one for ks stopped the line while
    // it was still being read, so kn keeps its initial 0.
    EXPECT_EQ(property(0, "kn"), 0.0);
    // The model refuses a value at the first contact: nothing after it is set.
    EXPECT_THROW(run("contact property ks 3e7 kn -1"), kavoro::Exception);
    // The value for ks was valid and typed before the refused one, but the exception ends the walk
    // before the last contact is reached. What the first contact holds by then is left unchecked.
    // No count is reported for a line that ends this way.
    EXPECT_EQ(property(2, "ks"), 0.0);
    EXPECT_TRUE(output.texts(Kind::Information).isEmpty());
    EXPECT_LE(contacts.open, 1);
}

TEST_F(ContactCommandTest, TheListFormPagesItsTableUnderItsTitleAndCutsLongNames) {
    struct Case {
        const char* line;
        const char* title;
    };
    // The model form shares the title of the plain summary, while the extra and group forms put
    // their slot number in the title. Slot 128 is the highest one accepted.
    for (const Case& c : {Case{"contact", "Contact Summary"}, Case{"contact extra 3", "Contact Extra 3"},
                          Case{"contact group 128", "Contact Group Slot 128"}, Case{"contact model", "Contact Summary"}}) {
        SCOPED_TRACE(c.line);
        screen.requests.clear();
        EXPECT_TRUE(command.printCommand(line(QString::fromLatin1(c.line))));
        // Paging must be switched on once with the title and off once at the end; a missing "off"
        // would leave the screen paging after the table.
        EXPECT_EQ(screen.requests, (QStringList{QStringLiteral("on:") + QString::fromLatin1(c.title), "off"}));
    }
    // A line whose first word is not this command's is answered with false, so the caller can
    // offer it elsewhere.
    EXPECT_FALSE(command.printCommand(line("group")));
    screen.text.clear();
    command.printCommand(line("contact model"));
    // The name column is 16 characters wide, and the 24 characters of the name are cut to fit,
    // which keeps the columns after it in line.
    EXPECT_TRUE(shown().contains("a-contact-of-a-l         3          LinearCBond \n")) << shown().toStdString();
    // A slot number outside 1 to 128 fails before anything is printed.
    screen.requests.clear();
    EXPECT_THROW(command.printCommand(line("contact extra 129")), kavoro::Exception);
    // With no request recorded, the slot number was checked before paging was turned on.
    EXPECT_TRUE(screen.requests.isEmpty());
}

// A model (as a plug-in may bring one) with an angular vector among its properties.
class SpinningModel : public kavoro3d::ContactModelLinear {
public:
    QString getName() const override { return QStringLiteral("Spinning"); }
    // The new name goes at the end of the list, so the indices of the inherited properties stay as
    // they are.
    QString getProperties() const override { return ContactModelLinear::getProperties() + QStringLiteral(",spin"); }
    QVariant getProperty(unsigned i, const kavoro3d::IContact* contact) const override {
        // Property indices count from 1, and 11 is the place of spin after the ten names of the
        // linear model. A name added to that model would shift spin, and this number would have to
        // follow. Any other index goes to the base class.
        if (i == 11) return QVariant::fromValue(kavoro::AVector3<double>(1.0, 2.0, 3.0));
        return ContactModelLinear::getProperty(i, contact);
    }
    // A contact keeps a clone of the model it is given, so without this override contact(0) would
    // end up with a plain linear model and no spin. The clone is a new object and takes over no
    // property values.
    cmodels3d::ContactModel* clone() const override { return new SpinningModel(); }
};

TEST_F(ContactCommandTest, ThePropertyListingShowsAnAngularVectorAsAVectorCell) {
    kavoro3d::ContactModelList* list = data.cmlist(QStringLiteral("test"));
    list->add(new SpinningModel(), false);
    // This replaces the clone that contact(0) got from the fixture; the list is searched by the
    // name that getName() returns.
    contact(0).setModel(list->find(QStringLiteral("Spinning"), Qt::CaseSensitive), true);
    screen.text.clear();
    command.printCommand(line("contact property spin"));
    // A QVariant remembers the exact type it holds, so an AVector3 is not simply taken for a
    // Vector3. The listing must still show it as one cell with all three components, after the
    // contact's id and the property name.
    EXPECT_TRUE(shown().contains("        1                 spin  (1.0000000e+00,2.0000000e+00,3.0000000e+00) \n"))
        << shown().toStdString();
}

TEST(FieldFormat, AVectorCellSharesItsWidthAmongItsComponentsAndTheStreamKeepsItsSettings) {
    struct Case {
        kavoro3d::FieldFormat cell;
        QString text;
    };
    // The brackets and commas are taken off the width before it is shared out. For three
    // components in 34 that is 34 - 4 = 30, so 10 each; in 25 it is 21, so 7 each. Two components
    // in 43 leave 43 - 3 = 40, so 20 each. Text longer than its cell is cut, and shorter text and
    // numbers are filled with blanks on the left.
    const Case cases[] = {
        {kavoro3d::FieldFormat(kavoro::Vector3<double>(1.0, -2.0, 3.0), 34, 'e', 3),
         "( 1.000e+00,-2.000e+00, 3.000e+00)"},
        {kavoro3d::FieldFormat(kavoro::Vector3<double>(1.0, 0.0, 0.0), 25, 'f', 3), "(  1.000,  0.000,  0.000)"},
        {kavoro3d::FieldFormat(kavoro::Vector2<double>(1.5, 2.5), 43, 'e', 7),
         "(       1.5000000e+00,       2.5000000e+00)"},
        {kavoro3d::FieldFormat(QStringLiteral("a-contact-of-a-long-name"), 16), "a-contact-of-a-l"},
        {kavoro3d::FieldFormat(quint64(42), 9), "       42"},
        {kavoro3d::FieldFormat(2.5, 15, 'e', 7), "  2.5000000e+00"},
    };
    for (const Case& c : cases) {
        QString text;
        QTextStream out(&text);
        out.setFieldAlignment(QTextStream::AlignRight);
        // The precision 4 differs from both the stream's default of 6 and the precisions of the
        // cells, so a cell that reset the stream to its default, or left its own value behind,
        // would be noticed below.
        out.setRealNumberPrecision(4);
        out << c.cell;
        EXPECT_EQ(text, c.text);
        // A field width left on the stream would pad whatever is written next, so it must be back
        // at 0 after the cell.
        EXPECT_EQ(out.fieldWidth(), 0);
        EXPECT_EQ(out.realNumberPrecision(), 4);
        EXPECT_EQ(out.realNumberNotation(), QTextStream::SmartNotation);
    }
}

} // namespace
