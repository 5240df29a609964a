#pragma once
// Named extension types that the modules loading the library attach to their objects.
// Each type is registered with a prototype under a name and a holder type, and gets an
// offset that counts from 0 per holder type; an ExtensionArray holds the extensions of one
// object by offset and archives them by name.

#include <QString>
#include <QtGlobal>

namespace kavoro {
class IArchive;
class BlockMemory;
}

namespace kavoro3d {

class IExtension {
public:
    // Disposes of the extension (the array holding it is being destroyed).
    virtual void destroy() = 0;
    // Saves, restores or remaps the extension's own data.
    virtual void archive(kavoro::IArchive& archive) = 0;
    // The registered name of its type.
    virtual QString getName() const = 0;
    // A new extension of the same type (called on the registered prototype).
    virtual IExtension* create() const = 0;

protected:
    virtual ~IExtension() = default;
};

class ExtensionRegistry {
public:
    // Both tables empty; becomes the registry instance() answers.
    ExtensionRegistry();
    // reset(), then instance() answers null.
    ~ExtensionRegistry();
    ExtensionRegistry(const ExtensionRegistry&) = delete;
    ExtensionRegistry& operator=(const ExtensionRegistry&) = delete;

    // The registry most recently constructed, or null.
    static ExtensionRegistry* instance() { return global_; }

    // Registers the prototype (the registry takes it; it must come from the process
    // allocator) under name for the holder type; answers its offset, counted from 0 per holder
    // type.  Throws Exception when the name is registered already.
    unsigned registerExtension(IExtension* prototype, const QString& holderType, const QString& name);
    // The offset of name, or -1.
    int offsetByName(const QString& name) const;
    // True when an extension named name (ASCII) is registered at offset.
    bool verifyOffset(unsigned offset, const char* name) const;
    // A new extension from the prototype of name, or null.
    IExtension* createByName(const QString& name) const;
    // Releases every prototype's memory (no operation of it runs) and empties the tables.
    void reset();

private:
    struct Data;
    static ExtensionRegistry* global_;
    Data* data_; // from the process allocator
};

class ExtensionArray {
public:
    ExtensionArray() = default;
    // destroy() on every extension in position order; the array is left empty.
    ~ExtensionArray();
    ExtensionArray(const ExtensionArray&) = delete;
    ExtensionArray& operator=(const ExtensionArray&) = delete;

    // The extension at offset, or null past the end.  The name plays no part.
    const IExtension* get(unsigned offset, const char* name) const;
    IExtension* get(unsigned offset, const char* name);
    // Stores extension at offset (growing the array) and hands back the one that was there.
    IExtension* set(unsigned offset, IExtension* extension, const char* name);
    // Saves the extensions by name, restores them through the registry at their positions,
    // or remaps them.
    void archive(kavoro::IArchive& archive);
    unsigned count() const { return count_; }

    // The pool of the item arrays.
    static kavoro::BlockMemory& pool();

private:
    void grow(unsigned count);

    IExtension** items_ = nullptr;
    quint32 count_ = 0;
};

} // namespace kavoro3d
