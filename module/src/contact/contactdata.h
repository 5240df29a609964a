#pragma once
// The registry of contact classes: each class, known by its name and its index, owns the
// container of all its contacts and its contact model list (with the class's assignment
// table).  Modules register their typed contact containers with the class they belong to.

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace kavoro {
class IArchive;
class IParse;
} // namespace kavoro

namespace didodave {
class CMAT;
class ContactModelList;
}

namespace kavoro3d {

using didodave::CMAT;
using didodave::ContactModelList;
class AllContactContainer;
class IContainerContact;

class ContactClassData {
public:
    // A new, empty container of all contacts and a new model list, its table tied to it.
    ContactClassData();
    virtual ~ContactClassData();
    ContactClassData(const ContactClassData&) = delete;
    ContactClassData& operator=(const ContactClassData&) = delete;

    AllContactContainer* allCon() { return allCon_.get(); }
    const AllContactContainer* allCon() const { return allCon_.get(); }
    ContactModelList* cmlist() { return cmlist_.get(); }
    const ContactModelList* cmlist() const { return cmlist_.get(); }
    // The container's record, then the model list's (with the class's table).
    virtual void archive(kavoro::IArchive& archive);

private:
    std::unique_ptr<AllContactContainer> allCon_;
    std::unique_ptr<ContactModelList> cmlist_; // destroyed before the container
};

} // namespace kavoro3d

namespace didodave {

using kavoro3d::AllContactContainer;
using kavoro3d::ContactClassData;
using kavoro3d::IContainerContact;

class ContactData : public QObject {
    Q_OBJECT
public:
    explicit ContactData(QObject* parent = nullptr);
    ~ContactData() override;

    static ContactData* instance() { return global_; }

    // Registrations survive a model reset.
    void preResetModel() {}
    void resetModel() {}

    // The index of the class, registering it first when it is new (names match exactly).
    int findOrRegisterClass(const QString& name);
    // Files the typed container with its class (registered when new), hands it its class's
    // entry and, with setDefault, makes that class the default.  Answers the class index.
    int registerContacts(IContainerContact* container, bool setDefault);
    // Makes a registered class the default; throws Exception for an unknown name.
    void defaultClass(const QString& name);

    // The class named by an optional keyword at the parser's token, else the default (-1
    // without one).
    int findClass(const kavoro::IParse& parse) const;
    int classIndex(const QString& name) const;
    QString className(int index) const;
    QStringList classNames() const;
    int defaultClassIndex() const { return defaultIndex_; }
    QString defaultClassName() const { return defaultName_; }

    // By name: throws Exception "Contact class %1 not registered" for an unknown name.
    ContactClassData* classData(const QString& name) const;
    AllContactContainer* allContacts(const QString& name) const;
    ContactModelList* cmlist(const QString& name) const;
    CMAT* cmat(const QString& name) const;
    // By index: the index must name a registered class.
    ContactClassData* classData(int index) const { return classes_[std::size_t(index)].get(); }
    AllContactContainer* allContacts(int index) const;
    ContactModelList* cmlist(int index) const;
    CMAT* cmat(int index) const;

    // Every class in index order; a restore needs the same classes registered in the same
    // order.
    void archive(kavoro::IArchive& archive);

private:
    int registerNew(const QString& name);

    static ContactData* global_;
    QMap<QString, int> byName_;
    QString defaultName_;
    int defaultIndex_ = -1;
    std::vector<std::unique_ptr<ContactClassData>> classes_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::ContactData;
}
