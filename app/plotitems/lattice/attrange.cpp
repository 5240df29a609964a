/*
 * Keeps two corner vectors as attributes of the owning entity and turns their changes into
 * signals. The setters write only to the attributes, so a change made through a slot reaches the
 * same valueChanged handlers as one made in an editing row. Restoring has two stages: read parses
 * the block, and the function it returns stores the corners.
 */
#include "attrange.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include <QSignalBlocker>

AttRange::AttRange(didodave::Entity& owner) {
    lower_ = owner.addVector(QStringLiteral("Lower Bound"), kavoro::DVect(-1e12, -1e12, -1e12));
    upper_ = owner.addVector(QStringLiteral("Upper Bound"), kavoro::DVect(1e12, 1e12, 1e12));
    connect(lower_, &didodave::Attribute::valueChanged, this, [this](const QVariant& v) {
        emit lowerBoundChanged(v.value<kavoro::DVect>());
        emit regenerateRequired();
    });
    connect(upper_, &didodave::Attribute::valueChanged, this, [this](const QVariant& v) {
        emit upperBoundChanged(v.value<kavoro::DVect>());
        emit regenerateRequired();
    });
}

void AttRange::save(QDataStream& stream) const {
    didodave::SaveBlock block(stream, QStringLiteral("AttRange"), 0);
    lower_->writeValue(stream);
    upper_->writeValue(stream);
}

std::function<void()> AttRange::read(QDataStream& stream, didodave::Entity& owner) {
    const QString what = QStringLiteral("AttRange");
    didodave::RestoreBlock block(stream, what, 0);
    const QVariant lower = didodave::Attribute::readValue(stream, didodave::Attribute::Vector, what);
    const QVariant upper = didodave::Attribute::readValue(stream, didodave::Attribute::Vector, what);
    didodave::checkStream(stream, what);
    block.checkInside();
    // Nothing is stored until this function is called. It copies the two values but refers to this
    // range and to owner, so both must outlive it.
    return [this, &owner, lower, upper] {
        // Any signal the handlers emit from this range is dropped until the end of the scope, so
        // no receiver sees the new lower corner with the old upper one.
        const QSignalBlocker blocker(this);
        owner.resetSetting(lower_, lower);
        owner.resetSetting(upper_, upper);
    };
}

void AttRange::addControls(QWidget* content) const {
    auto* row = new didodave::AttributeWidget(QStringLiteral("Range"), content);
    row->setObjectName(QStringLiteral("Range"));
    for (didodave::Attribute* corner : {lower_, upper_})
        row->addContentWidget(didodave::AttributeWidget::forAttribute(corner, nullptr));
    row->setOpen(true);
}

void AttRange::setLowerBound(const DVect& v) { setLower(v); }
void AttRange::setUpperBound(const DVect& v) { setUpper(v); }

kavoro::DVect AttRange::lower() const { return lower_->toDVect(); }
kavoro::DVect AttRange::upper() const { return upper_->toDVect(); }
void AttRange::setLower(const kavoro::DVect& v) { lower_->setValue(QVariant::fromValue(v)); }
void AttRange::setUpper(const kavoro::DVect& v) { upper_->setValue(QVariant::fromValue(v)); }

bool AttRange::contains(const kavoro::DVect& p) const {
    const kavoro::DVect low = lower(), high = upper();
    // Negating the inside test is what rejects NaN, since each comparison with NaN is false.
    for (std::size_t k = 0; k < 3; ++k)
        if (!(low[k] <= p[k] && p[k] <= high[k])) return false;
    return true;
}

QStringList AttRange::caption() const {
    const auto corner = [](const kavoro::DVect& v) {
        // Five is a minimum width: 2.5 gets two leading spaces, while -1e+12 takes its six
        // characters.
        return QStringLiteral("%1,%2,%3").arg(v.x(), 5, 'g', -1).arg(v.y(), 5, 'g', -1).arg(v.z(), 5, 'g', -1);
    };
    return {QStringLiteral("Range: ") + corner(lower()), QStringLiteral("to ") + corner(upper())};
}

void AttRange::renderCaption(QPainter& painter, didodave::LegendBase& legend) const {
    legend.setAttText(legend.getCaptionAttText());
    for (const QString& line : caption()) legend.add(painter, line, 1, true);
}
