#pragma once
// The group command: "group create" and "group list"/"print"; everything else after "group"
// goes to the sub-commands and then to a default command that another module may install.
// It makes the group list when none exists, and owns it then.

#include "commandplugin.h"

#include <QtGlobal>

namespace kavoro3d {

class Group;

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
    // The command that takes the lines nothing else took; owned from then on (one stored
    // before is not deleted).
    void setDefaultCommand(Command* command) { defaultCommand_ = command; }

    bool processCommandKeyword(Parse& parse) override;
    // The listing of all groups, in creation order.
    bool printCommandKeyword(Parse& parse) const override;
    ProcessCode defaultCommand(Parse& parse) override;
    // Empties the group list too.
    void resetModel() override;

    // The slot option of a command line: "slot" n (1 .. 128) gives n - 1; without it the
    // any-slot value when adding is off or on "add", else 0.
    static quint32 parseSlot(Parse& parse, bool add);

    // One change of group membership.
    class Operation {
    public:
        explicit Operation(bool allowRemove = true) : allowRemove_(allowRemove) {}
        Operation(const Operation&) = default;
        Operation& operator=(const Operation&) = default;
        // The number of objects the operation changed.
        quint64 count() const { return count_; }

    private:
        // Read by the group operations, which come with the groups.
        [[maybe_unused]] Group* group_ = nullptr;
        [[maybe_unused]] quint32 slot_ = 0;
        [[maybe_unused]] bool remove_ = false;
        [[maybe_unused]] bool allowRemove_;
        quint64 count_ = 0;
    };

private:
    static GroupCommand* global_;
    Command* defaultCommand_ = nullptr; // owned
    bool ownsList_ = false;
};

} // namespace kavoro3d
