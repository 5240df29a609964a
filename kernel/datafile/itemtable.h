#pragma once
// The items of one kind of record: for each item name, how its value is converted and where
// it is stored.  Within a table the names are distinct, so the first match of a reader that
// compares in a fixed order is the only match.

#include "datafile/data.h"
#include "datafile/database.h"

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace voduzavavedur {

template <typename R>
class ItemTable {
public:
    using Setter = std::function<void(DataBase&, const Data&, R&)>;

    using Entry = std::pair<const char*, Setter>;

    ItemTable(std::initializer_list<Entry> items) {
        for (const Entry& item : items) setters_.insert(QString::fromLatin1(item.first), item.second);
    }
    // The items of several lists, for kinds of record that share part of their items.
    ItemTable(std::initializer_list<std::vector<Entry>> lists) {
        for (const std::vector<Entry>& items : lists)
            for (const Entry& item : items) setters_.insert(QString::fromLatin1(item.first), item.second);
    }

    // Stores the item into record when its name is in the table; false (nothing changed)
    // otherwise.
    bool apply(DataBase& db, const Data& item, R& record) const {
        const auto it = setters_.constFind(item.name);
        if (it == setters_.cend()) return false;
        it.value()(db, item, record);
        return true;
    }

private:
    QHash<QString, Setter> setters_;  // looked up by name only; its order never matters
};

// Setters for a member of the record, by the conversion of the item's value.
namespace item {

template <typename R>
typename ItemTable<R>::Setter number(double R::*member) {
    return [member](DataBase& db, const Data& d, R& r) { r.*member = db.toDouble(d); };
}
template <typename R>
typename ItemTable<R>::Setter whole(int R::*member) {
    return [member](DataBase& db, const Data& d, R& r) { r.*member = db.toInt(d); };
}
template <typename R>
typename ItemTable<R>::Setter flag(bool R::*member) {
    return [member](DataBase&, const Data& d, R& r) { r.*member = DataBase::toBool(d); };
}
template <typename R>
typename ItemTable<R>::Setter text(QString R::*member) {
    return [member](DataBase&, const Data& d, R& r) { r.*member = d.value.text(); };
}
template <typename R>
typename ItemTable<R>::Setter text(std::string R::*member) {
    return [member](DataBase&, const Data& d, R& r) { r.*member = d.value.text().toStdString(); };
}

} // namespace item

} // namespace voduzavavedur
