#pragma once
// The name and index queries of the contact models of one contact class.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kavoro3d {

class IContactModelList {
public:
    // Every registered model name, in plain string order.
    virtual QStringList allModels() const = 0;
    // Property names of the model (of all models for an empty name), sorted; with all false
    // only the read-only ones.  The three kinds: numeric, string and vector properties.
    virtual QStringList allProperties(const QString& model, bool all) const = 0;
    virtual QStringList nonStringVectorProperties(const QString& model, bool all) const = 0;
    virtual QStringList stringProperties(const QString& model, bool all) const = 0;
    virtual QStringList vectorProperties(const QString& model, bool all) const = 0;
    // 1-based index of the property in the model (matched exactly), 0 when absent.
    virtual quint32 getPropertyIndex(const QString& model, const QString& property, Qt::CaseSensitivity cs) = 0;
    virtual QStringList allMethods() const = 0;
    virtual quint32 getMethodIndex(const QString& model, const QString& method, Qt::CaseSensitivity cs) = 0;
    virtual QStringList getMethodArguments(const QString& model, const QString& method) const = 0;
    // The argument names of the method over every model that has it.
    virtual QStringList getAllMethodArguments(const QString& method) const = 0;

protected:
    virtual ~IContactModelList() = default;
};

} // namespace kavoro3d
