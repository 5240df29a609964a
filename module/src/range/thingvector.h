#pragma once
// A bare point that stands for an object when a range is asked about a position.  It carries a
// list link like every element of a container, though no container holds it.

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QString>

namespace kavoro3d {

class ThingVector : public kavoro::Thing, public kavoro::Link<ThingVector> {
public:
    static constexpr kavoro::TType type_ = 1283546010;

    explicit ThingVector(const kavoro::DVect& point = kavoro::DVect()) : point_(point) {}

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("ThingVector"); }
    const void* convertToType(kavoro::TType type) const override {
        return type == type_ || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId ? this : nullptr;
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const ThingVector*>(this)->convertToType(type));
    }
    kavoro::DVect getLocation() const override { return point_; }

private:
    kavoro::DVect point_;
};

} // namespace kavoro3d
