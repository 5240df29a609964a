#include "hostextensions.h"

#include "parse/parse.h"

#include "ostrel005_64/memory.h"
#include "pelmar005_64/iarchive.h"

#include <new>

namespace morvanehost {

namespace {

// A piece's label: a text of the user's.
class LabelExtension : public PieceExtension {
public:
    static QString name() { return QStringLiteral("label"); }
    void destroy() override { delete this; }
    void archive(kavoro::IArchive& archive) override {
        archive.version(0, "PieceLabel");
        archive & label_;
    }
    QString getName() const override { return name(); }
    IExtension* create() const override { return new LabelExtension; }
    void read(kavoro3d::Parse& parse) override { label_ = parse.toString(); }
    QString text() const override { return QLatin1Char('"') + label_ + QLatin1Char('"'); }

private:
    QString label_;
};

// A piece's tag: a whole number of the user's.
class TagExtension : public PieceExtension {
public:
    static QString name() { return QStringLiteral("tag"); }
    void destroy() override { delete this; }
    void archive(kavoro::IArchive& archive) override {
        archive.version(0, "PieceTag");
        archive & tag_;
    }
    QString getName() const override { return name(); }
    IExtension* create() const override { return new TagExtension; }
    void read(kavoro3d::Parse& parse) override { tag_ = parse.toInt(); }
    QString text() const override { return QString::number(tag_); }

private:
    qint32 tag_ = 0;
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
