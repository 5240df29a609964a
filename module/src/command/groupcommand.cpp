#include "groupcommand.h"

#include "parse/parse.h"
#include "range/grouplist.h"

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
    delete defaultCommand_;
    if (global_ == this) global_ = nullptr;
}

bool GroupCommand::processCommandKeyword(Parse& parse) {
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("create,list print"), &which) != kavoro::IParse::Ok) return false;
    if (which == 1) {
        const QString name = parse.toString();
        GroupList* list = GroupList::instance();
        if (list->findWithName(name, Qt::CaseSensitive))
            throw kavoro::Exception(QStringLiteral("Group %1 already exists!"), name);
        list->createWithName(name);
        parse.information(QStringLiteral("Group %1 created."), name);
    } else {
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
    if (GroupList* list = GroupList::instance()) list->clear();
}

quint32 GroupCommand::parseSlot(Parse& parse, bool add) {
    constexpr quint32 anySlot = std::numeric_limits<quint32>::max();
    if (parse.isKeyword(QStringLiteral("slot"), nullptr) == kavoro::IParse::Ok)
        return parse.toUInt(nullptr, 1, 128) - 1;
    if (!add) return anySlot;
    if (parse.isKeyword(QStringLiteral("add"), nullptr) == kavoro::IParse::Ok) return anySlot;
    return 0;
}

void GroupCommand::addDocumentation() const {
    Command::addDoc(QStringLiteral(":/module/doc/cmd_group.txt"));
    CommandPlugin::addDocumentation();
}

} // namespace kavoro3d
