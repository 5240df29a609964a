/*
 * Supplies small concrete range elements that link a tested object to the value bases. The
 * two-argument isIn() of each picks one value, from the position or from the object, and passes it
 * to the base's one-argument isIn(), where the comparison is made. The type numbers differ from
 * one another, so the four kinds can be told apart when used together.
 */
#pragma once
// Range-element kinds for tests, one on each value base of the module: a real value (the x
// coordinate), an identifier, an identifier list and a name list, each on the tested object.

#include "range/rangeelementlist.h"
#include "range/rangeelementreal.h"

#include "pelmar005_64/thing.h"

namespace moduletest {

using kavoro3d::DVect3;

// A real element on the x coordinate.
class XElement : public kavoro3d::RangeElementReal {
public:
    XElement() : RangeElementReal(nullptr, nullptr) {}
    unsigned getType() const override { return 900002; }
    QString getName() const override { return "X"; }
    Category getCategory() const override { return CategoryGeneral; }
    bool isGeometric() const override { return true; }
    XElement* clone() const override { return new XElement; }
    // The object is not looked at, so it may be null here. Declaring this overload hides the
    // base's one-argument isIn(), which the using line below brings back.
    bool isIn(const DVect3& position, const kavoro::IThing*) const override { return isIn(position.x()); }
    using RangeElementReal::isIn;

protected:
    QString getKeyword() const override { return "x"; }
};

// An identifier element on the object's id.
class IdElement : public kavoro3d::RangeElementUIntPtr {
public:
    IdElement() : RangeElementUIntPtr(nullptr, nullptr) {}
    unsigned getType() const override { return 900003; }
    QString getName() const override { return "Id"; }
    bool isGeometric() const override { return false; }
    IdElement* clone() const override { return new IdElement; }
    // The object is dereferenced without a check and must not be null; the position plays no part.
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getID()); }
    using RangeElementUIntPtr::isIn;

protected:
    QString getKeyword() const override { return "id"; }
};

// The same value as IdElement, but tested against the list base. It overrides no keyword and so
// relies on the one from its base.
class IdListElement : public kavoro3d::RangeElementUIntPtrList {
public:
    IdListElement() : RangeElementUIntPtrList(nullptr, nullptr) {}
    unsigned getType() const override { return 900004; }
    QString getName() const override { return "IdList"; }
    bool isGeometric() const override { return false; }
    IdListElement* clone() const override { return new IdListElement; }
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getID()); }
    using RangeElementUIntPtrList::isIn;
};

class NameListElement : public kavoro3d::RangeElementNameList {
public:
    NameListElement() : RangeElementNameList(nullptr, nullptr) {}
    unsigned getType() const override { return 900005; }
    QString getName() const override { return "NameList"; }
    Category getCategory() const override { return CategorySelection; }
    bool isGeometric() const override { return false; }
    NameListElement* clone() const override { return new NameListElement; }
    // The object's name is the tested value, so a null object is not allowed here either.
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getName()); }
    using RangeElementNameList::isIn;

protected:
    QString getKeyword() const override { return "name"; }
};

} // namespace moduletest
