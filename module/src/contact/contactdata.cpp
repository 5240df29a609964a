/*
 * Keeps the contact classes in two parallel structures: byName_ turns a name into an index, and
 * that index is the position of the class's entry in classes_. Entries are only appended until the
 * destructor clears them, so an index once handed out stays valid for the registry's lifetime.
 * Lookups by name resolve to the entry first and then pick its container, model list or assignment
 * table. The archive carries neither names, indices nor the default class, just the entries one
 * after another.
 */
#include "contact/contactdata.h"

#include "contact/allcontactcontainer.h"
#include "contact/cmat.h"
#include "contact/icontainercontact.h"
#include "contactmodel/contactmodellist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/iparse.h"

namespace kavoro3d {

ContactClassData::ContactClassData()
    : allCon_(std::make_unique<AllContactContainer>()), cmlist_(std::make_unique<ContactModelList>()) {}

ContactClassData::~ContactClassData() {
    // The explicit resets keep the model list going before the container, even if the members were
    // ever declared in another order.
    cmlist_.reset();
    allCon_.reset();
}

void ContactClassData::archive(kavoro::IArchive& archive) {
    archive.version(0, "ContactClassData");
    allCon_->archive(archive);
    cmlist_->archive(archive);
}

} // namespace kavoro3d

namespace didodave {

ContactData* ContactData::global_ = nullptr;

void ContactData::archive(kavoro::IArchive& archive) {
    archive.version(0, "ContactData");
    for (auto& c : classes_) c->archive(archive);
}

ContactData::ContactData(QObject* parent) : QObject(parent) { global_ = this; }

ContactData::~ContactData() {
    for (auto& c : classes_) c.reset();
    classes_.clear();
    byName_.clear();
    // A registry created later has already taken over instance(), and destroying this one must not
    // clear that pointer.
    if (global_ == this) global_ = nullptr;
}

int ContactData::registerNew(const QString& name) {
    const int index = int(classes_.size());
    // The index is taken before the entry is appended, so it equals the position the entry lands
    // in: 0 for the first class, 1 for the second. An insert under a known name would overwrite
    // its index, which is why findOrRegisterClass looks the name up first.
    byName_.insert(name, index);
    auto data = std::make_unique<ContactClassData>();
    // The list lives on the heap, so this pointer stays good when classes_ grows and moves its
    // owners.
    data->cmlist()->cmat().cmlist(data->cmlist());
    classes_.push_back(std::move(data));
    return index;
}

int ContactData::findOrRegisterClass(const QString& name) {
    const auto it = byName_.constFind(name);
    return it != byName_.constEnd() ? it.value() : registerNew(name);
}

int ContactData::registerContacts(IContainerContact* container, bool setDefault) {
    const int index = findOrRegisterClass(container->getContactClassName());
    ContactClassData* data = classData(index);
    data->allCon()->registerContainerContact(container);
    container->setContactClassData(data);
    if (setDefault) {
        const QString name = container->getContactClassName();
        if (!byName_.contains(name))
            throw kavoro::Exception(QStringLiteral("Contact Class %1 not registered with Contact module"), name);
        defaultName_ = name;
        defaultIndex_ = byName_.value(name);
    }
    return index;
}

void ContactData::defaultClass(const QString& name) {
    if (!byName_.contains(name))
        throw kavoro::Exception(QStringLiteral("Contact Class %1 not registered with Contact module"), name);
    defaultName_ = name;
    defaultIndex_ = byName_.value(name);
}

int ContactData::findClass(const kavoro::IParse& parse) const {
    const QStringList names = classNames();
    unsigned position = unsigned(defaultIndex_ < 0 ? 0 : defaultIndex_);
    if (names.isEmpty() || parse.isKeyword(names.join(QLatin1Char(',')), &position) != kavoro::IParse::Ok)
        return defaultIndex_;
    if (position < 1 || position > unsigned(names.size())) return defaultIndex_;
    // The position counts from 1 in the map's sorted key order, not in registration order. With
    // "thermal" registered first (index 0) and "mechanical" second (index 1), position 1 means
    // names[0], "mechanical", and the answer is 1.
    return byName_.value(names[qsizetype(position) - 1]);
}

int ContactData::classIndex(const QString& name) const { return byName_.value(name, -1); }

QString ContactData::className(int index) const {
    // The map is keyed by name, so an index is found by a linear search; an unknown one, such as
    // -1, gives a null string.
    for (auto it = byName_.cbegin(); it != byName_.cend(); ++it)
        if (it.value() == index) return it.key();
    return QString();
}

QStringList ContactData::classNames() const { return byName_.keys(); }

ContactClassData* ContactData::classData(const QString& name) const {
    const auto it = byName_.constFind(name);
    if (it == byName_.constEnd()) throw kavoro::Exception(QStringLiteral("Contact class %1 not registered"), name);
    return classData(it.value());
}

AllContactContainer* ContactData::allContacts(const QString& name) const { return classData(name)->allCon(); }
ContactModelList* ContactData::cmlist(const QString& name) const { return classData(name)->cmlist(); }
CMAT* ContactData::cmat(const QString& name) const { return &classData(name)->cmlist()->cmat(); }
AllContactContainer* ContactData::allContacts(int index) const { return classData(index)->allCon(); }
ContactModelList* ContactData::cmlist(int index) const { return classData(index)->cmlist(); }
CMAT* ContactData::cmat(int index) const { return &classData(index)->cmlist()->cmat(); }

} // namespace didodave
