#include "contactcommand.h"

#include "contact/allcontactcontainer.h"
#include "contact/contactdata.h"
#include "contact/contactnotices.h"
#include "contact/fieldformat.h"
#include "contact/modelvalue.h"
#include "contact/icontact.h"
#include "contactmodel/contactmodellist.h"
#include "core/noticemanager.h"
#include "core/piece.h"
#include "parse/parse.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/avect.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"
#include "skev/iskev.h"

#include <QMap>

#include <memory>

namespace kavoro3d {

ContactCommand* ContactCommand::global_ = nullptr;

namespace {

using kavoro::IParse;

// The sub-commands of a line, in the order of the handlers' positions.
const QString kSubCommands = QStringLiteral("model,property,method,extra,inhibit,activate,persist,group");

// The class the index names; every sub-command needs one.
ContactClassData& contactClassOf(int index) {
    ContactData* data = ContactData::instance();
    if (!data || index < 0 || index >= data->classNames().size())
        throw kavoro::Exception(QStringLiteral("No contact class is registered."));
    return *data->classData(index);
}

// Visits every contact of the class that the range holds, in the container's order, each
// once; the container's iterator goes back on every exit.  Answers how many were visited.
template <typename Visit>
quint64 visitContactsInRange(unsigned classIndex, const Range* range, Visit&& visit) {
    kavoro::IContainer* container = contactClassOf(int(classIndex)).allCon()->getContainer();
    struct Iterator {
        const kavoro::IContainer* container;
        kavoro::IContainer::IOpaqueIterator* it;
        ~Iterator() { container->release(it); }
    } walk{container, container->acquire()};
    quint64 count = 0;
    for (; !container->atEnd(walk.it); container->increment(walk.it)) {
        kavoro::IThing* thing = container->get(walk.it);
        auto* contact = thing ? static_cast<IContact*>(thing->convertToType(IContact::typeId)) : nullptr;
        if (!contact || !range->isIn(contact->getIThing())) continue;
        visit(*contact);
        ++count;
    }
    return count;
}

QVariant contactCount(quint64 n) { return QVariant::fromValue<qulonglong>(n); }

// The names of the models of the contacts in the range, each once, in the order the contacts
// come: the order in which a line's values are tried on them.
QStringList modelsInRange(unsigned classIndex, const Range* range) {
    QStringList names;
    visitContactsInRange(classIndex, range, [&](IContact& contact) {
        if (const IContactModel* model = contact.getModel())
            if (!names.contains(model->getName())) names.append(model->getName());
    });
    return names;
}

// Tags the contacts' "property" notice, which also marks the model as changed.
void tagContactPropertyNotice() {
    if (didodave::NoticeManager::exists()) didodave::NoticeManager::instance().tag(contactnotices::property());
}

// Stores the value read from the line into a script value; vectors keep their components.
void storeExtraValue(kavoro::ISkevParam& param, const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<kavoro::Vector3<double>>())
        param.setDVect3(value.value<kavoro::Vector3<double>>());
    else if (value.metaType() == QMetaType::fromType<kavoro::Vector2<double>>())
        param.setDVect2(value.value<kavoro::Vector2<double>>());
    else
        param.setQVariant(value);
}

QStringList splitModelNames(const QString& list) { return list.split(QLatin1Char(','), Qt::SkipEmptyParts); }

} // namespace

ContactCommand::ContactCommand(QObject* parent) : Command(parent) { global_ = this; }

ContactCommand::~ContactCommand() {
    if (global_ == this) global_ = nullptr;
}

Command::ProcessCode ContactCommand::processCommand(Parse& parse) {
    if (parse.isKeyword(QStringLiteral("contact"), nullptr) != IParse::Ok) return NotProcessed;
    // The range phrase, wherever it stands, must end the line; it is cut out first.
    const std::unique_ptr<Range> range = std::make_unique<Range>(nullptr);
    if (RangeListNamed* ranges = RangeListNamed::instance())
        ranges->findAndParse(range.get(), parse, QString(), nullptr, false);
    const int classIndex = ContactData::instance() ? ContactData::instance()->findClass(parse) : -1;
    contactClassOf(classIndex);
    const unsigned index = unsigned(classIndex);
    unsigned which = 0;
    const IParse::RetCode code = parse.isKeyword(kSubCommands, &which);
    if (code != IParse::Ok) parse.checkError(code);
    QList<Change> changes;
    do {
        switch (which) {
        case 1: changes.append(contactModelCommand(parse, index, range.get())); break;
        case 2: changes.append(contactPropertyCommand(parse, index, range.get())); break;
        case 3: changes.append(contactMethodCommand(parse, index, range.get())); break;
        case 4: changes.append(contactExtraCommand(parse, index, range.get())); break;
        case 5: changes.append(contactStatusCommand(parse, index, Inhibit, range.get())); break;
        case 6: changes.append(contactStatusCommand(parse, index, Activate, range.get())); break;
        case 7: changes.append(contactStatusCommand(parse, index, Persist, range.get())); break;
        case 8: changes.append(contactGroupCommand(parse, index, range.get())); break;
        }
    } while (parse.isKeyword(kSubCommands, &which) == IParse::Ok);
    checkLineEnd(parse);
    for (const Change& change : std::as_const(changes)) change();
    return Processed;
}

ContactCommand::Change ContactCommand::contactStatusCommand(Parse& parse, unsigned classIndex, ContactStatus status,
                                                          const Range* range) {
    // A word that is not a boolean stays on the line: the value is then on.
    const bool value = parse.toBool(nullptr, false);
    return [&parse, classIndex, status, range, value] {
        const quint64 count = visitContactsInRange(classIndex, range, [&](IContact& contact) {
            switch (status) {
            case Inhibit: contact.setInhibit(value); break;
            case Activate: contact.setAlwaysActive(value); break;
            case Persist: contact.setNeverDelete(value); break;
            }
        });
        if (count == 0) {
            parse.warning(5, QStringLiteral("No contacts in range."));
            return;
        }
        static const char* const texts[] = {"", "Inhibit set to %1 on %2 contacts.", "Activate set to %1 on %2 contacts.",
                                            "Persist set to %1 on %2 contacts."};
        parse.information(QString::fromLatin1(texts[status]), kavoro::toQString(value, QStringLiteral("on,off"), 0, ' '),
                          contactCount(count));
    };
}

ContactCommand::Change ContactCommand::contactModelCommand(Parse& parse, unsigned classIndex, const Range* range) {
    ContactModelList* list = contactClassOf(int(classIndex)).cmlist();
    const QStringList names = list->allModels();
    const QString name = names.value(qsizetype(parse.toKeyword(names.join(QLatin1Char(',')))) - 1);
    const cmodels3d::ContactModel* model = list->find(name, Qt::CaseSensitive);
    return [&parse, classIndex, range, name, model] {
        const quint64 count = visitContactsInRange(classIndex, range, [&](IContact& contact) {
            if (!contact.setModel(model, true)) {
                const kavoro::IThing* thing = contact.getIThing();
                throw kavoro::Exception(QStringLiteral("Failed to assign model %1 to %2 contact %3."), name,
                                        thing->getName(), contactCount(thing->getID()));
            }
        });
        parse.information(QStringLiteral("Assigned model %1 to %2 contacts."), name, contactCount(count));
    };
}

ContactCommand::Change ContactCommand::contactPropertyCommand(Parse& parse, unsigned classIndex, const Range* range) {
    struct PropertyAssignment {
        QVariant value;
        bool inheritGiven = false;
        bool inherit = false;
    };
    ContactModelList* list = contactClassOf(int(classIndex)).cmlist();
    const QStringList models = list->allModels();
    const QStringList names = list->allProperties(QString(), true);
    const QString keywords = names.join(QLatin1Char(','));

    // Everything is read and resolved to each model's own index before a contact changes.
    QHash<QString, QMap<quint32, PropertyAssignment>> requests;
    unsigned i = 0;
    const IParse::RetCode code = parse.isKeyword(keywords, &i);
    if (code != IParse::Ok) parse.checkError(code);
    do {
        const QString name = names.value(qsizetype(i) - 1);
        PropertyAssignment assignment;
        assignment.value = parse.toVariant();
        requireFiniteValue(assignment.value, QStringLiteral("Property ") + name);
        if (parse.isKeyword(QStringLiteral("inherit"), nullptr) == IParse::Ok) {
            assignment.inheritGiven = true;
            assignment.inherit = parse.toBool(nullptr, false);
        }
        for (const QString& m : models)
            if (const quint32 idx = list->getPropertyIndex(m, name, Qt::CaseSensitive)) requests[m][idx] = assignment;
    } while (parse.isKeyword(keywords, &i) == IParse::Ok);
    // A value a model refuses is refused on a copy of the model first, so that no contact
    // has changed when the line fails.
    for (const QString& m : modelsInRange(classIndex, range)) {
        const auto found = requests.constFind(m);
        const cmodels3d::ContactModel* prototype = list->find(m, Qt::CaseSensitive);
        if (found == requests.constEnd() || !prototype) continue;
        const std::unique_ptr<cmodels3d::ContactModel> trial(prototype->clone());
        for (auto it = found->cbegin(); it != found->cend(); ++it) trial->setProperty(it.key(), it.value().value, nullptr);
    }

    return [&parse, classIndex, range, requests] {
        // Ordered by name, so that the summary comes out the same on every run.
        QMap<QString, int> setCounts, inheritCounts;
        visitContactsInRange(classIndex, range, [&](IContact& contact) {
            IContactModel* model = contact.getModel();
            if (!model) return;
            const QString mname = model->getName();
            const auto found = requests.constFind(mname);
            if (found == requests.constEnd()) return;
            bool changed = false;
            for (auto it = found->cbegin(); it != found->cend(); ++it) {
                const quint32 idx = it.key();
                const PropertyAssignment& a = it.value();
                const QString pname = contact.getPropertyName(idx);
                if (model->getPropertyReadOnly(idx))
                    parse.warning(3, QStringLiteral("Property %1 of contact model %2 is read only!"), pname, mname);
                if (model->setProperty(idx, a.value, &contact)) changed = true;
                ++setCounts[pname];
                if (!a.inheritGiven) continue;
                if (model->isInheritable(idx)) {
                    model->setInheriting(idx, a.inherit);
                    ++inheritCounts[pname];
                } else {
                    parse.warning(3, QStringLiteral("Property %1 of contact model %2 does not support inheritance."), pname,
                                  mname);
                }
            }
            if (changed) contact.clean();
        });

        for (auto it = setCounts.cbegin(); it != setCounts.cend(); ++it) {
            parse.information(QStringLiteral("Property %1 set in %2 contacts in range."), it.key(), it.value());
            tagContactPropertyNotice();
        }
        for (auto it = inheritCounts.cbegin(); it != inheritCounts.cend(); ++it)
            parse.information(QStringLiteral("Property %1 inheritance state set in %2 contacts in range."), it.key(),
                              it.value());
    };
}

ContactCommand::Change ContactCommand::contactMethodCommand(Parse& parse, unsigned classIndex, const Range* range) {
    struct MethodCall {
        quint32 index = 0;
        QVector<QVariant> arguments;
    };
    ContactModelList* list = contactClassOf(int(classIndex)).cmlist();
    const QStringList models = list->allModels();
    const QStringList methods = list->allMethods();
    const QString keywords = methods.join(QLatin1Char(','));

    QHash<QString, QList<MethodCall>> calls;
    bool matched = false;
    unsigned i = 0;
    IParse::RetCode code = IParse::Ok;
    while ((code = parse.isKeyword(keywords, &i)) == IParse::Ok) {
        matched = true;
        const QString mname = methods.value(qsizetype(i) - 1);
        const QStringList argNames = list->getAllMethodArguments(mname);
        const QString argKeywords = argNames.join(QLatin1Char(','));
        QHash<QString, QVariant> values;
        unsigned j = 0;
        const IParse::RetCode first = parse.isKeyword(argKeywords, &j);
        if (first != IParse::Ok) parse.checkError(first);
        do {
            const QString argument = argNames.value(qsizetype(j) - 1);
            values[argument] = parse.toVariant();
            requireFiniteValue(values[argument], kavoro::build(QStringLiteral("Argument %1 of method %2"), argument, mname));
        } while (parse.isKeyword(argKeywords, &j) == IParse::Ok);
        for (const QString& m : models) {
            const quint32 mi = list->getMethodIndex(m, mname, Qt::CaseSensitive);
            if (!mi) continue;
            QList<MethodCall>& modelCalls = calls[m];
            // Every call of the line starts from no values: an argument not given is null.
            const QStringList names = list->getMethodArguments(m, mname);
            MethodCall call;
            call.index = mi;
            call.arguments.resize(names.size());
            for (qsizetype k = 0; k < names.size(); ++k)
                if (values.contains(names[k])) call.arguments[k] = values.value(names[k]);
            modelCalls.append(call);
        }
    }
    if (!matched) parse.checkError(code);
    // Arguments a model refuses are refused on a copy of the model first (without a contact
    // the model reads them and changes nothing), so that no contact has changed when the line
    // fails.
    for (const QString& m : modelsInRange(classIndex, range)) {
        const auto found = calls.constFind(m);
        const cmodels3d::ContactModel* prototype = list->find(m, Qt::CaseSensitive);
        if (found == calls.constEnd() || !prototype) continue;
        const std::unique_ptr<cmodels3d::ContactModel> trial(prototype->clone());
        for (const MethodCall& call : *found) trial->setMethod(call.index, call.arguments, nullptr);
    }

    return [&parse, classIndex, range, calls] {
        QHash<QString, int> counts;
        QStringList order; // the method names in the order first counted
        visitContactsInRange(classIndex, range, [&](IContact& contact) {
            IContactModel* model = contact.getModel();
            if (!model) return;
            const auto found = calls.constFind(model->getName());
            if (found == calls.constEnd()) return;
            bool changed = false;
            for (const MethodCall& call : *found) {
                const QString name = splitModelNames(model->getMethods()).value(qsizetype(call.index) - 1);
                if (model->setMethod(call.index, call.arguments, &contact)) changed = true;
                if (!counts.contains(name)) order.append(name);
                ++counts[name];
            }
            if (changed) contact.clean();
        });
        for (const QString& name : order) {
            parse.information(QStringLiteral("Method %1 applied to %2 contacts in range."), name, counts.value(name));
            tagContactPropertyNotice();
        }
    };
}

ContactCommand::Change ContactCommand::contactExtraCommand(Parse& parse, unsigned classIndex, const Range* range) {
    const unsigned number = parse.toUInt(nullptr, 1, 128);
    const QVariant value = parse.toVariant();
    return [&parse, classIndex, range, number, value] {
        const quint64 count = visitContactsInRange(classIndex, range, [&](IContact& contact) {
            if (kavoro::ISkevParam* param = contact.getDataOwner()->getIThing()->setExtra(number - 1))
                storeExtraValue(*param, value);
        });
        parse.information(QStringLiteral("Extra variable %1 assigned %2 on %3 contacts."), number, value.toString(),
                          contactCount(count));
    };
}

ContactCommand::Change ContactCommand::contactGroupCommand(Parse& parse, unsigned classIndex, const Range* range) {
    const QString name = parse.toString(nullptr, nullptr);
    int slot = 0;
    if (parse.isKeyword(QStringLiteral("slot"), nullptr) == IParse::Ok) slot = parse.toInt(nullptr, 1, 128) - 1;
    // The group is made once the line has been read, also when no contact is in the range.
    return [&parse, classIndex, range, name, slot] {
        const Group* group = GroupList::instance() ? GroupList::instance()->findOrCreateWithName(name, Qt::CaseSensitive)
                                                   : nullptr;
        const kavoro::IGroup* face = group ? static_cast<const kavoro::IGroup*>(group) : nullptr;
        const quint64 count = visitContactsInRange(classIndex, range, [&](IContact& contact) {
            contact.getDataOwner()->getIThing()->addGroup(face, unsigned(slot));
        });
        if (count == 0) {
            parse.warning(1, QStringLiteral("No valid contacts in range."));
            return;
        }
        parse.information(QStringLiteral("Group set to %1 in %2 contacts in slot %3."), name, contactCount(count), slot + 1);
    };
}

bool ContactCommand::setCommand(Parse&) { return false; }

bool ContactCommand::printCommand(Parse& parse) const {
    if (parse.isKeyword(QStringLiteral("contact"), nullptr) != IParse::Ok) return false;
    printContactCommand(parse);
    return true;
}

namespace {

// The value cell of a property in the property listing; nothing for a type it cannot show.
void writePropertyValue(QTextStream& out, const QVariant& v) {
    const QMetaType type = v.metaType();
    if (type.id() == QMetaType::Double) {
        out << FieldFormat(v.toDouble(), 15, 'e', 7) << " ";
    } else if (type.id() == QMetaType::QString) {
        out << FieldFormat(v.toString(), 15) << " ";
    } else if (type == QMetaType::fromType<kavoro::Vector2<double>>()) {
        out << " " << FieldFormat(v.value<kavoro::Vector2<double>>(), 43, 'E', 7) << " ";
    } else if (type == QMetaType::fromType<kavoro::Vector3<double>>()) {
        out << " " << FieldFormat(v.value<kavoro::Vector3<double>>(), 43, 'E', 7) << " ";
    } else if (type == QMetaType::fromType<kavoro::AVector3<double>>()) {
        out << " " << FieldFormat(v.value<kavoro::AVector3<double>>(), 43).scientific(7) << " ";
    } else if (v.isValid() && v.canConvert<int>()) {
        out << FieldFormat(v.toInt(), 15) << " ";
    }
}

void writeInheritance(QTextStream& out, const IContactModel& model, unsigned i) {
    if (model.isInheritable(i))
        out << FieldFormat(kavoro::toQString(model.isInheriting(i), QStringLiteral("on,off"), 0, ' '), 15);
}

// The thing of a contact's end; null for an end the contact class does not give.
const kavoro::IThing* contactEndThing(const Piece* piece) { return piece ? piece->getIThing() : nullptr; }

} // namespace

void ContactCommand::printContactCommand(Parse& parse) const {
    auto range = std::make_unique<Range>(nullptr);
    if (RangeListNamed* ranges = RangeListNamed::instance())
        ranges->findAndParse(range.get(), parse, QString(), nullptr, false);
    const int classIndex = ContactData::instance() ? ContactData::instance()->findClass(parse) : -1;
    ContactClassData& cls = contactClassOf(classIndex);
    const ContactModelList* list = cls.cmlist();

    unsigned kind = 1;
    if (parse.isKeyword(QStringLiteral("information,geometry,extra,model,property,force,group"), &kind) != IParse::Ok)
        kind = 1;
    QString title = QStringLiteral("Contact Summary");
    unsigned slotNumber = 0;
    QString property;
    QHash<QString, unsigned> propertyIndex; // by model name; 0 where the model lacks the property
    if (kind == 3 || kind == 7) {
        slotNumber = parse.toUInt(nullptr, 1, 128);
        title = (kind == 3 ? QStringLiteral("Contact Extra ") : QStringLiteral("Contact Group Slot ")) +
                QString::number(slotNumber);
    } else if (kind == 5 && parse.getTokenIndex() != parse.getNumTokens()) {
        const QStringList names = list->allProperties(QString(), true);
        property = names.value(qsizetype(parse.toKeyword(names.join(QLatin1Char(',')))) - 1);
        for (const QString& m : list->allModels()) {
            const cmodels3d::ContactModel* model = list->find(m, Qt::CaseSensitive);
            propertyIndex[model->getName()] = unsigned(splitModelNames(model->getProperties()).indexOf(property) + 1);
        }
    }
    const bool inactive = parse.isKeyword(QStringLiteral("inactive"), nullptr) == IParse::Ok;

    QTextStream& out = parse;
    const kavoro::TextStream::Pagination page(parse, title);
    {
        const kavoro::TextStream::Header header(parse);
        const QString lead = QStringLiteral("            Name        ID ");
        const QString dashes = QStringLiteral("---------------- --------- ");
        const QString twenty(20, QLatin1Char('-'));
        switch (kind) {
        case 1:
            out << "            Name        ID     End 1     End 2 A I  FID          Location" << Qt::endl;
            out << "---------------- --------- --------- --------- - - ------ ----------------------------------"
                << Qt::endl;
            break;
        case 2:
            out << lead << QStringLiteral("Location").leftJustified(43) << " " << QStringLiteral("Normal").leftJustified(25)
                << " " << QStringLiteral("Shear").leftJustified(25) << Qt::endl;
            out << dashes << QString(43, QLatin1Char('-')) << " " << QString(25, QLatin1Char('-')) << " "
                << QString(25, QLatin1Char('-')) << Qt::endl;
            break;
        case 3:
            out << lead << "Extra " << slotNumber << Qt::endl;
            out << dashes << twenty << Qt::endl;
            break;
        case 4:
            out << lead << "Model               " << Qt::endl;
            out << dashes << twenty << Qt::endl;
            break;
        case 5:
            out << lead << "Property             Value                Inheritance" << Qt::endl;
            out << dashes << twenty << " " << twenty << " " << twenty << Qt::endl;
            break;
        case 6:
            out << lead << QStringLiteral("Force").leftJustified(43) << " " << QStringLiteral("Moment").leftJustified(43)
                << Qt::endl;
            out << dashes << QString(43, QLatin1Char('-')) << " " << QString(43, QLatin1Char('-')) << Qt::endl;
            break;
        case 7:
            out << lead << "Group Slot " << slotNumber << Qt::endl;
            out << dashes << twenty << Qt::endl;
            break;
        }
    }
    out.setFieldAlignment(QTextStream::AlignRight);
    out.setPadChar(QLatin1Char(' '));
    out.setRealNumberPrecision(3);
    out.setRealNumberNotation(QTextStream::ScientificNotation);

    const kavoro::IContainer* container = cls.allCon()->getContainer();
    struct Iterator {
        const kavoro::IContainer* container;
        kavoro::IContainer::IOpaqueIterator* it;
        ~Iterator() { container->release(it); }
    } walk{container, container->acquire()};
    for (; !container->atEnd(walk.it); container->increment(walk.it)) {
        const kavoro::IThing* thing = container->get(walk.it);
        const auto* contact = thing ? static_cast<const IContact*>(thing->convertToType(IContact::typeId)) : nullptr;
        if (!contact || !range->isIn(contact->getIThing())) continue;
        if (!contact->getActive() && !inactive) continue;
        const auto* mechanical =
            static_cast<const IContactMechanical*>(thing->convertToType(IContactMechanical::typeId));
        if (kind == 6 && (!contact->isMechanical() || !mechanical)) continue;

        out << FieldFormat(thing->getName(), 16) << " " << FieldFormat(quint64(thing->getID()), 9) << " ";
        const IContactModel* model = contact->getModel();
        switch (kind) {
        case 1: {
            const kavoro::IThing* end1 = contactEndThing(contact->getEnd1());
            const kavoro::IThing* end2 = contactEndThing(contact->getEnd2());
            out << FieldFormat(quint64(end1 ? end1->getID() : 0), 9) << " "
                << FieldFormat(quint64(end2 ? end2->getID() : 0), 9) << " ";
            out << (contact->getActive() ? "X" : " ") << " " << (contact->getInhibit() ? "X" : " ") << " ";
            out << FieldFormat(quint32(contact->getFID()), 6) << " " << FieldFormat(thing->getLocation(), 34)
                << Qt::endl;
            break;
        }
        case 2:
            out.setRealNumberPrecision(6);
            out << FieldFormat(thing->getLocation(), 43) << " ";
            out.setRealNumberPrecision(3);
            out.setRealNumberNotation(QTextStream::FixedNotation);
            out << FieldFormat(contact->getNormal(), 25) << " " << FieldFormat(contact->getLocalAxes().e2(), 25);
            out.setRealNumberNotation(QTextStream::ScientificNotation);
            out << Qt::endl;
            break;
        case 3:
            if (const kavoro::ISkevParam* value = contact->getDataOwner()->getIThing()->getExtra(slotNumber - 1))
                value->print(out, true);
            out << Qt::endl;
            break;
        case 4: out << FieldFormat(model ? model->getName() : QStringLiteral("None"), 20) << " " << Qt::endl; break;
        case 5:
            if (!property.isEmpty()) {
                out << FieldFormat(property, 20) << " ";
                const unsigned i = model ? propertyIndex.value(model->getName(), 0) : 0;
                if (i >= 1) {
                    writePropertyValue(out, model->getProperty(i, contact));
                    writeInheritance(out, *model, i);
                }
                out << Qt::endl;
            } else {
                const QStringList names = model ? splitModelNames(model->getProperties()) : QStringList();
                for (qsizetype k = 0; k < names.size(); ++k) {
                    // Later names stand under the first, in the Property column.
                    if (k > 0) out << FieldFormat(QString(), 26) << " ";
                    out << FieldFormat(names[k], 20) << " ";
                    writePropertyValue(out, model->getProperty(unsigned(k + 1), contact));
                    writeInheritance(out, *model, unsigned(k + 1));
                    out << Qt::endl;
                }
                if (names.isEmpty()) out << Qt::endl;
            }
            break;
        case 6:
            out << FieldFormat(mechanical->getForce(), 43, 'e', 6) << " " << FieldFormat(mechanical->getMoment(), 43, 'e', 6)
                << " " << Qt::endl;
            break;
        case 7: out << FieldFormat(contact->getDataOwner()->getIThing()->getGroupName(slotNumber - 1), 20) << Qt::endl; break;
        }
    }
}

void ContactCommand::printInformation(Terminal& terminal) const { printContactInformationCommand(terminal); }

void ContactCommand::printContactInformationCommand(kavoro::TextStream& stream) const {
    stream.setRealNumberPrecision(8);
    stream.setRealNumberNotation(QTextStream::ScientificNotation);
    stream << "-------------------" << Qt::endl << "Contact Information" << Qt::endl << "-------------------" << Qt::endl;
    const ContactData* data = ContactData::instance();
    if (!data) return;
    for (const QString& name : data->classNames()) {
        const AllContactContainer* all = data->allContacts(name);
        stream << kavoro::build(QStringLiteral("  Total %1 contacts : "), name) << qulonglong(all->getSize()) << Qt::endl;
        stream << kavoro::build(QStringLiteral(" Active %1 contacts : "), name) << qulonglong(all->getActiveSize())
               << Qt::endl;
    }
}

void ContactCommand::printVersion(Terminal&) const {}

void ContactCommand::preResetModel() {
    if (ContactData* data = ContactData::instance()) data->preResetModel();
}
void ContactCommand::resetModel() {}
void ContactCommand::cleanModel() {}
void ContactCommand::calmModel() {}

void ContactCommand::archiveModel(kavoro::IArchive& archive) {
    archive.version(0, "ContactCommand");
    if (ContactData* data = ContactData::instance()) data->archive(archive);
    Command::archiveModel(archive);
}

} // namespace kavoro3d
