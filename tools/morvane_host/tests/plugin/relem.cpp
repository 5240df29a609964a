// A command plug-in for the host's tests that derives range element kinds from the library's
// bases and registers them at load: "id" (identifier interval), "x" (real interval on the x
// coordinate), "list" (identifier list) and "name" (name list).
//   relem <phrase>...   reads the elements one after the other through the registry and
//                       prints each one's line and the words that rebuild it
//   relem kinds         lists the registered kinds in registration order
//   relem range [union] <phrase>...
//                       makes the kept range of those elements (in the model state) and
//                       prints it
//   relem test <id>...  lists the identifiers that the kept range selects, each tested as an
//                       object known only by identifier and type
#include "command/commandplugin.h"
#include "parse/parse.h"
#include "core/thingindexstorage.h"
#include "pelmar005_64/iarchive.h"
#include "range/range.h"
#include "range/rangeelementlist.h"
#include "range/rangeelementreal.h"
#include "range/rangeelementregistry.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/thing.h"

#include <QTextStream>

#include <memory>

namespace {

using kavoro::IParse;
using kavoro3d::DVect3;

class IdElement : public kavoro3d::RangeElementUIntPtr {
public:
    IdElement() : RangeElementUIntPtr(nullptr, nullptr) {}
    unsigned getType() const override { return 1400000001; }
    QString getName() const override { return QStringLiteral("Id"); }
    bool isGeometric() const override { return false; }
    IdElement* clone() const override { return new IdElement; }
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getID()); }
    using RangeElementUIntPtr::isIn;

protected:
    QString getKeyword() const override { return QStringLiteral("id"); }
};

class XElement : public kavoro3d::RangeElementReal {
public:
    XElement() : RangeElementReal(nullptr, nullptr) {}
    unsigned getType() const override { return 1400000002; }
    QString getName() const override { return QStringLiteral("X"); }
    Category getCategory() const override { return CategoryGeneral; }
    bool isGeometric() const override { return true; }
    XElement* clone() const override { return new XElement; }
    bool isIn(const DVect3& position, const kavoro::IThing*) const override { return isIn(position.x()); }
    using RangeElementReal::isIn;

protected:
    QString getKeyword() const override { return QStringLiteral("x"); }
};

class IdListElement : public kavoro3d::RangeElementUIntPtrList {
public:
    IdListElement() : RangeElementUIntPtrList(nullptr, nullptr) {}
    unsigned getType() const override { return 1400000003; }
    QString getName() const override { return QStringLiteral("IdList"); }
    bool isGeometric() const override { return false; }
    IdListElement* clone() const override { return new IdListElement; }
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getID()); }
    using RangeElementUIntPtrList::isIn;
};

class NameElement : public kavoro3d::RangeElementNameList {
public:
    NameElement() : RangeElementNameList(nullptr, nullptr) {}
    unsigned getType() const override { return 1400000004; }
    QString getName() const override { return QStringLiteral("Name"); }
    Category getCategory() const override { return CategorySelection; }
    bool isGeometric() const override { return false; }
    NameElement* clone() const override { return new NameElement; }
    bool isIn(const DVect3&, const kavoro::IThing* object) const override { return isIn(object->getName()); }
    using RangeElementNameList::isIn;

protected:
    QString getKeyword() const override { return QStringLiteral("name"); }
};

// The proxy that stands for an object known by identifier only.
class RelemIndex : public kavoro3d::ThingIndex {
public:
    static constexpr kavoro::TType type_ = 1400000010;
    kavoro::TType getType() const override { return type_; }
    ThingIndex* create() const override { return new RelemIndex; }
};

class RelemCommand : public kavoro3d::CommandPlugin {
public:
    // The kinds join the registry the host made; the registry owns them from then on.
    RelemCommand() {
        kavoro3d::RangeElementRegistry* registry = kavoro3d::RangeElementRegistry::instance();
        if (!registry) throw kavoro::Exception(QStringLiteral("No range element registry exists."));
        registry->add(new IdElement);
        registry->add(new XElement);
        registry->add(new IdListElement);
        registry->add(new NameElement);
        if (kavoro3d::ThingIndexStorage* storage = kavoro3d::ThingIndexStorage::instance())
            storage->addType(new RelemIndex);
    }
    void resetModel() override {
        kept_.clear();
        CommandPlugin::resetModel();
    }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Relem");
        kept_.archive(archive);
        CommandPlugin::archiveModel(archive);
    }
    QString getName() const override { return QStringLiteral("Relem"); }
    QString getKeyword() const override { return QStringLiteral("relem"); }

    // No kind reads the token: a help word lists the words of every kind, anything else is refused.
    [[noreturn]] static void refuse(kavoro3d::Parse& parse) {
        if (parse.isHelp()) parse.checkError(IParse::BadConversion);
        throw kavoro::Exception(QStringLiteral("No range element kind reads %1."), parse.getToken());
    }

    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        const kavoro3d::RangeElementRegistry& registry = *kavoro3d::RangeElementRegistry::instance();
        if (parse.isKeyword(QStringLiteral("kinds"), nullptr) == IParse::Ok) {
            for (int i = 0; i < registry.getSize(); ++i)
                parse.information(QStringLiteral("%1 %2"), i + 1, registry.getByIndex(i)->getName());
            return true;
        }
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("range,test"), &which) == IParse::Ok) {
            if (which == 1) {
                kavoro3d::Range range;
                if (parse.isKeyword(QStringLiteral("union"), nullptr) == IParse::Ok) range.setUnion(true);
                while (parse.isToken()) {
                    kavoro3d::RangeElement* element = registry.createByParse(parse, nullptr);
                    if (!element) refuse(parse);
                    range.addElement(element);
                }
                kept_ = range;
                kept_.print(parse, 2);
                return true;
            }
            QStringList selected;
            while (parse.isToken()) {
                const quint64 id = parse.toUPtr(nullptr, 1, std::numeric_limits<quint64>::max());
                if (kept_.isIn(static_cast<qint64>(id), RelemIndex::type_)) selected << QString::number(id);
            }
            parse.information(QStringLiteral("selected: %1"), selected.join(QLatin1Char(' ')));
            return true;
        }
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        while (parse.isToken()) {
            std::unique_ptr<kavoro3d::RangeElement> element(registry.createByParse(parse, nullptr));
            if (!element) refuse(parse);
            QString line;
            QTextStream s(&line);
            element->print(s);
            s.flush();
            parse.information(line);
            parse.information(QStringLiteral("    words: %1"), element->getCommandSwitches().join(QLatin1Char('|')));
        }
        return true;
    }

private:
    kavoro3d::Range kept_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new RelemCommand);
}
