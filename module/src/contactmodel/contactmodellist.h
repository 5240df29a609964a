#pragma once
// The registry of the contact models of one contact class: prototypes by name (built-in
// ones registered by the host, others loaded from plug-in files), the name tables of their
// properties, energies and methods, and the saving and restoring of one contact's model.

#include "command/pluginlist.h"
#include "contact/cmat.h"
#include "contactmodel/icontactmodellist.h"

#include "tamblin005_64/contactmodel.h"

#include <QHash>
#include <QMap>
#include <QObject>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {
class IContact;
}

// The class answers its meta-object names as hosts look it up: "didodave::ContactModelList",
// with its plug-in list part as "PluginList<ContactModel>" and its interface part as
// "IContactModelList"; the rest of the library knows it as kavoro3d::ContactModelList.
namespace didodave {

using cmodels3d::ContactModel;
using kavoro::PluginList;
using kavoro3d::IContact;
using kavoro3d::IContactModelList;

class ContactModelList : public QObject, public PluginList<ContactModel>, public IContactModelList {
    Q_OBJECT
public:
    // The property names of models, each list sorted by localeAwareCompare, each name once.
    struct PropertyNameLists {
        QStringList all, allReadOnly;
        QStringList nonStringVector, nonStringVectorReadOnly;
        QStringList string, stringReadOnly;
        QStringList vector, vectorReadOnly;
    };

    explicit ContactModelList(QObject* parent = nullptr);
    ~ContactModelList() override;

    // Registers the prototype (the list owns it) and fills the name tables; null when a model
    // of that name (without regard to case) is registered already, the new one destroyed.
    cmodels3d::ContactModel* add(cmodels3d::ContactModel* model, bool plugin) override;
    // Loads one plug-in model; a plain name is looked for in the plug-in folders
    // (plugins/cmodels beside the program, then the tests' own).
    cmodels3d::ContactModel* load(const QString& name, unsigned flags, QString* message) override;
    // The path of a plug-in file of contact models: in the first plug-in folder that holds it,
    // else in the program's own.
    static QString pluginFile(const QString& file);

    // The contact model assignment table of the class, held by the list.
    CMAT& cmat() { return cmat_; }
    const CMAT& cmat() const { return cmat_; }

    // The registered model of the name, or null; never loads a plug-in.
    virtual const cmodels3d::ContactModel* find(const QString& name, Qt::CaseSensitivity cs) const;
    virtual QStringList allEnergies() const { return energyNames_; }
    virtual quint32 getEnergyIndex(const QString& model, const QString& energy, Qt::CaseSensitivity cs);

    QStringList allModels() const override;
    QStringList allProperties(const QString& model, bool all) const override;
    QStringList nonStringVectorProperties(const QString& model, bool all) const override;
    QStringList stringProperties(const QString& model, bool all) const override;
    QStringList vectorProperties(const QString& model, bool all) const override;
    quint32 getPropertyIndex(const QString& model, const QString& property, Qt::CaseSensitivity cs) override;
    QStringList allMethods() const override { return methodNames_; }
    quint32 getMethodIndex(const QString& model, const QString& method, Qt::CaseSensitivity cs) override;
    QStringList getMethodArguments(const QString& model, const QString& method) const override;
    QStringList getAllMethodArguments(const QString& method) const override;

    // The list's part of the model state: its assignment table.  The models registered in
    // the list are not saved: they are registered again before a restore.
    void archive(kavoro::IArchive& archive);

    // Saves the given model (or only an absence flag for null) and answers it; restoring
    // destroys the given model and answers a new one built from the record, or null.
    // Problems while restoring go to the archive's warnings.
    cmodels3d::ContactModel* archiveModel(kavoro::IArchive& archive, cmodels3d::ContactModel* model,
                                          IContact* contact = nullptr);

private:
    using IndexHash = QHash<QString, quint32>;
    using IndexTable = QHash<QString, IndexHash>;

    const PropertyNameLists* listsOf(const QString& model) const;
    static quint32 lookupIndex(const IndexTable& exact, const IndexTable& lower, const QString& model,
                               const QString& name, Qt::CaseSensitivity cs);

    PropertyNameLists allModelLists_;
    QMap<QString, PropertyNameLists> modelLists_;
    QStringList energyNames_;
    IndexTable propertyIndices_, propertyIndicesLower_;
    IndexTable energyIndices_, energyIndicesLower_;
    QStringList methodNames_;
    IndexTable methodIndices_, methodIndicesLower_;
    QHash<QString, QHash<QString, QStringList>> methodArguments_;
    QHash<QString, QStringList> mergedMethodArguments_;
    CMAT cmat_; // destroyed first, before the prototypes
};

} // namespace didodave

namespace kavoro3d {
using didodave::ContactModelList;
}
