#pragma once
// Navigation through a parsed dataset: a path from the root down to the current node.

#include <QString>

namespace voduzavavedur {

class IDataBase {
public:
    virtual ~IDataBase();

    // Makes the root current.
    virtual void goRoot() = 0;
    // Enters the first child of the current node named name (attribute children included);
    // false, and nothing moves, when there is none.
    virtual bool goChild(const QString& name) = 0;
    // Leaves the current node for its parent; false at the root.
    virtual bool goParent() = 0;
    // Moves to the next sibling; at the last sibling it moves to the first one and answers
    // false; false at the root.
    virtual bool goNext() = 0;
    // The value and the keyword text of the type of the current node's child named name,
    // without moving; false, and the outputs untouched, when there is none.
    virtual bool getItem(const QString& name, QString& value, QString& type) = 0;
    // The value, name and keyword text of the type of the current node.
    virtual void getValue(QString& value) = 0;
    virtual void getName(QString& name) = 0;
    virtual void getType(QString& type) = 0;
};

} // namespace voduzavavedur
