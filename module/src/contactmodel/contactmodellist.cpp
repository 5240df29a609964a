/*
 * Keeps a prototype of each registered contact model beside lookup tables built from the
 * comma-separated name lists the model reports, and saves or restores the model of a single
 * contact. Registration fills the tables in one pass and later queries only read them, so they
 * show what the prototype answered at that moment. Property, energy and method positions count
 * from one, as the models' own accessors expect, which leaves zero to mean "not found". A saved
 * record holds names beside values; restoring reads the whole record, finds or loads the
 * prototype, clones it and matches the names against the clone's current lists.
 */
#include "contactmodel/contactmodellist.h"

#include "core/settings.h"
#include "skev/skevcalllist.h"

#include "ostrel005_64/avect.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/iarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaType>

#include <map>

namespace didodave {

namespace {

// Decides which name lists a property enters. None stands for a value that fits no other group,
// such as an empty variant.
enum class Kind { None, Numeric, String, Vector };

// Judges by the type of the value the prototype returns, so a model has to answer a value of the
// right type even before any property is set. The order of the tests matters.
Kind classify(const QVariant& value) {
    // Strings go first because a QString variant also reports that it can convert to int and would
    // otherwise count as numeric.
    if (value.typeId() == QMetaType::QString) return Kind::String;
    // The conversion test takes in integers and booleans as well as doubles.
    if (value.typeId() == QMetaType::Double || value.canConvert<int>()) return Kind::Numeric;
    for (const char* name : {"DVect3", "DAVect3", "IVect3", "UVect3", "FVect3"}) {
        const QMetaType type = QMetaType::fromName(name);
        // A name that is not registered with the meta-type system gives an invalid type and is
        // passed over, so the vector types must be registered before a model is classified.
        if (type.isValid() && value.canConvert(type)) return Kind::Vector;
    }
    return Kind::None;
}

// Linear insertion that keeps the list in localeAwareCompare order. A name comparing equal to one
// already there is dropped, which is how a property shared by several models ends up once in the
// merged lists.
void insertSorted(QStringList& list, const QString& name) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int order = QString::localeAwareCompare(name, list[i]);
        if (order == 0) return;
        if (order < 0) {
            list.insert(i, name);
            return;
        }
    }
    list.append(name);
}

// Adds the name to the list of its kind and to the complete list, and to the read-only twin of
// both when it is read-only.
void insertProperty(ContactModelList::PropertyNameLists& lists, const QString& name, Kind kind, bool readOnly) {
    // A property without a recognised kind is left out of the read-only lists even if the model
    // calls it read-only; it still enters the complete list.
    const bool ro = readOnly && kind != Kind::None;
    switch (kind) {
    case Kind::Numeric:
        insertSorted(lists.nonStringVector, name);
        if (ro) insertSorted(lists.nonStringVectorReadOnly, name);
        break;
    case Kind::String:
        insertSorted(lists.string, name);
        if (ro) insertSorted(lists.stringReadOnly, name);
        break;
    case Kind::Vector:
        insertSorted(lists.vector, name);
        if (ro) insertSorted(lists.vectorReadOnly, name);
        break;
    case Kind::None: break;
    }
    insertSorted(lists.all, name);
    if (ro) insertSorted(lists.allReadOnly, name);
}

// Splitting an empty text while keeping empty parts would give one empty name, so it is caught
// first: a model without energies then writes a count of 0 instead of 1.
QStringList splitKeeping(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// Vector values travel through the archive as lists of their components, since the vector
// types carry no stream operators of their own.
QVariant toArchived(const QVariant& value) {
    // Both three-component types become the same list of three doubles, so the record no longer
    // tells them apart; fromArchived settles that from the model's own value.
    if (value.metaType() == QMetaType::fromType<kavoro::Vector3<double>>() ||
        value.metaType() == QMetaType::fromType<kavoro::AVector3<double>>()) {
        const auto v = value.metaType() == QMetaType::fromType<kavoro::Vector3<double>>()
                           ? value.value<kavoro::Vector3<double>>()
                           : kavoro::Vector3<double>(value.value<kavoro::AVector3<double>>());
        return QVariantList{v.x(), v.y(), v.z()};
    }
    if (value.metaType() == QMetaType::fromType<kavoro::Vector2<double>>()) {
        const auto v = value.value<kavoro::Vector2<double>>();
        return QVariantList{v.x(), v.y()};
    }
    return value;
}

// A saved value back in the type of like (the model's own value of that property).
QVariant fromArchived(const QVariant& saved, const QVariant& like) {
    // Only lists need rebuilding. Everything else was stored as it was and goes back unchanged.
    if (saved.typeId() != QMetaType::QVariantList) return saved;
    const QVariantList parts = saved.toList();
    if (like.metaType() == QMetaType::fromType<kavoro::Vector3<double>>() && parts.size() == 3)
        return QVariant::fromValue(kavoro::Vector3<double>(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()));
    if (like.metaType() == QMetaType::fromType<kavoro::AVector3<double>>() && parts.size() == 3)
        return QVariant::fromValue(kavoro::AVector3<double>(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()));
    if (like.metaType() == QMetaType::fromType<kavoro::Vector2<double>>() && parts.size() == 2)
        return QVariant::fromValue(kavoro::Vector2<double>(parts[0].toDouble(), parts[1].toDouble()));
    // A list whose length does not fit the target type, for example two numbers for a
    // three-component vector, is handed on as a list for the model's restoreProperty to deal with.
    return saved;
}

void warn(kavoro::IArchive& archive, const QString& text, const QVariant& a, const QVariant& b = QVariant()) {
    archive.warning(kavoro::build(text, a, b));
}

} // namespace

// The names registered here are what classify looks up, so this has to run before the first model
// is added.
ContactModelList::ContactModelList(QObject* parent) : QObject(parent) {
    cmat_.clear();
    // The vector types that properties travel as, known by their names.
    qRegisterMetaType<kavoro::Vector3<double>>("DVect3");
    qRegisterMetaType<kavoro::Vector2<double>>("DVect2");
}

ContactModelList::~ContactModelList() = default;

cmodels3d::ContactModel* ContactModelList::add(cmodels3d::ContactModel* model, bool plugin) {
    // Registration in the base comes first, so a refused model leaves the name tables untouched.
    if (!PluginList<cmodels3d::ContactModel>::add(model, plugin)) return nullptr;
    const QString name = model->getName();

    // Skev callbacks can be attached to the model's events from now on, by event name and the
    // event's position in the model's list.
    if (kavoro3d::SkevCallList* calls = kavoro3d::SkevCallList::instance()) {
        const QStringList events = model->getEvents().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Events are numbered from zero here, unlike the properties, energies and methods below.
        for (qsizetype i = 0; i < events.size(); ++i) calls->registerCMSkevCallEvent(name, events[i], int(i));
    }

    PropertyNameLists local;
    IndexHash exact, lower;
    const QStringList properties = model->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < properties.size(); ++k) {
        const QString& property = properties[k];
        const quint32 i = quint32(k + 1);
        exact.insert(property, i);
        lower.insert(property.toLower(), i);
        const Kind kind = classify(model->getProperty(i));
        const bool readOnly = model->getPropertyReadOnly(i);
        // The same entry goes into the lists merged over the models and into this model's own. A
        // name that is numeric in one model and a string in another therefore appears in both
        // merged kinds.
        insertProperty(allModelLists_, property, kind, readOnly);
        insertProperty(local, property, kind, readOnly);
    }
    modelLists_.insert(name, local);
    propertyIndices_.insert(name, exact);
    propertyIndicesLower_.insert(name, lower);

    IndexHash energyExact, energyLower;
    const QStringList energies = model->getEnergies().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < energies.size(); ++k) {
        energyExact.insert(energies[k], quint32(k + 1));
        energyLower.insert(energies[k].toLower(), quint32(k + 1));
        // Energy and method names stay in order of first registration; they are not sorted like
        // the property names.
        if (!energyNames_.contains(energies[k])) energyNames_.append(energies[k]);
    }
    energyIndices_.insert(name, energyExact);
    energyIndicesLower_.insert(name, energyLower);

    IndexHash methodExact, methodLower;
    QHash<QString, QStringList> arguments;
    const QStringList methods = model->getMethods().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < methods.size(); ++k) {
        const QString& method = methods[k];
        // With the list "deformability,pb_deformability,pb_install,pb_break", pb_install is the
        // third name and gets index 3.
        methodExact.insert(method, quint32(k + 1));
        methodLower.insert(method.toLower(), quint32(k + 1));
        const bool known = methodNames_.contains(method);
        if (!known) methodNames_.append(method);
        const QStringList args = model->getMethodArguments(quint32(k + 1)).split(QLatin1Char(','), Qt::SkipEmptyParts);
        arguments.insert(method, args);
        if (!mergedMethodArguments_.contains(method)) {
            mergedMethodArguments_.insert(method, args);
        } else {
            // Earlier arguments keep their places and new ones follow: [a, b] merged with [b, c]
            // gives [a, b, c]. A position in the merged list therefore need not be the argument's
            // position in a given model.
            QStringList merged = mergedMethodArguments_.value(method) + args;
            merged.removeDuplicates();
            mergedMethodArguments_.insert(method, merged);
        }
    }
    methodIndices_.insert(name, methodExact);
    methodIndicesLower_.insert(name, methodLower);
    methodArguments_.insert(name, arguments);
    return model;
}

QString ContactModelList::pluginFile(const QString& file) {
    const QString kind = QString::fromLatin1(cmodels3d::ContactModel::getPluginDirectory());
    const QString found = kavoro::dynamic::programPluginFile(kind, file);
    if (!found.isEmpty()) return found;
    // Not there: the loader names the program's own folder in its report.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/") + kind).absoluteFilePath(file);
}

cmodels3d::ContactModel* ContactModelList::load(const QString& name, unsigned flags, QString* message) {
    // A name with a slash is taken as a path and goes to the base loader as it stands, as does an
    // empty one.
    if (name.contains(QLatin1Char('/')) || name.isEmpty())
        return PluginList<cmodels3d::ContactModel>::load(name, flags, message);
    // A plain name: checked against the pattern before it becomes a path in the folder.
    const QString prefix = QString::fromLatin1(cmodels3d::ContactModel::getPluginPrefix());
    const QString file = kavoro::dynamic::expandPattern(name.toLower(), prefix, cmodels3d::ContactModel::getMajorVersion());
    // A name that does not fit the plug-in pattern once expanded is not turned into a path; the
    // base loader receives the original name and settles the outcome.
    if (kavoro::dynamic::checkPattern(file, prefix, cmodels3d::ContactModel::getMajorVersion()).isEmpty())
        return PluginList<cmodels3d::ContactModel>::load(name, flags, message);
    return PluginList<cmodels3d::ContactModel>::load(pluginFile(file), flags, message);
}

const cmodels3d::ContactModel* ContactModelList::find(const QString& name, Qt::CaseSensitivity cs) const {
    return PluginList<cmodels3d::ContactModel>::find(name, cs == Qt::CaseSensitive);
}

QStringList ContactModelList::allModels() const { return entries().keys(); }

// An empty model name selects the lists merged over the registered models. An unknown one gives
// null, which the callers turn into an empty list. The model name must match in case.
const ContactModelList::PropertyNameLists* ContactModelList::listsOf(const QString& model) const {
    if (model.isEmpty()) return &allModelLists_;
    const auto it = modelLists_.constFind(model);
    return it == modelLists_.constEnd() ? nullptr : &it.value();
}

// Passing false for all narrows the answer to the read-only names, not to the writable ones. The
// three queries below follow the same rule.
QStringList ContactModelList::allProperties(const QString& model, bool all) const {
    const PropertyNameLists* l = listsOf(model);
    return l ? (all ? l->all : l->allReadOnly) : QStringList();
}
QStringList ContactModelList::nonStringVectorProperties(const QString& model, bool all) const {
    const PropertyNameLists* l = listsOf(model);
    return l ? (all ? l->nonStringVector : l->nonStringVectorReadOnly) : QStringList();
}
QStringList ContactModelList::stringProperties(const QString& model, bool all) const {
    const PropertyNameLists* l = listsOf(model);
    return l ? (all ? l->string : l->stringReadOnly) : QStringList();
}
QStringList ContactModelList::vectorProperties(const QString& model, bool all) const {
    const PropertyNameLists* l = listsOf(model);
    return l ? (all ? l->vector : l->vectorReadOnly) : QStringList();
}

// Answers the one-based position, or 0 when the model or the name is unknown. The case setting
// applies to the name alone; the model must be spelled as registered. Asking LinearPBond for
// "PB_Install" gives 3 without regard to case and 0 with it.
quint32 ContactModelList::lookupIndex(const IndexTable& exact, const IndexTable& lower, const QString& model,
                                      const QString& name, Qt::CaseSensitivity cs) {
    if (!exact.contains(model)) return 0;
    if (cs == Qt::CaseSensitive) return exact.value(model).value(name, 0);
    // Names that differ only in case share one entry in the lower-case table, and the later one in
    // the model's list wins.
    return lower.value(model).value(name.toLower(), 0);
}

quint32 ContactModelList::getPropertyIndex(const QString& model, const QString& property, Qt::CaseSensitivity cs) {
    return lookupIndex(propertyIndices_, propertyIndicesLower_, model, property, cs);
}
quint32 ContactModelList::getEnergyIndex(const QString& model, const QString& energy, Qt::CaseSensitivity cs) {
    return lookupIndex(energyIndices_, energyIndicesLower_, model, energy, cs);
}
quint32 ContactModelList::getMethodIndex(const QString& model, const QString& method, Qt::CaseSensitivity cs) {
    return lookupIndex(methodIndices_, methodIndicesLower_, model, method, cs);
}

// Both names must match in case, unlike in getMethodIndex; an unknown model or method gives an
// empty list.
QStringList ContactModelList::getMethodArguments(const QString& model, const QString& method) const {
    return methodArguments_.value(model).value(method);
}
QStringList ContactModelList::getAllMethodArguments(const QString& method) const {
    return mergedMethodArguments_.value(method);
}

void ContactModelList::archive(kavoro::IArchive& archive) {
    archive.version(1, "ContactModelList");
    cmat_.archive(archive);
}

// The record runs: presence flag, model name, property count, archive version, then name, value
// and inheriting flag for each property, the archive word, the energy flag and, if that is set, a
// count with name and value pairs. The saving and restoring halves must keep the same order and
// integer widths, since nothing in the stream marks the fields.
cmodels3d::ContactModel* ContactModelList::archiveModel(kavoro::IArchive& archive, cmodels3d::ContactModel* model,
                                                        IContact*) {
    archive.version(1, "archiveModel");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        bool present = model != nullptr;
        kavoro::checkSave(archive);
        ds << present;
        if (!present) return nullptr;
        const QStringList names = splitKeeping(model->getProperties());
        kavoro::checkSave(archive);
        ds << model->getName();
        kavoro::checkSave(archive);
        ds << qint32(names.size());
        kavoro::checkSave(archive);
        // The model's version travels with the values and is handed back to restoreProperty and
        // restoreEnergy, so the model can tell which version wrote them.
        ds << qint32(model->getArchiveVersion());
        for (qsizetype k = 0; k < names.size(); ++k) {
            const quint32 i = quint32(k + 1);
            kavoro::checkSave(archive);
            ds << names[k];
            kavoro::checkSave(archive);
            ds << toArchived(model->getProperty(i));
            kavoro::checkSave(archive);
            ds << model->isInheriting(i);
        }
        kavoro::checkSave(archive);
        ds << qint64(model->getArchiveWord());
        const bool energies = model->isEnergyActive();
        kavoro::checkSave(archive);
        ds << energies;
        // Energies are written only while active; otherwise the false flag ends the record, and
        // restoring leaves the clone's energies alone.
        if (energies) {
            const QStringList enames = splitKeeping(model->getEnergies());
            kavoro::checkSave(archive);
            ds << qint32(enames.size());
            for (qsizetype k = 0; k < enames.size(); ++k) {
                kavoro::checkSave(archive);
                ds << enames[k];
                kavoro::checkSave(archive);
                ds << model->getEnergy(quint32(k + 1));
            }
        }
        return model;
    }
    // An archive that is neither saving nor restoring leaves the model as it is.
    if (!archive.isRestore()) return model;

    // The given model is destroyed before the record is read, so the caller must put the answer in
    // its place, null included.
    delete model;
    bool present = false;
    kavoro::checkRestore(archive);
    ds >> present;
    if (!present) return nullptr;
    QString name;
    qint32 count = 0;
    qint32 version = 0;
    kavoro::checkRestore(archive);
    ds >> name;
    kavoro::checkRestore(archive);
    ds >> count;
    kavoro::checkRestore(archive);
    ds >> version;
    // The sign is tested before the cast below, where -1 would turn into the largest 64-bit count.
    if (count < 0) throw kavoro::Exception(QStringLiteral("Damaged contact model record of %1."), name);
    // Each property record holds at least a name, a variant and a flag.
    kavoro::checkCount(archive, quint64(count), 4 + 4 + 1 + 1);
    struct Saved {
        QString name;
        QVariant value;
        bool inheriting = false;
    };
    // The properties are held aside because the archive word and the energies still follow in the
    // stream. Reading to the end first means that a model that cannot be found leaves the stream
    // at the next record.
    std::vector<Saved> saved(static_cast<std::size_t>(count));
    for (Saved& s : saved) {
        kavoro::checkRestore(archive);
        ds >> s.name;
        kavoro::checkVariant(archive);
        ds >> s.value;
        kavoro::checkRestore(archive);
        ds >> s.inheriting;
    }
    qint64 word = 0;
    bool energies = false;
    kavoro::checkRestore(archive);
    ds >> word;
    kavoro::checkRestore(archive);
    ds >> energies;
    std::map<QString, double> energyValues;
    if (energies) {
        qint32 m = 0;
        kavoro::checkRestore(archive);
        ds >> m;
        if (m < 0) throw kavoro::Exception(QStringLiteral("Damaged contact model record of %1."), name);
        // An entry takes at least 12 bytes, 4 for the length of the name and 8 for the value, so a
        // count of 3 needs at least 36.
        kavoro::checkCount(archive, quint64(m), 4 + 8);
        for (qint32 j = 0; j < m; ++j) {
            QString energy;
            double value = 0.0;
            kavoro::checkRestore(archive);
            ds >> energy;
            kavoro::checkRestore(archive);
            ds >> value;
            energyValues[energy] = value;
        }
    }
    kavoro::checkRestore(archive);

    // Without a settings object, model names are matched regardless of case.
    const Qt::CaseSensitivity cs = didodave::Settings::exists() ? didodave::Settings::getCase() : Qt::CaseInsensitive;
    // A model whose plug-in is missing or refused is a warning: the rest of the state restores.
    cmodels3d::ContactModel* prototype = nullptr;
    try {
        prototype = findOrLoad(name, cs);
    } catch (const kavoro::Exception&) {
        prototype = nullptr;
    }
    if (!prototype) {
        warn(archive, QStringLiteral("Could not load contact constitutive model %1."), name);
        return nullptr;
    }
    // The prototype stays with the list; the caller receives a separate clone. Properties the
    // record does not mention keep the clone's own values.
    cmodels3d::ContactModel* restored = prototype->clone();
    const QString modelName = restored->getName();
    const QStringList names = restored->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const Saved& s : saved) {
        // Matching by name lets the model reorder or extend its list: a property saved as the
        // fifth and now seventh is restored at index 7. The name must match in case, and an
        // unknown one costs only a warning.
        const qsizetype k = names.indexOf(s.name);
        if (k < 0) {
            warn(archive, QStringLiteral("Property %1 not found in constitutive model %2."), s.name, modelName);
            continue;
        }
        // The clone's current value serves as the type sample that turns a stored component list
        // back into the right vector type.
        restored->restoreProperty(quint32(k + 1), fromArchived(s.value, restored->getProperty(quint32(k + 1))), version);
        restored->setInheriting(quint32(k + 1), s.inheriting);
    }
    restored->setArchiveWord(word);
    if (energies) {
        const QStringList enames = restored->getEnergies().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Energies are matched by name in the same way, so one the model no longer lists is
        // skipped with a warning.
        for (const auto& [energy, value] : energyValues) {
            const qsizetype k = enames.indexOf(energy);
            if (k < 0) {
                warn(archive, QStringLiteral("Energy %1 not found in constitutive model %2."), energy, modelName);
                continue;
            }
            restored->restoreEnergy(quint32(k + 1), value, version);
        }
    }
    return restored;
}

} // namespace didodave
