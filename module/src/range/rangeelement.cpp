/*
 * Holds the modifier flags that the range element kinds share and turns a real change of one into
 * a signal. A setter returns early when the value is already set; otherwise it stores the value
 * first and emits afterwards, and the constructor's direct connections pass that on as changed
 * before the setter returns. The derived kinds build on the bodies of print, copy and archive here
 * and add their own part.
 */
#include "range/rangeelement.h"

#include "pelmar005_64/iarchive.h"

namespace didodave {

const unsigned RangeElement::type_ = 1283546011;
const unsigned RangeElement::version_ = 1;

RangeElement::RangeElement(const kavoro::IProgram* program, QObject* parent) : QObject(parent), program_(program) {
    connect(this, &RangeElement::notChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElement::anyChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElement::extentChanged, this, &RangeElement::changed, Qt::DirectConnection);
}

RangeElement::~RangeElement() = default;

const void* RangeElement::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    // The cast must come before the conversion to const void*: with two base classes, the
    // interface part may lie at another address than this.
    if (id == kavoro3d::IRangeElement::type_) return static_cast<const kavoro3d::IRangeElement*>(this);
    return nullptr;
}

RangeElement* RangeElement::clone() const { return nullptr; }

void RangeElement::print(QTextStream& s) const {
    s << "    ";
    if (isNot()) s << "NOT ";
    if (any_) s << "ANY ";
    if (isExtent()) s << "EXTENT ";
    s << getName() << " ";
}

QStringList RangeElement::getCommandSwitches() const {
    QStringList words;
    if (isNot()) words << QStringLiteral("not");
    if (any_) words << QStringLiteral("any");
    if (isExtent()) words << QStringLiteral("extent");
    return words;
}

bool RangeElement::recursionCheck(const QString&) const { return false; }

bool RangeElement::validForList(const unsigned&) const { return true; }

void RangeElement::copy(const kavoro3d::IRangeElement* other) {
    // The cast is unchecked, so other must be a RangeElement. Flags are taken over one by one, so
    // up to three changed signals can come from one copy.
    const auto* from = static_cast<const RangeElement*>(other);
    setNot(from->not_);
    if (any_ != from->any_) {
        any_ = from->any_;
        emit anyChanged(any_);
    }
    setExtent(from->extent_);
}

void RangeElement::setNot(bool b) {
    if (isNot() == b) return;
    not_ = b;
    notChanged(isNot());
}

void RangeElement::setExtent(bool b) {
    if (isExtent() == b) return;
    extent_ = b;
    emit extentChanged(isExtent());
}

void RangeElement::setAny(bool b) {
    if (any_ == b) return;
    any_ = b;
    emit anyChanged(b);
}

void RangeElement::archive(kavoro::IArchive& a) {
    const unsigned v = a.version(version_, "RangeElement");
    // Restoring writes the flags directly, past the setters, so no signal is emitted.
    a & not_;
    a & any_;
    // Blocks of version 0 carry no extent flag.
    if (!a.isRestore() || v > 0) a & extent_;
}

} // namespace didodave
