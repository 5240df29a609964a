#pragma once
// The command "cmat": adds, modifies and removes the slots of a contact class's contact model
// assignment table, changes its default slots, applies it again to existing contacts and
// lists it.  The table belongs to the class's contact model list; the command keeps nothing
// between lines.

#include "command/command.h"

namespace kavoro3d {
class Parse;
} // namespace kavoro3d

namespace didodave {

class ContactModelList;
using kavoro3d::Command;
using kavoro3d::Parse;
using kavoro3d::Terminal;

class CMATCommand : public Command {
    Q_OBJECT
public:
    explicit CMATCommand(QObject* parent);
    CMATCommand();
    ~CMATCommand() override;

    static CMATCommand* instance() { return global_; }

    QString getName() const override { return QStringLiteral("CMAT"); }
    // "cmat [<class>] add|modify|remove|apply|list ..."; NotProcessed for another command's
    // line, and after "cmat" for a word that is no sub-command.
    ProcessCode processCommand(Parse& parse) override;
    bool printCommand(Parse&) const override { return false; }
    void printInformation(Terminal&) const override {}
    void printVersion(Terminal&) const override {}
    void addDocumentation() const override;
    void preResetModel() override {}
    void resetModel() override {}
    void cleanModel() override {}
    void preResetProject() override {}
    void resetProject() override {}
    // The table itself travels with the contact model list; the command has no state.
    void archiveModel(kavoro::IArchive& archive) override { Command::archiveModel(archive); }

    // Reads the slot keywords and adds (insert: in front of the slots from index on) or
    // replaces slot index of the list's table.
    void addOrModifyEntryCommand(ContactModelList* list, Parse& parse, unsigned index, bool insert);
    void removeCommand(ContactModelList* list, Parse& parse);
    // Gives every contact of the class in the range (all without one) its model again.
    void applyCommand(unsigned classIndex, ContactModelList* list, Parse& parse);
    void listCommand(ContactModelList* list, Parse& parse);
    // Reads type, model, properties, methods, inheritance and distance, then changes the
    // defaults in one call, so that a bad word leaves the table as it was.
    void modifyDefaultCommand(ContactModelList* list, Parse& parse);

private:
    static CMATCommand* global_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::CMATCommand;
}
