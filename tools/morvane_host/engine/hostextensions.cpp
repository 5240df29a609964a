#include "hostextensions.h"

#include "parse/parse.h"

#include "ostrel005_64/memory.h"
#include "pelmar005_64/iarchive.h"

#include <new>

namespace morvanehost {

namespace {

// An extension holding one value of type V, which the archive takes as it is; Self names its
// type (name()) and its record (block()).
template <class Self, class V>
class ValueExtension : public PieceExtension {
public:
    void destroy() override { delete this; }
    void archive(kavoro::IArchive& archive) override {
        archive.version(0, Self::block());
        archive & value_;
    }
    QString getName() const override { return Self::name(); }
    IExtension* create() const override { return new Self; }

protected:
    V value_{};
};

// A piece's label: a text of the user's.
class LabelExtension : public ValueExtension<LabelExtension, QString> {
public:
    static QString name() { return QStringLiteral("label"); }
    static const char* block() { return "PieceLabel"; }
    void read(kavoro3d::Parse& parse) override { value_ = parse.toString(); }
    QString text() const override { return QLatin1Char('"') + value_ + QLatin1Char('"'); }
};

// A piece's tag: a whole number of the user's.
class TagExtension : public ValueExtension<TagExtension, qint32> {
public:
    static QString name() { return QStringLiteral("tag"); }
    static const char* block() { return "PieceTag"; }
    void read(kavoro3d::Parse& parse) override { value_ = parse.toInt(); }
    QString text() const override { return QString::number(value_); }
};

// A prototype in the process allocator's memory, which the registry releases without
// running any of its operations: it holds nothing of its own (an empty text allocates nothing).
template <class T>
T* prototype() {
    return new (kavoro::memory::imalloc(sizeof(T))) T();
}

} // namespace

QStringList registerPieceExtensions(kavoro3d::ExtensionRegistry& registry) {
    registry.registerExtension(prototype<LabelExtension>(), pieceHolderType(), LabelExtension::name());
    registry.registerExtension(prototype<TagExtension>(), pieceHolderType(), TagExtension::name());
    return {LabelExtension::name(), TagExtension::name()};
}

} // namespace morvanehost
