// A command plug-in for the host's tests that holds a few model objects carrying group
// memberships ("stones", ids 1 .. n) and a range element kind "nrange" that refers to a named
// range.  Ranges are read by the named range list from the command line.
//   stone make <n>                 n new stones (the earlier ones go)
//   stone group <name> [slot <n> | add | remove] [range <phrase>]
//                                  assigns or removes the group on the stones in the range
//                                  (all without one) through the group command's operation
//   stone list [range <phrase>]    the ids of the stones in the range
//   stone test <id>... range <phrase>
//                                  the ids in the range, each tested as an object known only
//                                  by id and type
//   stone slots                    each stone's group names slot by slot
//   stone entries                  how many distinct membership entries the stones hold
//   stone ranges                   the named ranges
#include "command/commandplugin.h"
#include "command/groupcommand.h"
#include "core/settings.h"
#include "core/thingdata.h"
#include "core/thingindexstorage.h"
#include "parse/parse.h"
#include "parse/terminal.h"
#include "range/range.h"
#include "range/rangeelementregistry.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"

#include <QTextStream>

#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

using kavoro::IParse;
using kavoro3d::DVect3;

class Stone : public kavoro3d::ThingData {
public:
    static constexpr kavoro::TType type_ = 1400000020;
    explicit Stone(quint64 id = 0) : ThingData(id) {}
    QString getTypeName() const override { return QStringLiteral("Stone"); }
};

std::vector<std::unique_ptr<Stone>> stones;

const Stone* findStone(quint64 id) {
    for (const auto& s : stones)
        if (s->getID() == id) return s.get();
    return nullptr;
}

// The proxy that stands for a stone known by id: it answers the stone's groups.
class StoneIndex : public kavoro3d::ThingIndex {
public:
    static constexpr kavoro::TType type_ = 1400000021;
    kavoro::TType getType() const override { return type_; }
    ThingIndex* create() const override { return new StoneIndex; }
    bool isInGroup(const kavoro::IGroup* group, unsigned slot) const override { return stone().isInGroup(group, slot); }
    bool isInGroup(const QString& name, unsigned slot) const override { return stone().isInGroup(name, slot); }

private:
    const Stone& stone() const {
        const Stone* s = findStone(getID());
        if (!s) throw kavoro::Exception(QStringLiteral("Stone %1 does not exist."), getID());
        return *s;
    }
};

// "nrange <name>": the objects of the named range of that name.
class NamedRangeElement : public kavoro3d::RangeElement {
public:
    NamedRangeElement() : RangeElement(nullptr, nullptr) {}
    unsigned getType() const override { return 1400000022; }
    QString getName() const override { return QStringLiteral("NamedRange"); }
    Category getCategory() const override { return CategoryGeneral; }
    bool isGeometric() const override { return false; }
    NamedRangeElement* clone() const override { return new NamedRangeElement; }
    void copy(const kavoro3d::IRangeElement* other) override {
        RangeElement::copy(other);
        name_ = static_cast<const NamedRangeElement*>(other)->name_;
    }
    bool isIn(const DVect3&, const kavoro::IThing* object) const override {
        const kavoro3d::Range* range = named();
        return range && range->isIn(object);
    }
    RangeElement* parse(const IParse& parse, IParse::IMark* mark) const override {
        if (parse.isKeyword(QStringLiteral("nrange"), nullptr, mark) != IParse::Ok) return nullptr;
        auto element = std::make_unique<NamedRangeElement>();
        element->name_ = parse.toString(mark, nullptr);
        return element.release();
    }
    QStringList getCommandSwitches() const override {
        return QStringList{QStringLiteral("nrange"), name_} + RangeElement::getCommandSwitches();
    }
    void print(QTextStream& s) const override {
        RangeElement::print(s);
        s << name_;
    }
    // Refers to rangeName when it names it, or when the range it names refers to it.
    bool recursionCheck(const QString& rangeName) const override {
        if (QString::compare(name_, rangeName, didodave::Settings::getCase()) == 0) return true;
        const kavoro3d::Range* range = named();
        return range && range->recursionCheck(rangeName);
    }
    void archive(kavoro::IArchive& archive) override {
        RangeElement::archive(archive);
        archive.version(0, "NamedRangeElement");
        archive & name_;
    }

private:
    const kavoro3d::Range* named() const {
        const kavoro3d::RangeListNamed* list = kavoro3d::RangeListNamed::instance();
        return list ? static_cast<const kavoro3d::RangeList*>(list)->findRangeWithName(name_) : nullptr;
    }
    QString name_;
};

class StoneCommand : public kavoro3d::CommandPlugin {
public:
    StoneCommand() {
        kavoro3d::RangeElementRegistry* registry = kavoro3d::RangeElementRegistry::instance();
        if (!registry) throw kavoro::Exception(QStringLiteral("No range element registry exists."));
        registry->add(new NamedRangeElement);
        if (kavoro3d::ThingIndexStorage* storage = kavoro3d::ThingIndexStorage::instance())
            storage->addType(new StoneIndex);
    }
    ~StoneCommand() override { stones.clear(); }
    void resetModel() override {
        stones.clear();
        CommandPlugin::resetModel();
    }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Stones");
        quint64 count = stones.size();
        archive & count;
        if (archive.isRestore()) {
            // Each stone's record holds at least its block header and id.
            kavoro::checkCount(archive, count, 16);
            stones.clear();
            for (quint64 i = 0; i < count; ++i) stones.push_back(std::make_unique<Stone>());
        }
        for (auto& s : stones) s->archive(archive);
        CommandPlugin::archiveModel(archive);
    }
    QString getName() const override { return QStringLiteral("Stone"); }
    QString getKeyword() const override { return QStringLiteral("stone"); }

    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("make,group,list,test,slots,entries,ranges"), &which) != IParse::Ok)
            return false;
        switch (which) {
        case 1: {
            const unsigned n = parse.toUInt(nullptr, 1, 1000);
            noMore(parse);
            stones.clear();
            for (unsigned i = 1; i <= n; ++i) stones.push_back(std::make_unique<Stone>(i));
            parse.information(QStringLiteral("%1 stones made."), n);
            break;
        }
        case 2: {
            kavoro3d::GroupCommand::Operation operation;
            operation.parse(parse);
            kavoro3d::Range range;
            readRange(range, parse);
            for (auto& s : stones)
                if (range.isIn(s.get())) operation.apply(s.get());
            operation.info(kavoro3d::Terminal::instance(), QStringLiteral("stone"), QString());
            break;
        }
        case 3: {
            kavoro3d::Range range;
            readRange(range, parse);
            QStringList ids;
            for (auto& s : stones)
                if (range.isIn(s.get())) ids << QString::number(s->getID());
            parse.information(QStringLiteral("selected: %1"), ids.join(QLatin1Char(' ')));
            break;
        }
        case 4: {
            kavoro3d::Range range;
            std::vector<quint64> ids;
            while (parse.isToken() && parse.isKeyword(kavoro3d::Range::getKeyword(), nullptr) != IParse::Ok)
                ids.push_back(parse.toUPtr(nullptr, 1, std::numeric_limits<quint64>::max()));
            parse.decrement();
            readRange(range, parse);
            QStringList selected;
            for (const quint64 id : ids)
                if (range.isIn(static_cast<qint64>(id), StoneIndex::type_)) selected << QString::number(id);
            parse.information(QStringLiteral("selected: %1"), selected.join(QLatin1Char(' ')));
            break;
        }
        case 5:
            noMore(parse);
            for (auto& s : stones) {
                QStringList names;
                for (unsigned i = 0; i < s->getGroupSize(); ++i) names << s->getGroupName(i);
                parse.information(QStringLiteral("stone %1: %2"), s->getID(), names.join(QLatin1Char(' ')));
            }
            break;
        case 6: {
            noMore(parse);
            std::set<const kavoro3d::GroupEntry*> entries;
            for (auto& s : stones)
                if (s->groupObject().entry()) entries.insert(s->groupObject().entry());
            parse.information(QStringLiteral("%1 stones hold %2 membership entries."), quint64(stones.size()),
                              quint64(entries.size()));
            break;
        }
        default:
            noMore(parse);
            for (const kavoro3d::Range& r : *kavoro3d::RangeListNamed::instance()) r.print(parse, 2);
            break;
        }
        return true;
    }

private:
    static void noMore(kavoro3d::Parse& parse) {
        if (parse.isToken()) parse.checkError(IParse::BadConversion);
    }
    // The range phrase among the rest of the line, which it must end; every stone without one.
    static void readRange(kavoro3d::Range& range, kavoro3d::Parse& parse) {
        kavoro3d::RangeListNamed::instance()->findAndParse(&range, parse, QString(), nullptr, false);
        noMore(parse);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new StoneCommand);
}
