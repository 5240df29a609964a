#pragma once
// The services a program offers, found by the run-time type name of their interface, as
// IProgram::findInterface answers them.

#include <QString>

#include <map>
#include <typeinfo>

namespace kavoro {

class InterfaceTable {
public:
    // Offers object as the implementation of interface T; a later offer of T replaces it, and
    // null withdraws it.
    template <typename T>
    void add(T* object) {
        set(QString::fromLatin1(typeid(T).name()), object);
    }
    // The object offered under the type name, or null.
    void* find(const QString& typeName) const {
        const auto it = objects_.find(typeName);
        return it == objects_.end() ? nullptr : it->second;
    }
    template <typename T>
    T* find() const {
        return static_cast<T*>(find(QString::fromLatin1(typeid(T).name())));
    }

    // Offers object under the type name; null withdraws what was offered.
    void set(const QString& typeName, void* object) {
        if (object)
            objects_[typeName] = object;
        else
            objects_.erase(typeName);
    }

private:
    std::map<QString, void*> objects_;
};

} // namespace kavoro
