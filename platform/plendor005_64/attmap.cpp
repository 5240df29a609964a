#include "attmap.h"

#include "attribute.h"
#include "plotitem.h"

namespace didodave {

AttMap::AttMap(Entity& owner) : QObject(&owner) {
    offsetAttribute_ = new Attribute(Attribute::Vector, QStringLiteral("Map Offset"), QVariant::fromValue(offset_));
    offsetAttribute_->setHelp(QStringLiteral("Added to every position after scaling"));
    scaleAttribute_ = new Attribute(Attribute::Vector, QStringLiteral("Map Scale"), QVariant::fromValue(scale_));
    scaleAttribute_->setRange(1e-6, 1e6);
    scaleAttribute_->setHelp(QStringLiteral("Multiplies each coordinate of every position"));
    // Connected before the owner takes the attributes, so the plain vectors hold the new
    // values before the owner hears of the change and regenerates.
    connect(offsetAttribute_, &Attribute::valueChanged, this, [this] {
        offset_ = offsetAttribute_->toDVect();
        emit mapChanged(0);
    });
    connect(scaleAttribute_, &Attribute::valueChanged, this, [this] {
        scale_ = scaleAttribute_->toDVect();
        emit mapChanged(1);
    });
    owner.addAttribute(offsetAttribute_);
    owner.addAttribute(scaleAttribute_);
}

} // namespace didodave
