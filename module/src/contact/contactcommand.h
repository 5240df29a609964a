#pragma once
// The "contact" command: on the contacts of one contact class that lie in a range it assigns
// models, sets model properties (with their inheritance) and calls model methods, writes
// extra values and group slots and switches the inhibit, always-active and never-delete
// flags; its list form prints tables of those contacts, and its model-state block carries the
// registry of contact classes.

#include "command/command.h"

#include <functional>

namespace kavoro {
class TextStream;
}

namespace kavoro3d {

class Range;

class ContactCommand : public Command {
public:
    // The flag that a status sub-command switches.
    enum ContactStatus { Inhibit = 1, Activate = 2, Persist = 3 };

    // Becomes instance() until destroyed.
    explicit ContactCommand(QObject* parent = nullptr);
    ~ContactCommand() override;

    static ContactCommand* instance() { return global_; }

    QString getName() const override { return QStringLiteral("Contact Command"); }
    // A line that begins with "contact": its range and class, then its sub-commands in order.
    ProcessCode processCommand(Parse& parse) override;
    bool setCommand(Parse& parse) override;
    // The list form of a line that begins with "contact": one of the contact tables.
    bool printCommand(Parse& parse) const override;
    // The counts of contacts of every class (the "Contact Information" block).
    void printInformation(Terminal& terminal) const override;
    void printContactInformationCommand(kavoro::TextStream& stream) const;
    void printVersion(Terminal& terminal) const override;
    void preResetModel() override;
    void resetModel() override;
    void cleanModel() override;
    void calmModel() override;
    // The block "ContactCommand", then every contact class with its contacts' container and
    // its model list, then the base part.
    void archiveModel(kavoro::IArchive& archive) override;

private:
    // Each sub-command reads its part of the line and answers what it does to the contacts;
    // the line's changes run only once every sub-command has been read and nothing is left.
    using Change = std::function<void()>;
    Change contactModelCommand(Parse& parse, unsigned classIndex, const Range* range);
    Change contactPropertyCommand(Parse& parse, unsigned classIndex, const Range* range);
    Change contactMethodCommand(Parse& parse, unsigned classIndex, const Range* range);
    Change contactExtraCommand(Parse& parse, unsigned classIndex, const Range* range);
    Change contactStatusCommand(Parse& parse, unsigned classIndex, ContactStatus status, const Range* range);
    Change contactGroupCommand(Parse& parse, unsigned classIndex, const Range* range);
    void printContactCommand(Parse& parse) const;

    static ContactCommand* global_;
};

} // namespace kavoro3d
