#pragma once
// What the geometry command's handlers share: the geometry list and its sets, looked up the
// one way every handler does it.

#include "geometry/geometry.h"
#include "geometry/geomset.h"
#include "parse/parse.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"

#include <QList>

namespace didodave::geometrysupport {

// The process's geometry list, or null.
inline kavoro3d::Geometry* list() { return kavoro3d::Geometry::instance(); }

// The current set of the list (made when there is none).
inline kavoro3d::GeomSet* currentSet() { return list()->current(); }

// The set of that name, or null.
inline kavoro3d::GeomSet* findSet(const QString& name) { return list()->lookupWithName(name); }

// The set of that name, made (next free id) when there is none.
inline kavoro3d::GeomSet* findOrMakeSet(const QString& name) {
    kavoro3d::GeomSet* set = findSet(name);
    return set ? set : list()->create(name, 0);
}

// Takes the set out of the list (it stops being current) and destroys it with its elements.
inline void destroySet(kavoro3d::GeomSet* set) { list()->removeSet(set); }

// The sets in the list's order.
inline QList<const kavoro3d::GeomSet*> allSets() {
    QList<const kavoro3d::GeomSet*> sets;
    for (const kavoro3d::GeomSet& set : *list()) sets.append(&set);
    return sets;
}

// The range phrase after "range", up to one of the keywords when they are given.  A phrase
// without an element (nothing or an unknown word after "range") would select everything: it
// is refused at the word where an element was expected.
inline void readRangePhrase(kavoro3d::Parse& parse, kavoro3d::Range& range, const QString& keywords = QString()) {
    kavoro3d::RangeListNamed* named = kavoro3d::RangeListNamed::instance();
    if (!named) throw kavoro::Exception(QStringLiteral("No list of named ranges exists."));
    named->parse(&range, parse, keywords, nullptr);
    if (range.getNumberOfElements() == 0 && range.getName().isEmpty())
        parse.checkError(parse.isToken() ? kavoro::IParse::BadConversion : kavoro::IParse::Missing);
}

// "range" and its phrase, when the next token is that keyword.
inline void readOptionalRange(kavoro3d::Parse& parse, kavoro3d::Range& range) {
    if (parse.isKeyword(kavoro3d::Range::getKeyword(), nullptr) == kavoro::IParse::Ok) readRangePhrase(parse, range);
}

} // namespace didodave::geometrysupport
