#include "contact/cmatcommand.h"

#include "contact/allcontactcontainer.h"
#include "contact/cmat.h"
#include "contact/contact.h"
#include "contact/contactdata.h"
#include "contact/modelvalue.h"
#include "contactmodel/contactmodellist.h"
#include "parse/parse.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"

#include <limits>

namespace didodave {

using kavoro3d::AllContactContainer;
using kavoro3d::Contact;
using kavoro3d::ContactData;
using kavoro3d::Range;
using kavoro3d::RangeListNamed;
using kavoro3d::requireFiniteValue;

namespace {

using kavoro::IParse;

constexpr unsigned cmatIndexMax = std::numeric_limits<unsigned>::max();

// The names a keyword test matched, as the list spells them; the test's error otherwise.
QString cmatMatched(Parse& parse, const QStringList& names) {
    unsigned position = 0;
    const IParse::RetCode code = parse.isKeyword(names.join(QLatin1Char(',')), &position, nullptr);
    parse.checkError(code, nullptr);
    return names.value(qsizetype(position) - 1);
}

// The next word when it is one of names (consumed), else an empty text and nothing consumed.
QString cmatFurther(Parse& parse, const QStringList& names) {
    unsigned position = 0;
    if (names.isEmpty() || parse.isKeyword(names.join(QLatin1Char(',')), &position, nullptr) != IParse::Ok)
        return QString();
    return names.value(qsizetype(position) - 1);
}

// What a slot or default line gives: the property, inheritance and method settings.
struct CmatSettings {
    CMAT::PropertyList properties;
    CMAT::MethodList methods;
    CMAT::InheritanceList inheritance;
};

// After "property": name value [inherit <bool>] groups while the next word is a property.
void cmatReadProperties(Parse& parse, const QStringList& propertyNames, CmatSettings& settings) {
    QString name = cmatMatched(parse, propertyNames);
    while (!name.isEmpty()) {
        settings.properties.append(qMakePair(name, parse.toVariant(nullptr)));
        requireFiniteValue(settings.properties.last().second, QStringLiteral("Property ") + name);
        if (parse.isKeyword(QStringLiteral("inherit"), nullptr, nullptr) == IParse::Ok) {
            bool flag = true;
            if (parse.isBool(&flag, nullptr, false) == IParse::Ok)
                settings.inheritance.append(qMakePair(name, flag));
            else
                parse.decrement(nullptr); // "inherit" is read again by what follows
        }
        name = cmatFurther(parse, propertyNames);
    }
}

// After "method": method groups, each with argument name and value pairs.
void cmatReadMethods(Parse& parse, ContactModelList& list, const QStringList& methodNames, CmatSettings& settings) {
    QString method = cmatMatched(parse, methodNames);
    while (!method.isEmpty()) {
        const QStringList arguments = list.getAllMethodArguments(method);
        QList<QPair<QString, QVariant>> values;
        QString argument = cmatMatched(parse, arguments);
        while (!argument.isEmpty()) {
            values.append(qMakePair(argument, parse.toVariant(nullptr)));
            requireFiniteValue(values.last().second,
                               kavoro::build(QStringLiteral("Argument %1 of method %2"), argument, method));
            argument = cmatFurther(parse, arguments);
        }
        settings.methods.append(qMakePair(method, values));
        method = cmatFurther(parse, methodNames);
    }
}

// After "inheritance": property names, each with an optional flag (true without one).
void cmatReadInheritance(Parse& parse, const QStringList& propertyNames, CmatSettings& settings) {
    QString name = cmatMatched(parse, propertyNames);
    while (!name.isEmpty()) {
        bool flag = true;
        parse.isBool(&flag, nullptr, false);
        settings.inheritance.append(qMakePair(name, flag));
        name = cmatFurther(parse, propertyNames);
    }
}

// A word that no reader of the line took is refused before the table changes: the command
// list runs no further reader after this command, so a misspelt keyword would otherwise be
// dropped without a word (a misspelt range phrase giving a slot that holds every contact).
void cmatNoMore(Parse& parse) {
    if (parse.isToken()) parse.checkError(IParse::ExtraParameter, nullptr);
}

// An unsigned slot index at the parser's word, consumed when there is one.
bool cmatIndex(Parse& parse, unsigned& index) {
    return parse.isUInt(&index, nullptr, 0, cmatIndexMax) == IParse::Ok;
}

// The words a slot line and the default line share: "model", "property", "method",
// "inheritance" and "detectiondistance", read into the line's model, settings and distance.
struct CmatLine {
    explicit CmatLine(ContactModelList& models)
        : list(models), modelNames(models.allModels()), propertyNames(models.allProperties(QString(), true)),
          methodNames(models.allMethods()) {}
    // Reads the arguments of the keyword word; false, and nothing read, for any other word.
    bool read(const QString& word, Parse& parse) {
        if (word == QLatin1String("model")) model = cmatMatched(parse, modelNames);
        else if (word == QLatin1String("property")) cmatReadProperties(parse, propertyNames, settings);
        else if (word == QLatin1String("method")) cmatReadMethods(parse, list, methodNames, settings);
        else if (word == QLatin1String("inheritance")) cmatReadInheritance(parse, propertyNames, settings);
        else if (word == QLatin1String("detectiondistance"))
            distance = parse.toDouble(nullptr, 0.0, std::numeric_limits<double>::max());
        else return false;
        return true;
    }

    ContactModelList& list;
    const QStringList modelNames;
    const QStringList propertyNames;
    const QStringList methodNames;
    QString model;
    CmatSettings settings;
    double distance = -1.0;
};

} // namespace

CMATCommand* CMATCommand::global_ = nullptr;

CMATCommand::CMATCommand(QObject* parent) : Command(parent) { global_ = this; }
CMATCommand::CMATCommand() : Command(nullptr) { global_ = this; }

CMATCommand::~CMATCommand() {
    if (global_ == this) global_ = nullptr;
}

void CMATCommand::addDocumentation() const { Command::addDoc(QStringLiteral(":/module/doc/cmd_cmat.txt")); }

Command::ProcessCode CMATCommand::processCommand(Parse& parse) {
    if (parse.isKeyword(QStringLiteral("cmat"), nullptr, nullptr) != IParse::Ok) return NotProcessed;
    ContactData* data = ContactData::instance();
    const int classIndex = data ? data->findClass(parse) : -1;
    if (classIndex < 0) throw kavoro::Exception(QStringLiteral("No contact class is registered."));
    ContactModelList* list = data->cmlist(classIndex);
    CMAT& cmat = list->cmat();
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("add,modify,remove,apply,list"), &which, nullptr) != IParse::Ok)
        return NotProcessed;
    switch (which) {
    case 1: {
        // Slots are numbered from 1: the model state keeps no slot 0, so one made here would
        // be lost at the next restore.
        unsigned index = 0;
        bool insert = false;
        const IParse::RetCode code = parse.isUInt(&index, nullptr, 1, cmatIndexMax);
        if (code == IParse::OutOfRange) parse.checkError(code, nullptr);
        if (code == IParse::Ok)
            insert = cmat.containsIndex(index);
        else
            index = cmat.getNextIndex();
        addOrModifyEntryCommand(list, parse, index, insert);
        break;
    }
    case 2: {
        if (parse.isKeyword(QStringLiteral("default"), nullptr, nullptr) == IParse::Ok) {
            modifyDefaultCommand(list, parse);
            break;
        }
        unsigned index = 0;
        if (!cmatIndex(parse, index) || !cmat.containsIndex(index))
            throw kavoro::Exception(QStringLiteral("You need to specify a valid index or use the default keyword!"));
        addOrModifyEntryCommand(list, parse, index, false);
        break;
    }
    case 3:
        removeCommand(list, parse);
        break;
    case 4:
        applyCommand(unsigned(classIndex), list, parse);
        break;
    case 5:
        listCommand(list, parse);
        break;
    }
    return Processed;
}

void CMATCommand::addOrModifyEntryCommand(ContactModelList* list, Parse& parse, unsigned index, bool insert) {
    CMAT& cmat = list->cmat();
    Range range(nullptr);
    bool rangeGiven = false;
    CmatLine line(*list);
    const QString keywords = QStringLiteral("model,property,method,range,inheritance,detectiondistance");
    unsigned which = 0;
    while (parse.isKeyword(keywords, &which, nullptr) == IParse::Ok) {
        if (line.read(keywords.section(QLatin1Char(','), int(which) - 1, int(which) - 1), parse)) continue;
        RangeListNamed::instance()->parse(&range, parse, QString(), nullptr); // "range"
        rangeGiven = true;
    }
    cmatNoMore(parse);
    cmat.addOrModifyEntry(index, &range, line.model, line.settings.properties, line.settings.methods,
                          line.settings.inheritance, rangeGiven, insert, line.distance);
}

void CMATCommand::removeCommand(ContactModelList* list, Parse& parse) {
    CMAT& cmat = list->cmat();
    unsigned index = 0;
    if (cmatIndex(parse, index)) {
        cmatNoMore(parse);
        cmat.removeEntry(index); // an index without a slot changes nothing
        return;
    }
    const IParse::RetCode code = parse.isKeyword(QStringLiteral("all"), nullptr, nullptr);
    parse.checkError(code, nullptr);
    cmatNoMore(parse);
    cmat.clear();
}

void CMATCommand::applyCommand(unsigned classIndex, ContactModelList* list, Parse& parse) {
    Range range(nullptr);
    if (parse.isKeyword(QStringLiteral("range"), nullptr, nullptr) == IParse::Ok)
        RangeListNamed::instance()->parse(&range, parse, QString(), nullptr);
    cmatNoMore(parse);
    CMAT& cmat = list->cmat();
    AllContactContainer* contacts = ContactData::instance()->classData(int(classIndex))->allCon();
    // The iteration is given back also when the table throws for one contact.
    struct Iteration {
        AllContactContainer* container;
        kavoro::IContainer::IOpaqueIterator* it;
        ~Iteration() { container->release(it); }
    } iteration{contacts, contacts->acquire()};
    for (; !contacts->atEnd(iteration.it); contacts->increment(iteration.it)) {
        kavoro::IThing* thing = contacts->get(iteration.it);
        if (!thing || !thing->convertToType(Contact::typeId) || !range.isIn(thing)) continue;
        cmat.getModel(static_cast<Contact*>(thing));
    }
}

void CMATCommand::listCommand(ContactModelList* list, Parse& parse) {
    const CMAT& cmat = list->cmat();
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("default,entries"), &which, nullptr) != IParse::Ok) which = 0;
    cmatNoMore(parse);
    if (which != 2) cmat.listDefault(parse);
    if (which != 1) cmat.listEntries(parse);
}

void CMATCommand::modifyDefaultCommand(ContactModelList* list, Parse& parse) {
    CMAT& cmat = list->cmat();
    QString type;
    CmatLine line(*list);
    const QString keywords = QStringLiteral("type,model,property,method,inheritance,detectiondistance");
    unsigned which = 0;
    while (parse.isKeyword(keywords, &which, nullptr) == IParse::Ok) {
        if (line.read(keywords.section(QLatin1Char(','), int(which) - 1, int(which) - 1), parse)) continue;
        QString text; // "type"
        parse.checkError(parse.isString(&text, nullptr), nullptr);
        type = text;
    }
    cmatNoMore(parse);
    cmat.modifyDefault(type, line.model, line.settings.properties, line.settings.methods, line.settings.inheritance,
                       line.distance, &parse);
}

} // namespace didodave
