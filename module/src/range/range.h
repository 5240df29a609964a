#pragma once
// A range: a selection of model objects by their range elements, kept by name in the range
// list.  What is here is the part the range list's container relies on (identity, name,
// list link and record); the range elements, the phrase parser and the tests of objects come
// with the ranges themselves.

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QObject>
#include <QString>

namespace kavoro {
class IArchive;
class IContainer;
}

namespace kavoro3d {

class Range : public QObject, public kavoro::ThingID, public kavoro::Link<Range> {
public:
    static constexpr kavoro::TType type_ = 1283546002;
    static constexpr kavoro::TType rangeInterfaceType_ = 1283546003;

    // An empty, unnamed range with id 0, in no list.
    explicit Range(QObject* parent = nullptr) : QObject(parent) {}
    ~Range() override;

    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Range"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Range*>(this)->convertToType(type));
    }
    QString getName() const override { return name_; }
    void setName(const QString& name) { name_ = name; }
    // A range keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}
    // The record "Range": id, name, union flag and the range elements.
    void archive(kavoro::IArchive& archive) override;

private:
    QString name_;
    bool union_ = false;
};

} // namespace kavoro3d
