#pragma once
// The macros of the command language: named lists of tokens that stand in for a token that
// names them.  Names match whole, under the settings' case rule; one leading "#" marks a
// reference, and with safe conversion on only such tokens are macro references.

#include "parse/imacros.h"

#include <QObject>

#include <map>

namespace kavoro {
class IArchive;
}

namespace didodave {

class Macro : public QObject, public kavoro::IMacros {
    Q_OBJECT
    Q_INTERFACES(kavoro::IMacros)
public:
    explicit Macro(QObject* parent = nullptr);
    ~Macro() override;

    // The archive version of the block "Macro".
    static const unsigned version_;

    // Removes every macro; nothing is announced.
    void clear();
    // Defines or redefines name (one leading "#" taken off); a redefinition keeps the spelling
    // stored first.  An empty name defines nothing.
    void add(const QString& name, const QStringList& value, const QStringList& skipped);
    // True when a macro was removed.
    bool remove(const QString& name);
    // The look-up of line expansion: true, with the macro's tokens and delimiter texts, when
    // the token names a macro.  *value is emptied first.
    bool get(const QString& name, QStringList* value, QStringList* skipped) const;

    QStringList getKeys() const override;
    QStringList getValue(const QString& name) const override;
    QStringList getSkipped(const QString& name) const override;
    QObject* getQObject() override { return this; }

    // Saves or restores the block "Macro".
    void archive(kavoro::IArchive& archive);

signals:
    void changed();

private:
    struct MacroEntry {
        QStringList value;
        QStringList skipped;
    };
    // Orders names under the case rule in force at each comparison.
    struct NameLess {
        bool operator()(const QString& a, const QString& b) const;
    };
    using Entries = std::map<QString, MacroEntry, NameLess>;

    Entries* entries_; // owned
};

} // namespace didodave

namespace kavoro3d {
using didodave::Macro;
}
