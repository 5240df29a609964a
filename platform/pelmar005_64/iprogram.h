#pragma once
// The engine program as the programs that load it see it: its kernel, and its other services
// found by the type name of their interface.

#include <QString>

#include <typeinfo>

namespace kavoro {

class IEngineKernel;

class IProgram {
public:
    // The engine's kernel; not null while the engine lives.
    virtual IEngineKernel* kernel() = 0;
    virtual const IEngineKernel* kernel() const = 0;
    // The object that implements the interface whose run-time type name (typeid(T).name())
    // is typeName, or null when the engine offers none.
    virtual void* findInterface(const QString& typeName) const = 0;
    // Offers object as the implementation of the interface of that type name (null withdraws
    // it); the modules an engine loads register their services so.
    virtual void registerInterface(const QString& typeName, void* object) = 0;
    // An opaque value for the plot pages; its meaning is the engine's.
    virtual void* kernelObject() const = 0;
    // Disposes of the engine; the pointer is not used afterwards.
    virtual void destroy() = 0;

    // The typed forms of findInterface and registerInterface.
    template <typename T>
    T* find() const {
        return static_cast<T*>(findInterface(QString::fromLatin1(typeid(T).name())));
    }
    template <typename T>
    void offer(T* object) {
        registerInterface(QString::fromLatin1(typeid(T).name()), object);
    }

protected:
    virtual ~IProgram() = default;
};

} // namespace kavoro
