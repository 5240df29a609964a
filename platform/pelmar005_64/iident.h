#pragma once
// What an engine tells about itself: its name, its default file name, version text, the name its
// settings are kept under, branch, the prefix of its file suffixes and its code type.

#include <QString>

namespace kavoro {

class IIdent {
public:
    enum CodeType { Release = 0, Alpha = 1, Beta = 2 };

    // The program's name, as its about box shows it.
    virtual QString getName() const = 0;
    virtual QString getDefaultFileName() const = 0;
    virtual QString getVersionString() const = 0;
    virtual QString getRegistryString() const = 0;
    virtual QString getBranch() const = 0;
    virtual QString getExtensionPrefix() const = 0;
    virtual CodeType getCodeType() const = 0;

protected:
    virtual ~IIdent() = default;
};

} // namespace kavoro
