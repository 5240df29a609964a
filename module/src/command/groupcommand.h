#pragma once
// The group command: "group create" and "group list"/"print"; everything else after "group"
// goes to the sub-commands and then to a default command that another module may install.
// It makes the group list when none exists, and owns it then.

#include "commandplugin.h"

#include <QPair>
#include <QtGlobal>

namespace kavoro {
class IThing;
}

namespace kavoro3d {

class Group;
class Terminal;

class GroupCommand : public CommandPlugin {
public:
    // Sets global_ and creates the group list when none exists.
    GroupCommand();
    ~GroupCommand() override;

    static GroupCommand* instance() { return global_; }

    QString getName() const override { return QStringLiteral("Group"); }
    QString getKeyword() const override { return QStringLiteral("group"); }
    void addDocumentation() const override;
    bool usesPrintCommand() const override { return true; }
    // The command that takes the lines nothing else took (null for none); it stays its
    // caller's, who keeps it alive while it is set.
    void setDefaultCommand(Command* command) { defaultCommand_ = command; }

    bool processCommandKeyword(Parse& parse) override;
    // The listing of all groups, in creation order.
    bool printCommandKeyword(Parse& parse) const override;
    ProcessCode defaultCommand(Parse& parse) override;
    // Empties every membership and the group list too.
    void resetModel() override;
    // The sub-commands' records, then, while a group list exists, the groups with the
    // memberships (record "GroupObjectAll").
    void archiveModel(kavoro::IArchive& archive) override;

    // The slot option of a command line: "slot" n (1 .. 128) gives n - 1; without it the
    // any-slot value when adding is off or on "add", else 0.
    static quint32 parseSlot(Parse& parse, bool add);
    // A group name, found or made (null for "None"), then the slot option.
    static QPair<const Group*, quint32> parseGroupSlot(Parse& parse, bool add);
    // The group of the name, made when missing; null for "None" or without a group list.
    static const Group* findOrCreateGroup(const QString& name);

    // One change of group membership.
    class Operation {
    public:
        explicit Operation(bool allowRemove = true) : allowRemove_(allowRemove) {}
        Operation(const Operation&) = default;
        Operation& operator=(const Operation&) = default;
        // The number of objects the operation changed since it was parsed.
        quint64 count() const { return count_; }
        const Group* group() const { return group_; }
        quint32 slot() const { return slot_; }
        bool isRemove() const { return remove_; }

        // Reads a group name (found or made; null for "None") and then "slot" n, "add" or,
        // when allowed, "remove"; the count starts again.
        void parse(Parse& parse);
        // Assigns or removes the group on the object, counting it when it changed; true.
        bool apply(kavoro::IThing* thing);
        // Reports what the applications changed, the objects named by typeName ("s" added
        // unless one) and qualifier; a warning when nothing changed.
        void info(Terminal& terminal, const QString& typeName, const QString& qualifier) const;

    private:
        const Group* group_ = nullptr;
        quint32 slot_ = 0;
        bool remove_ = false;
        bool allowRemove_;
        quint64 count_ = 0;
    };

private:
    static GroupCommand* global_;
    Command* defaultCommand_ = nullptr; // not owned
    bool ownsList_ = false;
};

} // namespace kavoro3d
