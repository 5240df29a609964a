#pragma once
// The base of a loadable framework module: its name and version, the plug-in prefix of the
// library, the version line printed on the terminal and the hook through which the module
// registers its interfaces with the host.

#include <QObject>
#include <QString>

namespace kavoro {
class IProgram;
}

namespace kavoro3d {

class Terminal;

class Module : public QObject {
    Q_OBJECT
public:
    explicit Module(QObject* parent = nullptr) : QObject(parent) {}

    virtual QString getName() const = 0;
    virtual unsigned getMinorVersion() const = 0;
    // Called by the host once the module is loaded; the base registers nothing.
    virtual void registerInterfaces(kavoro::IProgram* program) {}
    // The folder of the module's test data; none in the base.
    virtual QString getTestDirectory() const { return QString(); }
    // Writes "    Module <name> version 005-<minor>" and an end of line.
    virtual void printVersion(Terminal& terminal) const;

    static unsigned getMajorVersion() { return 5; }
    static unsigned getModuleMinorVersion() { return 116; }
    // The library's file name is the prefix, the major version in three digits and "_64".
    static QString getPluginPrefix() { return QStringLiteral("morvane"); }
    static QString getPluginDirectory() { return QStringLiteral("morvane"); }
};

} // namespace kavoro3d
