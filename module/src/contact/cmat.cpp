/*
 * Keeps the contact model assignment table: numbered slots, each with a range, a model, method
 * settings and a detection distance, and default slots keyed by lower-case contact type name. A
 * contact takes the first numbered slot whose range holds it, else the default slot for its name,
 * and receives the slot's model and then its method settings. Edits named by model are prepared on
 * a copy, so a refused item leaves the table as it was. Slots own their models and are freed
 * through one helper. The largest detection distance over both kinds of slot is cached, and half
 * of it is signalled when it changes.
 */
#include "contact/cmat.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellist.h"

#include "core/settings.h"
#include "parse/parse.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"
#include "range/rangeelement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace didodave {

using kavoro3d::IContact;
using kavoro3d::IContactModel;

namespace {

// NaN counts as different even from NaN, so a NaN distance is treated as a change each time it is
// compared.
bool differs(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

// A new model of the prototype's kind with its property values and inheritance flags.
cmodels3d::ContactModel* copyModel(const cmodels3d::ContactModel& prototype) {
    cmodels3d::ContactModel* model = prototype.clone();
    const QStringList names = prototype.getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Property indices start at 1, so three names are visited as 1, 2 and 3.
    for (unsigned i = 1; i <= unsigned(names.size()); ++i) {
        model->setProperty(i, prototype.getProperty(i));
        model->setInheriting(i, prototype.isInheriting(i));
    }
    return model;
}

// Index 0 means the model has no such property. The caller supplies the error text, in which %1
// becomes the property and %2 the model name.
void applyProperty(cmodels3d::ContactModel& model, const QString& property, const QVariant& value,
                   const QString& unknown) {
    const unsigned i = model.getPropertyIndex(property, Qt::CaseInsensitive);
    if (!i) throw kavoro::Exception(unknown, property, model.getName());
    model.setProperty(i, value);
}

// Both refusals come before the flag is set, so a refused property keeps its inheritance as it
// was.
void applyInheritance(cmodels3d::ContactModel& model, const QString& property, bool inherit) {
    const unsigned i = model.getPropertyIndex(property, Qt::CaseInsensitive);
    if (!i)
        throw kavoro::Exception(QStringLiteral("Property %1 not recognized by contact model %2!"), property,
                                model.getName());
    if (!model.isInheritable(i))
        throw kavoro::Exception(QStringLiteral("Property %1 in contact model %2 does not support inheritance!"),
                                property, model.getName());
    model.setInheriting(i, inherit);
}

// The argument values of the method, placed by argument name, stored under its index.  An
// argument the method lacks is refused; with skip, it is handed to skip instead and the
// others are still placed.
void applyMethod(const cmodels3d::ContactModel& model, const QString& method,
                 const QList<QPair<QString, QVariant>>& arguments, QMap<unsigned, QVector<QVariant>>& methods,
                 const std::function<void(const kavoro::Exception&)>& skip = {}) {
    const QString name = model.getName();
    const unsigned m = model.isMethod(method, didodave::Settings::getCaseOr(Qt::CaseInsensitive));
    if (!m) throw kavoro::Exception(QStringLiteral("Method %1 not recognized by contact model %2!"), method, name);
    const QStringList argNames = model.getMethodArguments(m).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // There is one value per argument the method declares, and those not given stay invalid
    // variants. For arguments a, b, c with only c given as 5, the result is invalid, invalid, 5.
    QVector<QVariant> values(argNames.size());
    for (const auto& [given, value] : arguments) {
        qsizetype k = 0;
        while (k < argNames.size() && !kavoro::match(argNames[k], given, Qt::CaseSensitive)) ++k;
        if (k == argNames.size()) {
            // Method indices start at 1, so method 2 is element 1 of the list. Empty parts are
            // kept in this split so that positions still agree with indices.
            const QString methodName = model.getMethods().split(QLatin1Char(',')).value(qsizetype(m) - 1);
            const kavoro::Exception unknown(
                QStringLiteral("Argument %1 of method %2 not recognized in contact model %3 !"), given, methodName,
                name);
            if (!skip) throw unknown;
            skip(unknown);
            continue;
        }
        // An argument given twice keeps the later value.
        values[k] = value;
    }
    // Replaces the whole vector stored for this method; values from an earlier setting are not
    // merged in. Without skip, an unknown argument throws before this point and the map stays
    // unchanged.
    methods.insert(m, values);
}

} // namespace

CMAT::CMAT(QObject* parent) : QObject(parent) {}

CMAT::~CMAT() {
    for (CMATEntry* e : std::as_const(defaults_)) discard(e);
    defaults_.clear();
    discardNumbered();
}

// The slot owns its model, so both go together. The entry must not be null, though its model may
// be, and the caller must already have taken the entry out of its map or be about to clear that
// map.
void CMAT::discard(CMATEntry* entry) {
    delete entry->model;
    entry->model = nullptr;
    delete entry;
}

// Leaves the defaults and the cached maximum distance alone; clear recomputes that maximum itself
// afterwards.
void CMAT::discardNumbered() {
    for (CMATEntry* e : std::as_const(entries_)) discard(e);
    entries_.clear();
}

// This is the highest index in use, not the number of slots: slots 1, 2 and 10 give 10.
unsigned CMAT::getCMATSize() const { return entries_.isEmpty() ? 0 : entries_.lastKey(); }

const cmodels3d::ContactModel* CMAT::getModel(const Contact* contact) {
    const IContact* ic = static_cast<const IContact*>(contact->getIThing()->convertToType(IContact::typeId));
    // The loop runs over its own copy of the map, so a change to entries_ during a range test
    // cannot invalidate it. The slots themselves are shared, not copied.
    const QMap<unsigned, CMATEntry*> snapshot = entries_;
    CMATEntry* chosen = nullptr;
    for (CMATEntry* e : snapshot) {
        // The map is walked in ascending index order, so where ranges overlap the lowest index
        // wins.
        if (e->range.isIn(ic->getIThing())) {
            chosen = e;
            break;
        }
    }
    if (!chosen) chosen = defaultEntry(ic->getIThing()->getName());
    if (!chosen) return nullptr; // a type without default slot: the contact keeps what it has
    // The table passes its own contact on; the contact derives its own model from the slot's.
    auto* target = const_cast<Contact*>(contact);
    // The order matters: the method settings below go to the contact's own model, which this call
    // gives it, and the slot's signal runs in between. The model is fetched again for each method,
    // and a contact without one is passed over.
    target->setModel(chosen->model, true);
    chosen->signal.execute(&chosen->signalRange, target);
    for (auto it = chosen->methods.cbegin(); it != chosen->methods.cend(); ++it) {
        if (IContactModel* model = target->getModel()) model->setMethod(it.key(), it.value(), target);
    }
    // The answer is the slot's model, not the one the contact now holds.
    return chosen->model;
}

// Builds a complete new slot and only then puts it into the table. A named model comes from the
// model list; with no name, a replacement starts from the model already at the index, while an
// insertion has nothing to start from and is refused. Errors in properties, inheritance or methods
// are thrown before insertEntry, so the old slot survives them.
CMAT::CMATEntry* CMAT::addOrModifyEntry(unsigned index, Range* range, const QString& modelName,
                                        const PropertyList& properties, const MethodList& methods,
                                        const InheritanceList& inheritance, bool rangeGiven, bool insert,
                                        double distance) {
    const cmodels3d::ContactModel* prototype = nullptr;
    if (!modelName.isEmpty()) {
        prototype = cmlist_ ? cmlist_->find(modelName, Qt::CaseInsensitive) : nullptr;
    } else if (!insert) {
        if (CMATEntry* old = getCMATEntry(index)) prototype = old->model;
    }
    if (!prototype) throw kavoro::Exception(QStringLiteral("[CMAT:] Cannot assign contact model !"));

    // Held by the smart pointer because each of the apply calls below can throw; ownership passes
    // to the entry only once they have succeeded.
    std::unique_ptr<cmodels3d::ContactModel> model(copyModel(*prototype));

    if (!rangeGiven) {
        if (CMATEntry* old = getCMATEntry(index)) {
            // Writes the old slot's range into the caller's object, so the caller sees it too.
            // This has to come before insertEntry, which may delete the old slot.
            if (range) *range = old->range;
        }
    }

    // Starts empty: the new slot holds only the methods given in this call.
    QMap<unsigned, QVector<QVariant>> methodMap;
    for (const auto& [property, value] : properties)
        applyProperty(*model, property, value, QStringLiteral("Property %1 not recognized by Contact model %2!"));
    for (const auto& [property, inherit] : inheritance) applyInheritance(*model, property, inherit);
    for (const auto& [method, arguments] : methods) applyMethod(*model, method, arguments, methodMap);

    auto* entry = new CMATEntry();
    if (range) entry->range = *range;
    entry->model = model.release();
    entry->methods = methodMap;
    // Values above -1 count as given, so 0 is kept as 0, while -1 or less selects the model's own
    // default distance.
    entry->detectionDistance = distance > -1.0 ? distance : entry->model->getDefaultDetectionDistance();
    insertEntry(index, entry, insert);
    updateMaxDetectionDistance();
    return entry;
}

// Takes ownership of the entry. With insert false, a slot already at the index is deleted and
// replaced.
void CMAT::insertEntry(unsigned index, CMATEntry* entry, bool insert) {
    if (entries_.contains(index)) {
        if (!insert) {
            discard(entries_.take(index));
        } else {
            // Only the unbroken run starting at index moves up by one, and it moves from the top
            // down so that no slot is overwritten. With slots 3, 4, 5 and 8, inserting at 3 moves
            // 5 to 6, 4 to 5 and 3 to 4; the gap at 6 takes up the shift and 8 stays.
            unsigned last = index;
            while (entries_.contains(last + 1)) ++last;
            for (unsigned i = last + 1; i > index; --i) entries_.insert(i, entries_.take(i - 1));
        }
    }
    entries_.insert(index, entry);
}

void CMAT::updateMaxDetectionDistance() {
    // Starting from 0 means an empty table gives 0 and a negative distance never becomes the
    // maximum.
    double maximum = 0.0;
    for (const CMATEntry* e : std::as_const(entries_))
        if (!(maximum > e->detectionDistance)) maximum = e->detectionDistance;
    for (const CMATEntry* e : std::as_const(defaults_))
        if (!(maximum > e->detectionDistance)) maximum = e->detectionDistance;
    if (differs(maximum, maxDetectionDistance_)) {
        maxDetectionDistance_ = maximum;
        // Listeners get half the distance, so a maximum of 3 is sent as 1.5. The signal is sent
        // only on a change, after the member is updated.
        emit maxDetectionDistanceChanged(0.5 * maximum);
    }
}

// The value set here lasts until the next recomputation from the slots, which replaces it.
void CMAT::setMaxDetectionDistance(const double& d) {
    if (!differs(d, maxDetectionDistance_)) return;
    maxDetectionDistance_ = d;
    emit maxDetectionDistanceChanged(0.5 * d);
}

bool CMAT::removeEntry(unsigned index) {
    if (!entries_.contains(index)) return false;
    // Later slots keep their indices: removing 2 from 1, 2, 3 leaves 1 and 3.
    discard(entries_.take(index));
    updateMaxDetectionDistance();
    return true;
}

// Finds the slot by pointer among the numbered ones only, so null or a default slot answers false.
// The loop must end after the erase, which invalidates the iterator.
bool CMAT::removeCMATEntry(CMATEntry* entry) {
    if (!entry) return false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it.value() == entry) {
            entries_.erase(it);
            discard(entry);
            return true;
        }
    }
    return false;
}

// Default slots stay, so the maximum falls back to the largest default distance, or to 0 when
// there are none.
void CMAT::clear() {
    discardNumbered();
    updateMaxDetectionDistance();
}

void CMAT::initialize() { discardNumbered(); }

void CMAT::addDefaultContactType(const QString& s, const QString& cmname) {
    const cmodels3d::ContactModel* found = cmlist_ ? cmlist_->find(cmname, Qt::CaseInsensitive) : nullptr;
    // Leaving here also keeps whatever slot the type had before.
    if (!found) return; // callers name a model of the list
    auto* entry = new CMATEntry();
    entry->model = found->clone();
    entry->detectionDistance = entry->model->getDefaultDetectionDistance();
    // Keys are stored in lower case, so names that differ only in case share one slot.
    const QString key = s.toLower();
    // Taking a missing key gives a null pointer, so a new type needs no separate case.
    if (CMATEntry* old = defaults_.take(key)) discard(old);
    defaults_.insert(key, entry);
    updateMaxDetectionDistance();
}

// Stores a copy of e, so the caller still owns e and must free it. Because the old slot is deleted
// before e is read, e must be a separate entry, not the one stored under this type. The range of e
// is not carried over.
void CMAT::modifyDefaultModel(const QString& s, CMAT::CMATEntry* e) {
    const QString key = s.toLower();
    if (CMATEntry* old = defaults_.take(key)) discard(old);
    auto* entry = new CMATEntry();
    entry->model = e->model ? copyModel(*e->model) : nullptr;
    entry->detectionDistance = e->detectionDistance;
    entry->methods = e->methods;
    defaults_.insert(key, entry);
    updateMaxDetectionDistance();
}

// Takes ownership of the entry and deletes it once the signals have been sent. Receivers therefore
// have to finish with it, or copy it, during the emit; a queued connection would get a pointer to
// a deleted entry.
void CMAT::requestDefaultModelModification(CMATEntry* entry, const QString& type) {
    if (!type.isEmpty()) {
        emit modifyDefaultModelRequested(type, entry);
    } else {
        // The keys are copied out first because a receiver may replace default slots while the
        // loop is running.
        const QStringList types = defaults_.keys();
        for (const QString& key : types) emit modifyDefaultModelRequested(key, entry);
    }
    discard(entry);
}

// Works in one of three ways. With a model name, a new entry is built and offered by signal to the
// one type, or to each default when the type is empty. With only a type, that slot's model is
// edited in place and the first bad item throws. With neither, each default is edited in place and
// bad items become warnings.
void CMAT::modifyDefault(const QString& type, const QString& model, const PropertyList& properties,
                         const MethodList& methods, const InheritanceList& inheritance, double distance,
                         Parse* parse) {
    if (!model.isEmpty()) {
        const cmodels3d::ContactModel* found = cmlist_ ? cmlist_->find(model, Qt::CaseInsensitive) : nullptr;
        if (!found) throw kavoro::Exception(QStringLiteral("Contact model %1 was not found!"), model);
        std::unique_ptr<cmodels3d::ContactModel> copy(copyModel(*found));
        QMap<unsigned, QVector<QVariant>> methodMap;
        for (const auto& [property, value] : properties)
            applyProperty(*copy, property, value, QStringLiteral("Property %1 not recognized by contact model %2!"));
        for (const auto& [property, inherit] : inheritance) applyInheritance(*copy, property, inherit);
        for (const auto& [method, arguments] : methods) applyMethod(*copy, method, arguments, methodMap);
        auto* entry = new CMATEntry();
        entry->methods = methodMap;
        // The default distance must be read before the release on the next statement, after which
        // copy is null.
        entry->detectionDistance = distance > -1.0 ? distance : copy->getDefaultDetectionDistance();
        entry->model = copy.release();
        requestDefaultModelModification(entry, type);
        updateMaxDetectionDistance();
        return;
    }
    const QString propertyMessage = QStringLiteral("Property %1 not recognized by contact model %2!");
    if (!type.isEmpty()) {
        CMATEntry* slot = defaultEntry(type);
        // Only existing default slots can be edited this way; an unknown type is refused, not
        // added.
        if (!slot) throw kavoro::Exception(QStringLiteral("Contact type %1 not recognized by CMAT command!"), type);
        for (const auto& [property, value] : properties) applyProperty(*slot->model, property, value, propertyMessage);
        for (const auto& [property, inherit] : inheritance) applyInheritance(*slot->model, property, inherit);
        // Works directly on the slot's method map, so settings for other methods are kept.
        for (const auto& [method, arguments] : methods) applyMethod(*slot->model, method, arguments, slot->methods);
        updateMaxDetectionDistance();
        return;
    }
    // Every default in turn; a failing item is a warning and the rest go on.
    const auto warn = [parse](const kavoro::Exception& e) {
        // Without a parser to report to, the warning is dropped and the work still goes on.
        if (parse) parse->warning(1, e.message()); // the text as the error gave it
    };
    const auto attempt = [&](const auto& step) {
        try {
            // Each item runs in its own try block, so one model lacking a property does not keep
            // the remaining items or defaults from being handled. Only kavoro::Exception is
            // caught; other errors pass through.
            step();
        } catch (const kavoro::Exception& e) {
            warn(e);
        }
    };
    for (CMATEntry* slot : std::as_const(defaults_)) {
        // Each pair is taken by reference, not by structured binding: the lambdas capture it.
        for (const auto& item : properties)
            attempt([&] { applyProperty(*slot->model, item.first, item.second, propertyMessage); });
        for (const auto& item : inheritance)
            attempt([&] { applyInheritance(*slot->model, item.first, item.second); });
        // An argument the default's method lacks is skipped with its warning; the method keeps
        // the arguments it has.
        for (const auto& item : methods)
            attempt([&] { applyMethod(*slot->model, item.first, item.second, slot->methods, warn); });
    }
    updateMaxDetectionDistance();
}

void CMAT::removeDefaultContactType(const QString& s) {
    // An unknown type gives a null pointer and nothing is deleted.
    if (CMATEntry* old = defaults_.take(s.toLower())) discard(old);
    updateMaxDetectionDistance();
}

namespace {

// In modes other than save and restore the value is left untouched.
void archiveVariant(kavoro::IArchive& archive, QVariant& value) {
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        ds << value;
    } else if (archive.isRestore()) {
        kavoro::checkVariant(archive);
        ds >> value;
    }
}

} // namespace

void CMAT::archiveMethods(kavoro::IArchive& archive, QMap<unsigned, QVector<QVariant>>& methods) {
    // The old settings go first, so a restore does not mix them with those read from the archive.
    if (archive.isRestore()) methods.clear();
    // In a restore this starts as 0 and is overwritten by the stored count.
    qint32 count = qint32(methods.size());
    archive & count;
    const auto archiveVector = [&](QVector<QVariant>& values) {
        qint32 n = qint32(values.size());
        archive & n;
        if (archive.isRestore()) {
            // The sign is tested before the cast, which would turn -1 into a huge unsigned count.
            // Both checks come before the vector is resized to the stored number.
            if (n < 0) throw kavoro::Exception(QStringLiteral("Damaged method settings in the assignment table."));
            kavoro::checkCount(archive, quint64(n), 4);
            values.resize(n);
        }
        for (QVariant& v : values) archiveVariant(archive, v);
    };
    if (archive.isRestore()) {
        if (count < 0) throw kavoro::Exception(QStringLiteral("Damaged method settings in the assignment table."));
        kavoro::checkCount(archive, quint64(count), 8);
        for (qint32 k = 0; k < count; ++k) {
            quint32 index = 0;
            archive & index;
            QVector<QVariant> values;
            archiveVector(values);
            methods.insert(index, values);
        }
        return;
    }
    // Map keys cannot be changed in place, so index and values pass through the archive as copies
    // and are gathered in a new map. Only a remap takes that map over; a save leaves the settings
    // as they are.
    QMap<unsigned, QVector<QVariant>> rebuilt;
    for (auto it = methods.begin(); it != methods.end(); ++it) {
        quint32 index = it.key();
        QVector<QVariant> values = it.value();
        archive & index;
        archiveVector(values);
        rebuilt.insert(index, values);
    }
    if (archive.isRemap()) methods = rebuilt;
}

void CMAT::archive(kavoro::IArchive& archive) {
    archive.version(0, "CMAT");
    // Passed through the archive in each mode, ahead of the slots. A restore takes the stored
    // maximum as it is, without recomputing it or sending the signal.
    archive & maxDetectionDistance_;
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        // Save and restore are separate code paths and must agree on the order: count, then for
        // each slot its index, range, signal range, label, distance, methods and model.
        ds << qint64(entries_.size());
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            CMATEntry* e = it.value();
            kavoro::checkSave(archive);
            ds << qint32(it.key());
            e->range.archive(archive);
            e->signalRange.archive(archive);
            archive & e->label;
            archive & e->detectionDistance;
            archiveMethods(archive, e->methods);
            cmlist_->archiveModel(archive, e->model, nullptr);
        }
        kavoro::checkSave(archive);
        ds << qint64(defaults_.size());
        for (auto it = defaults_.begin(); it != defaults_.end(); ++it) {
            CMATEntry* e = it.value();
            kavoro::checkSave(archive);
            // A default slot is written under its type key instead of an index, and has no block
            // of method settings here or in the restore.
            ds << it.key();
            e->range.archive(archive);
            e->signalRange.archive(archive);
            archive & e->label;
            archive & e->detectionDistance;
            cmlist_->archiveModel(archive, e->model, nullptr);
        }
        return;
    }
    // A mode that is neither save nor restore ends here, with the slots untouched.
    if (!archive.isRestore()) return;

    // The old table is dropped before reading, so a restore that throws midway leaves only the
    // slots read up to then.
    discardNumbered();
    for (CMATEntry* e : std::as_const(defaults_)) discard(e);
    defaults_.clear();
    qint64 count = 0;
    kavoro::checkRestore(archive);
    ds >> count;
    if (count < 0) throw kavoro::Exception(QStringLiteral("Damaged assignment table: %1 slots."), count);
    kavoro::checkCount(archive, quint64(count), 4);
    for (qint64 k = 0; k < count; ++k) {
        // Frees the entry if one of the reads below throws.
        auto entry = std::make_unique<CMATEntry>();
        quint32 index = 0;
        archive & index;
        entry->range.archive(archive);
        entry->signalRange.archive(archive);
        archive & entry->label;
        archive & entry->detectionDistance;
        archiveMethods(archive, entry->methods);
        entry->model = cmlist_->archiveModel(archive, nullptr, nullptr);
        // Index 0 is not kept, but its slot is still read in full so that the stream stands at the
        // start of the next one.
        if (index == 0) {
            discard(entry.release());
            continue;
        }
        // Should an index occur twice, the later slot replaces the earlier one.
        insertEntry(index, entry.release(), false);
    }
    kavoro::checkRestore(archive);
    ds >> count;
    if (count < 0) throw kavoro::Exception(QStringLiteral("Damaged assignment table: %1 default slots."), count);
    kavoro::checkCount(archive, quint64(count), 4);
    for (qint64 k = 0; k < count; ++k) {
        QString key;
        kavoro::checkRestore(archive);
        ds >> key;
        auto entry = std::make_unique<CMATEntry>();
        // The save path writes a range for default slots too, so it has to be read to reach the
        // fields after it.
        Range unused;
        unused.archive(archive); // a default slot keeps no range of its own
        entry->signalRange.archive(archive);
        archive & entry->label;
        archive & entry->detectionDistance;
        entry->model = cmlist_->archiveModel(archive, nullptr, nullptr);
        // The key is used exactly as stored, and a repeated key keeps the last slot.
        if (CMATEntry* old = defaults_.take(key)) discard(old);
        defaults_.insert(key, entry.release());
    }
}

namespace {

// A property of a slot's model as the listings show it.
struct CmatShownProperty {
    QString name;
    QString value;
    bool inheritable = false;
    bool inheriting = false;
};

// The writable properties of the model, in property order, for no contact.
QList<CmatShownProperty> cmatShownProperties(const cmodels3d::ContactModel* model) {
    QList<CmatShownProperty> shown;
    if (!model) return shown;
    const QStringList names = model->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (unsigned i = 1; i <= unsigned(names.size()); ++i) {
        if (model->getPropertyReadOnly(i)) continue;
        CmatShownProperty p;
        // Property i has its name at position i - 1, so property 1 takes names[0]. Skipped
        // read-only properties do not shift this, since i counts them as well.
        p.name = names[qsizetype(i) - 1];
        p.value = model->getProperty(i).toString();
        p.inheritable = model->isInheritable(i);
        // The flag is asked for only where inheritance is supported, and is false otherwise.
        p.inheriting = p.inheritable && model->isInheriting(i);
        shown.append(p);
    }
    return shown;
}

// One cell: the text cut to the width, written in a field of that width, the stream's field
// width restored after it.
void cmatCell(QTextStream& stream, const QString& text, int width) {
    const int old = stream.fieldWidth();
    // The width applies to whatever is written next, so it is set for the cell alone; otherwise
    // the single blanks between columns would be padded too.
    stream.setFieldWidth(width);
    stream << kavoro::clip(text, width);
    stream.setFieldWidth(old);
}

template <typename T>
void cmatNumberCell(QTextStream& stream, const T& value, int width) {
    const int old = stream.fieldWidth();
    stream.setFieldWidth(width);
    // The field width is only a minimum, so a number longer than the column is printed in full and
    // pushes the rest of the row to the right.
    stream << value;
    stream.setFieldWidth(old);
}

// The name and value cells of a property, and its flag cell when it has one.
void cmatPropertyCells(QTextStream& stream, const CmatShownProperty& p, bool withFlag) {
    cmatCell(stream, p.name, 15);
    stream << ' ';
    cmatCell(stream, p.value, 15);
    if (withFlag) {
        stream << ' ';
        cmatCell(stream, kavoro::toQString(p.inheriting, QStringLiteral("on,off")), 15);
    }
}

} // namespace

void CMAT::listDefault(kavoro::TextStream& stream) const {
    const kavoro::TextStream::Pagination page(stream, QStringLiteral("CMAT/default"));
    {
        // The header object lives only for the two heading lines, ending with this block before
        // the first row is written.
        const kavoro::TextStream::Header header(stream);
        stream << "     Contact Type           Contact Model           Detect. Dist.         Property          Value        "
                  "Inheritance  "
               << Qt::endl;
        stream << "---------------------- ----------------------- ----------------------- --------------- --------------- "
                  "---------------"
               << Qt::endl;
    }
    // The map's order lists the types alphabetically by key. The cell widths 22, 23, 23 and 15
    // match the dashes of the heading and have to change together with them.
    for (auto it = defaults_.cbegin(); it != defaults_.cend(); ++it) {
        const CMATEntry* e = it.value();
        const QList<CmatShownProperty> shown = cmatShownProperties(e->model);
        cmatCell(stream, it.key(), 22);
        stream << ' ';
        cmatCell(stream, e->model ? e->model->getName() : QString(), 23);
        stream << ' ';
        cmatNumberCell(stream, e->detectionDistance, 23);
        stream << ' ';
        // The first property shares the row with the type, model and distance. A slot without
        // writable properties, or without a model, still gets this one row.
        if (!shown.isEmpty()) cmatPropertyCells(stream, shown[0], shown[0].inheritable);
        stream << Qt::endl;
        // The remaining properties get a row each, with the first three columns blank, so four
        // properties take four rows.
        for (qsizetype j = 1; j < shown.size(); ++j) {
            cmatCell(stream, QStringLiteral(" "), 22);
            stream << ' ';
            cmatCell(stream, QStringLiteral(" "), 23);
            stream << ' ';
            cmatCell(stream, QStringLiteral(" "), 23);
            stream << ' ';
            cmatPropertyCells(stream, shown[j], shown[j].inheritable);
            stream << Qt::endl;
        }
    }
}

void CMAT::listEntries(kavoro::TextStream& stream) const {
    const kavoro::TextStream::Pagination page(stream, QStringLiteral("CMAT/entries"));
    {
        const kavoro::TextStream::Header header(stream);
        stream << "     Index                Range                                          Range Elements          "
                  "      Model        Property          Value      Inheritance"
               << Qt::endl;
        stream << "---------- -------------------- ------------------------------------------------------- "
                  "-------------------- --------------- --------------- ---------------"
               << Qt::endl;
    }
    // The range elements cell of element k: the element's own text (which begins with its
    // indent, as in a range listing), cut to the column's 55 characters and filled with blanks
    // up to them, then the separator; a missing element gives the blank cell.
    const auto elementCell = [&stream](const Range& range, int k) {
        if (const didodave::RangeElement* element = k < range.getNumberOfElements() ? range.getElement(k) : nullptr) {
            QString text;
            {
                QTextStream cell(&text);
                element->print(cell);
            }
            const int old = stream.fieldWidth();
            // The width is 0 here because leftJustified has already filled the text to 55; this
            // keeps the blanks on the right whatever alignment the stream has, and the separator
            // one character wide.
            stream.setFieldWidth(0);
            stream << kavoro::clip(text, 55).leftJustified(55, QLatin1Char(' ')) << ' ';
            stream.setFieldWidth(old);
            return;
        }
        cmatCell(stream, QStringLiteral(" "), 55);
        stream << ' ';
    };
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const CMATEntry* e = it.value();
        const QList<CmatShownProperty> shown = cmatShownProperties(e->model);
        // The positions of the inheritable properties among the shown ones, used in turn.
        QList<qsizetype> notes;
        // With inheritable properties at positions 0 and 2, notes holds 0 and 2: row 0 prints a
        // flag and moves nextNote on, row 1 prints none, and row 2 prints the second.
        for (qsizetype j = 0; j < shown.size(); ++j)
            if (shown[j].inheritable) notes.append(j);
        qsizetype nextNote = 0;
        // Range elements and properties run down side by side, so the longer list sets the number
        // of rows: 2 elements and 5 properties take 5 rows, the last three with a blank element
        // cell. With both lists empty, the loop still prints one row for the index and range name.
        const qsizetype rows = std::max<qsizetype>(e->range.getNumberOfElements(), shown.size());
        for (qsizetype j = 0; j < std::max<qsizetype>(rows, 1); ++j) {
            if (j == 0) {
                cmatNumberCell(stream, it.key(), 10);
                stream << ' ';
                cmatCell(stream, e->range.getName(), 20);
            } else {
                cmatCell(stream, QStringLiteral(" "), 10);
                stream << ' ';
                cmatCell(stream, QStringLiteral(" "), 20);
            }
            stream << ' ';
            elementCell(e->range, int(j));
            cmatCell(stream, j == 0 && e->model ? e->model->getName() : QStringLiteral(" "), 20);
            stream << ' ';
            // Rows beyond the last property stop after the blank model column.
            if (j < shown.size()) {
                const bool flag = nextNote < notes.size() && notes[nextNote] == j;
                if (flag) ++nextNote;
                cmatPropertyCells(stream, shown[j], flag);
            }
            stream << Qt::endl;
        }
    }
}

} // namespace didodave
