/*
 * Mirrors the piece store as a container of model objects, one for each piece and in the same
 * order. An object holds just the store and an index and looks its position up when asked, so
 * motion needs no update here; the model's signals keep the number of objects in step.
 */
#include "hostpieceobjects.h"

#include "ostrel005_64/exception.h"

namespace morvanehost {

kavoro::DVect PieceObject::getLocation() const {
    if (!store_ || index_ >= store_->size()) return kavoro::DVect(0, 0, 0);
    const PieceStore::Piece piece = store_->piece(index_);
    return kavoro::DVect(piece.position[0], piece.position[1], piece.position[2]);
}

PieceObjects::PieceObjects(HostModel& model) : pieces_(model.pieces()) {
    using Signal = kavoro::IContainer::ChangeSignal;
    using SlotFace = kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>;
    kavoro::connectNamed(model.pieceAdded(),
                         static_cast<SlotFace*>(new kavoro::AutoSlot2<PieceObjects, &PieceObjects::onAdded, Signal>(this)));
    kavoro::connectNamed(model.pieceRemoved(), static_cast<SlotFace*>(
                                                   new kavoro::AutoSlot2<PieceObjects, &PieceObjects::onRemoved, Signal>(this)));
    // Takes in the pieces that were in the model before the signals were connected.
    rebuild();
}

PieceObjects::~PieceObjects() = default;

void PieceObjects::rebuild() {
    objects_.clear();
    for (std::size_t i = 0; i < pieces_.size(); ++i) objects_.push_back(new PieceObject(&pieces_, i));
}

void PieceObjects::archive(kavoro::IArchive& archive) {
    archive.version(0, "PieceObjects");
    quint64 count = objects_.getSize();
    archive & count;
    if (archive.isRestore()) {
        // The store must already be restored, as the objects are counted from it.
        rebuild();
        if (count != objects_.getSize())
            throw kavoro::Exception(QStringLiteral("Damaged piece record: %1 objects for %2 pieces."),
                                    QVariant::fromValue(count), QVariant::fromValue(objects_.getSize()));
    }
    quint64 expected = 1;
    for (PieceObject& o : objects_) {
        o.ThingData::archive(archive);
        // Ids must run 1, 2, 3 in container order, matching index plus one.
        if (o.getID() != expected++)
            throw kavoro::Exception(QStringLiteral("Damaged piece record %1."), QVariant::fromValue(o.getID()));
    }
}

void PieceObjects::onAdded(const kavoro::IThing*, const kavoro::IContainer*) {
    // Catches up to the store's size, so a piece that already has an object gets no second one.
    for (std::size_t i = objects_.getSize(); i < pieces_.size(); ++i) objects_.push_back(new PieceObject(&pieces_, i));
}

void PieceObjects::onRemoved(const kavoro::IThing*, const kavoro::IContainer*) {
    // The pieces leave from the last one on.
    if (objects_.getSize() > 0) objects_.pop_back();
}

} // namespace morvanehost
