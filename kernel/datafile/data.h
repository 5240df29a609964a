#pragma once
// The generic tree that every dataset file is read into before its pages are read: typed,
// named nodes with a text value.  The attributes of an element (other than its name and item
// type) become its leading children of type KW::kAttribute, so that the readers find them as
// they find items.

#include "datafile/kw.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QVector>

namespace voduzavavedur {

// The text value of a node, with the conversion of "x,y,z" into a vector.
class DataString {
public:
    DataString() = default;
    // An ASCII text.
    DataString(const char* text) : text_(QString::fromLatin1(text)) {}
    DataString(const QString& text) : text_(text) {}

    const QString& text() const { return text_; }
    operator const QString&() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }

    // The text split at every comma (empty parts kept): the first three parts as x, y, z;
    // missing parts and parts that are no number give 0.
    kavoro::DVect toVect3() const;
    // The same with base-10 integers, so that "2.5" gives 0.
    kavoro::IVect toIVect3() const;

private:
    QString text_;
};

// One node of the tree.  It owns its children by value; copies share the children until one
// of them changes (Qt's implicit sharing), so a copy behaves as an independent subtree.
struct Data {
    // A node without children.
    explicit Data(const QString& name = QString(), KW::Type type = KW::kUnknown, const QString& value = QString())
        : type(type), value(value), name(name) {}
    Data(const Data&) = default;
    Data(Data&&) noexcept = default;
    Data& operator=(const Data&) = default;
    Data& operator=(Data&&) noexcept = default;
    // Frees the subtree level by level, without recursion, so that no depth of nesting can
    // exhaust the stack.
    ~Data();

    // Appends a child without children and returns it.  The pointer stays valid until the
    // children of this node change again.
    Data* addChild(const QString& name = QString(), KW::Type type = KW::kUnknown, const QString& value = QString());
    // The first child named name (attribute children included), or null.  The non-const form
    // first unshares the children, so that the caller may change the node it gets.
    Data* findChild(const QString& name);
    const Data* findChild(const QString& name) const;
    // True when the node has a child named "prototype": the template row that the editors
    // clone, which no reader turns into a record.
    bool isPrototype() const { return findChild(QStringLiteral("prototype")) != nullptr; }
    // True for a node that stands for an attribute of its parent element.
    bool isAttribute() const { return type == KW::kAttribute; }
    // True for a child that can stand for a record of a table or list: an element that is no
    // template row.  An attribute of the list's element (a hint, say) is no record.
    bool isRecord() const { return !isAttribute() && !isPrototype(); }

    QVector<Data> children;  // attribute children first, then the child elements, in document order
    KW::Type type;           // the element's tag or item type; KW::kAttribute for an attribute child
    DataString value;        // the element's trimmed character data, or the attribute's text
    QString name;            // the "name" attribute, else the keyword text of the type
    int line = 0;            // line of the element in its file; 0 when unknown
};

} // namespace voduzavavedur
