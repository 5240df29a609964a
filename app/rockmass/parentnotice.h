#pragma once
// The tables of the material editors tell the window that owns their dialog about a changed
// table through a slot of a fixed name; a parent without that slot is simply not told.

#include <QObject>

namespace rockmass {

// Connects signal (a SIGNAL() text) of sender to the slot of that normalised signature of
// receiver, when receiver is not null and has it; whether it did.
inline bool forwardToParentSlot(QObject* sender, const char* signal, QObject* receiver, const char* slot) {
    if (receiver == nullptr) return false;
    const QByteArray signature = QMetaObject::normalizedSignature(slot);
    if (receiver->metaObject()->indexOfSlot(signature.constData()) < 0) return false;
    return QObject::connect(sender, signal, receiver, QByteArray("1" + signature).constData());
}

} // namespace rockmass
