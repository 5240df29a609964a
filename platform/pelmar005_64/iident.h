#pragma once
// What an engine tells about itself: branch, code type, the name its settings are kept under
// and the prefix of its file suffixes.

#include <QString>

namespace kavoro {

class IIdent {
public:
    virtual QString getBranch() const = 0;
    // 1 alpha, 2 beta, 3 release.
    virtual int getCodeType() const = 0;
    virtual QString getRegistryString() const = 0;
    virtual QString getExtensionPrefix() const = 0;

protected:
    virtual ~IIdent() = default;
};

} // namespace kavoro
