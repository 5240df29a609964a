#include "groupcommand.h"

#include "parse/parse.h"
#include "core/settings.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/groupobject.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/textstream.h"

#include <limits>

namespace kavoro3d {

GroupCommand* GroupCommand::global_ = nullptr;

GroupCommand::GroupCommand() {
    global_ = this;
    if (!GroupList::instance()) {
        new GroupList;
        ownsList_ = true;
    }
}

GroupCommand::~GroupCommand() {
    if (ownsList_) delete GroupList::instance();
    if (global_ == this) global_ = nullptr;
}

bool GroupCommand::processCommandKeyword(Parse& parse) {
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("create,list print"), &which) != kavoro::IParse::Ok) return false;
    if (which == 1) {
        const QString name = parse.toString();
        checkLineEnd(parse);
        GroupList* list = GroupList::instance();
        if (list->findWithName(name, Qt::CaseSensitive))
            throw kavoro::Exception(QStringLiteral("Group %1 already exists!"), name);
        list->createWithName(name);
        parse.information(QStringLiteral("Group %1 created."), name);
    } else {
        checkLineEnd(parse);
        printCommandKeyword(parse);
    }
    return true;
}

bool GroupCommand::printCommandKeyword(Parse& parse) const {
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("Groups"));
    {
        const kavoro::TextStream::Header header(parse);
        parse << QStringLiteral("Group").rightJustified(20) << Qt::endl;
        parse << QString(20, QLatin1Char('-')) << Qt::endl;
    }
    if (const GroupList* list = GroupList::instance())
        for (const Group& g : *list) parse << g.getName() << " " << Qt::endl;
    return true;
}

Command::ProcessCode GroupCommand::defaultCommand(Parse& parse) {
    return defaultCommand_ ? defaultCommand_->processCommand(parse) : NotProcessed;
}

void GroupCommand::resetModel() {
    CommandPlugin::resetModel();
    if (GroupList::instance()) GroupObject::clearAll();
}

void GroupCommand::archiveModel(kavoro::IArchive& archive) {
    CommandPlugin::archiveModel(archive);
    if (GroupList::instance()) GroupObject::archiveAll(archive);
}

quint32 GroupCommand::parseSlot(Parse& parse, bool add) {
    constexpr quint32 anySlot = std::numeric_limits<quint32>::max();
    if (parse.isKeyword(QStringLiteral("slot"), nullptr) == kavoro::IParse::Ok)
        return parse.toUInt(nullptr, 1, 128) - 1;
    if (!add) return anySlot;
    if (parse.isKeyword(QStringLiteral("add"), nullptr) == kavoro::IParse::Ok) return anySlot;
    return 0;
}

const Group* GroupCommand::findOrCreateGroup(const QString& name) {
    GroupList* list = GroupList::instance();
    return list ? list->findOrCreateWithName(name, didodave::Settings::getCaseOr(Qt::CaseSensitive)) : nullptr;
}

QPair<const Group*, quint32> GroupCommand::parseGroupSlot(Parse& parse, bool add) {
    const Group* group = findOrCreateGroup(parse.toString());
    return {group, parseSlot(parse, add)};
}

void GroupCommand::Operation::parse(Parse& parse) {
    count_ = 0;
    slot_ = 0;
    remove_ = false;
    group_ = findOrCreateGroup(parse.toString());
    if (parse.isKeyword(QStringLiteral("slot"), nullptr) == kavoro::IParse::Ok) {
        slot_ = parse.toUInt(nullptr, 1, 128) - 1;
        return;
    }
    if (parse.isKeyword(QStringLiteral("add"), nullptr) == kavoro::IParse::Ok) {
        slot_ = kavoro::IThing::anySlot;
        return;
    }
    if (allowRemove_ && parse.isKeyword(QStringLiteral("remove"), nullptr) == kavoro::IParse::Ok) remove_ = true;
}

bool GroupCommand::Operation::apply(kavoro::IThing* thing) {
    const kavoro::IGroup* face = group_ ? static_cast<const kavoro::IGroup*>(group_) : nullptr;
    const unsigned answer = remove_ ? thing->removeGroup(face) : thing->addGroup(face, slot_);
    if (answer != kavoro::IThing::anySlot) ++count_;
    return true;
}

void GroupCommand::Operation::info(Terminal& terminal, const QString& typeName, const QString& qualifier) const {
    if (count_ == 0) {
        terminal.warning(5, terminal.getLine(), terminal.getSource(), QStringLiteral("No group changes applied."));
        return;
    }
    const QString objects =
        kavoro::build(QStringLiteral("%1%2%3%4"), typeName, count_ == 1 ? QString() : QStringLiteral("s"),
                      qualifier.isEmpty() ? QString() : QStringLiteral(" "), qualifier);
    const QString name = group_ ? group_->getName() : GroupList::nullString();
    terminal.information(remove_ ? QStringLiteral("Group %1 removed from %2 %3.") : QStringLiteral("Group %1 assigned to %2 %3."),
                         name, count_, objects);
}

void GroupCommand::addDocumentation() const {
    Command::addDoc(QStringLiteral(":/module/doc/cmd_group.txt"));
    CommandPlugin::addDocumentation();
}

} // namespace kavoro3d
