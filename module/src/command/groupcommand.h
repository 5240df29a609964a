#pragma once
// The group command: "group" with its sub-commands, creating, cleaning, changing and listing
// groups and assigning objects to them.  Its construction and its group operations come with
// the groups themselves; what is defined here is the command's identity and documentation.

#include "commandplugin.h"

#include <QtGlobal>

namespace kavoro3d {

class Group;

class GroupCommand : public CommandPlugin {
public:
    // Sets global_ and creates the group list when none exists (built with the groups).
    GroupCommand();
    ~GroupCommand() override;

    static GroupCommand* instance() { return global_; }

    QString getName() const override { return QStringLiteral("Group"); }
    QString getKeyword() const override { return QStringLiteral("group"); }
    void addDocumentation() const override;
    bool usesPrintCommand() const override { return true; }
    // The command that takes the lines nothing else took (not owned).
    void setDefaultCommand(Command* command) { defaultCommand_ = command; }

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
    Command* defaultCommand_ = nullptr;
};

} // namespace kavoro3d
