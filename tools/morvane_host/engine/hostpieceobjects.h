#pragma once
// The pieces as model objects: one object per piece of the store, with the piece's number as
// its id and the piece's position as its place, so that commands of the library that work on a
// container of model objects (groups by geometry) can reach the pieces.  The objects follow
// the store through the model's piece signals.

#include "hostmodel.h"

#include "container/flexcontainer.h"
#include "core/thingdata.h"

#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/signal2.h"

namespace morvanehost {

class PieceObject : public kavoro3d::ThingData, public kavoro::Link<PieceObject> {
public:
    static constexpr kavoro::TType type_ = 1400000030;

    PieceObject() = default;
    PieceObject(const PieceStore* store, std::size_t index) : ThingData(index + 1), store_(store), index_(index) {}

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Piece"); }
    QString getName() const override { return QString::number(getID()); }
    const void* convertToType(kavoro::TType type) const override {
        return type == type_ ? this : ThingData::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const PieceObject*>(this)->convertToType(type));
    }
    // The piece's position; the origin for a piece the store no longer holds.
    kavoro::DVect getLocation() const override;
    kavoro::IContainer* getContainer() const override { return container_; }
    void setContainer(kavoro::IContainer* container) { container_ = container; }

private:
    const PieceStore* store_ = nullptr;
    std::size_t index_ = 0;
    kavoro::IContainer* container_ = nullptr;
};

class PieceObjects : public kavoro::Slot {
public:
    explicit PieceObjects(HostModel& model);
    ~PieceObjects() override;

    kavoro::Container<PieceObject>& container() { return objects_; }
    // One object per piece of the store again, without groups.
    void rebuild();
    // The record "PieceObjects": the objects' groups and extra values, after the pieces'
    // own record; restoring makes one object per restored piece first.
    void archive(kavoro::IArchive& archive);
    void onAdded(const kavoro::IThing*, const kavoro::IContainer*);
    void onRemoved(const kavoro::IThing*, const kavoro::IContainer*);

private:
    PieceStore& pieces_;
    kavoro::Container<PieceObject> objects_;
};

} // namespace morvanehost
