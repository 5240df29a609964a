#include "skevproxy.h"

#include "core/ident.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QFileInfo>

#include <memory>

namespace kavoro3d {

using kavoro::Exception;

ISkev* SkevProxy::skev_instance_ = nullptr;
SkevProxy* SkevProxy::proxy_instance_ = nullptr;

namespace {
// Built when the library loads and gone when it unloads.
std::unique_ptr<kavoro::BlockMemory> atomicListPool(new kavoro::BlockMemory(102400, "atomicListBlockMemory"));
} // namespace

kavoro::BlockMemory* atomicListBlockMemory = atomicListPool.get();

SkevProxy::SkevProxy() {
    if (skev_instance_ || proxy_instance_) throw Exception(QStringLiteral("Multiple Skev objects constructed!"));
    proxy_instance_ = this;
    try {
        const QString file = kavoro::dynamic::expandPattern(QStringLiteral("skev"), QString(), 5);
        const QString registry = Ident::exists() ? Ident::instance().getRegistryString() : QString();
        skev_instance_ = static_cast<ISkev*>(
            kavoro::dynamic::createInstance(QFileInfo(file), QStringLiteral("skev"), 5, 15, registry));
    } catch (...) {
        // The proxy slot is cleared too, so that a later attempt may load the interpreter.
        skev_instance_ = nullptr;
        proxy_instance_ = nullptr;
        throw;
    }
}

SkevProxy::~SkevProxy() {
    if (proxy_instance_ == this) proxy_instance_ = nullptr;
    if (skev_instance_) {
        skev_instance_->destroy();
        skev_instance_ = nullptr;
    }
}

void SkevProxy::registerLibrary(ISkevLibrary* library) {
    if (skev_instance_) skev_instance_->registerLibrary(library);
}

void SkevProxy::unregisterLibrary(const QString& name) {
    if (skev_instance_) skev_instance_->unregisterLibrary(name);
}

SkevLibrary::SkevLibrary(quint32 id, const QString& name, int numArguments, bool readOnly, const QString& returnDesc,
                         const QString& argumentDesc)
    : id_(id), name_(name), numArguments_(numArguments), readOnly_(readOnly), returnDesc_(returnDesc),
      argumentDesc_(argumentDesc) {}

QStringList SkevLibrary::createIntrinsics(ISkev*) { return QStringList(); }
QStringList SkevLibrary::createTypes(ISkev*) { return QStringList(); }
void SkevLibrary::archiveLibrary(kavoro::IArchive&) {}
void SkevLibrary::reset() {}

bool SkevLibrary::getDOF(const ISkevArguments& arguments, unsigned& dof, unsigned dimensions, int position) const {
    bool present = false;
    if (arguments.size() > position) {
        dof = unsigned(arguments.get(position)->toInt(1, qint64(dimensions) + 1) - 1);
        present = true;
    }
    if (arguments.size() > position + 1) throw Exception(QStringLiteral("Too many arguments to function %1."), getName());
    return present;
}

void SkevLibrary::setDOF(const ISkevArguments& arguments, ISkevParam& result, const kavoro::Vector3<double>& vector,
                         int position) const {
    unsigned dof = 0;
    if (getDOF(arguments, dof, 2, position))
        result.setDouble(vector[dof]);
    else
        result.setDVect3(kavoro::Vector3<double>(vector.x(), vector.y(), vector.z()));
}

void SkevLibrary::setDOF(const ISkevArguments& arguments, ISkevParam& result, const kavoro::AVector3<double>& vector,
                         int position) const {
    setDOF(arguments, result, static_cast<const kavoro::Vector3<double>&>(vector), position);
}

bool SkevLibrary::getVDof(const ISkevArguments& arguments, int count) const {
    const int n = arguments.size();
    if (n < count) throw Exception(QStringLiteral("Too few arguments to function."));
    if (n == count) return true;
    if (n == count + 1) return arguments.get(count)->toInt(1, 2) == 1;
    throw Exception(QStringLiteral("Too many arguments to function."));
}

int SkevLibrary::argIsVect(const ISkevArguments& arguments, int position, kavoro::Vector3<double>* vector) const {
    return arguments.argIsVect(position, vector);
}

kavoro::Vector3<double> SkevLibrary::argToVect(const ISkevArguments& arguments, int position, int* next) const {
    return arguments.argToVect(position, next, getName());
}

kavoro::Vector3<double> SkevLibrary::toDVect(const ISkevParam& param) { return param.toDVect3(); }
kavoro::AVector3<double> SkevLibrary::toDAVect(const ISkevParam& param) {
    return kavoro::AVector3<double>(param.toDVect3());
}

bool isVect(const ISkevParam& param) { return param.isVect3(); }
bool isAVect(const ISkevParam& param) { return param.isVect3(); }
kavoro::Vector3<double> toDVect(const ISkevParam& param) { return SkevLibrary::toDVect(param); }
kavoro::AVector3<double> toDAVect(const ISkevParam& param) { return SkevLibrary::toDAVect(param); }

} // namespace kavoro3d
