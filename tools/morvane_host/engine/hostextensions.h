#pragma once
// The extension types the host attaches to its pieces: a label (a text) and a tag (an
// integer).  Each piece keeps its extensions in an extension array at the offsets the
// registry gave the types; the arrays travel with the pieces in the model state, where each
// extension is saved under its type's name and made again through the registry.

#include "core/extensionregistry.h"

#include <QStringList>

namespace kavoro3d {
class Parse;
}

namespace morvanehost {

// An extension of a piece: its value is set from a command line and shown as a text.
class PieceExtension : public kavoro3d::IExtension {
public:
    // Reads the value from the parser, which stands at it; the standard messages refuse a
    // value of another kind.
    virtual void read(kavoro3d::Parse& parse) = 0;
    // The value as a listing shows it.
    virtual QString text() const = 0;
};

// The holder type under which the pieces' extension types are registered.
inline QString pieceHolderType() { return QStringLiteral("piece"); }

// Registers the pieces' extension types with the registry (offsets from 0 in the order of
// the answer) and answers their names.
QStringList registerPieceExtensions(kavoro3d::ExtensionRegistry& registry);

} // namespace morvanehost
