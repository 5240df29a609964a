#pragma once
// The holder of the one Skev interpreter, and the base of libraries of intrinsic Skev
// functions.

#include "skev/iskev.h"

#include "ostrel005_64/avect.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>

namespace kavoro {
class BlockMemory;
}

namespace kavoro3d {

using kavoro::ISkev;
using kavoro::ISkevArguments;
using kavoro::ISkevLibrary;
using kavoro::ISkevParam;

// Constructing the proxy loads the interpreter (the plug-in "skev"); destroying it ends the
// interpreter.  Only one proxy may exist at a time.
class SkevProxy {
public:
    // Raises "Multiple Skev objects constructed!" while a proxy or an interpreter exists, and
    // the loader's exception when the plug-in cannot be loaded.
    SkevProxy();
    ~SkevProxy();
    SkevProxy(const SkevProxy&) = delete;
    // Copies nothing.
    SkevProxy& operator=(const SkevProxy&) { return *this; }

    // The interpreter; null when none is loaded.
    static ISkev* instance() { return skev_instance_; }
    static SkevProxy* proxyInstance() { return proxy_instance_; }
    // Hands the library to the interpreter; without one nothing happens.
    static void registerLibrary(ISkevLibrary* library);
    static void unregisterLibrary(const QString& name);

private:
    static ISkev* skev_instance_;
    static SkevProxy* proxy_instance_;
};

// Base of a library of intrinsic functions: its identity and descriptions, and the argument
// helpers that intrinsic functions with vectors or an optional degree of freedom need.
class SkevLibrary : public ISkevLibrary {
public:
    SkevLibrary(quint32 id, const QString& name, int numArguments, bool readOnly, const QString& returnDesc,
                const QString& argumentDesc);
    SkevLibrary(const SkevLibrary& other) = default;
    SkevLibrary& operator=(const SkevLibrary& other) = default;

    QStringList createIntrinsics(ISkev* skev) override;
    quint32 getID() const override { return id_; }
    QString getName() const override { return name_; }
    bool getReadOnly() const override { return readOnly_; }
    int getNumArguments() const override { return numArguments_; }
    QString getReturnDesc() const override { return returnDesc_; }
    QString getArgumentDesc() const override { return argumentDesc_; }
    bool willSave() const override { return false; }
    void archiveLibrary(kavoro::IArchive& archive) override;
    void reset() override;
    void destroy() override { delete this; }
    ~SkevLibrary() override = default;
    QStringList createTypes(ISkev* skev) override;

    // The optional degree-of-freedom argument at position (the last one): true, with dof
    // its 0-based value within 0..dimensions, when present.  Raises "Too many arguments to
    // function %1." when more arguments follow it.
    bool getDOF(const ISkevArguments& arguments, unsigned& dof, unsigned dimensions, int position) const;
    // result becomes the vector, or its component that the argument at position selects.
    void setDOF(const ISkevArguments& arguments, ISkevParam& result, const kavoro::Vector3<double>& vector,
                int position) const;
    void setDOF(const ISkevArguments& arguments, ISkevParam& result, const kavoro::AVector3<double>& vector,
                int position) const;
    // The optional selector (1 or 2) after count arguments: true for 1 or when absent.
    bool getVDof(const ISkevArguments& arguments, int count) const;
    int argIsVect(const ISkevArguments& arguments, int position, kavoro::Vector3<double>* vector) const;
    kavoro::Vector3<double> argToVect(const ISkevArguments& arguments, int position, int* next) const;
    static kavoro::Vector3<double> toDVect(const ISkevParam& param);
    static kavoro::AVector3<double> toDAVect(const ISkevParam& param);

private:
    quint32 id_;
    QString name_;
    int numArguments_;
    bool readOnly_;
    QString returnDesc_;
    QString argumentDesc_;
    QString further_;
};

bool isVect(const ISkevParam& param);
bool isAVect(const ISkevParam& param);
kavoro::Vector3<double> toDVect(const ISkevParam& param);
kavoro::AVector3<double> toDAVect(const ISkevParam& param);

// The block pool that the library's clients allocate atomic list nodes from.
extern kavoro::BlockMemory* atomicListBlockMemory;

} // namespace kavoro3d
