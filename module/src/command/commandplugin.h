#pragma once
// A command that owns a keyword and a list of sub-commands.  A line that begins with the
// keyword goes to the plug-in's own handling, then to each sub-command in name order, then to
// the default handling; when nobody takes it the line is reported as bad.  Everything else a
// command does is forwarded to the sub-commands, so that plug-in and sub-commands act as one
// command towards the command list.

#include "command.h"
#include "pluginlist.h"

namespace kavoro3d {

class CommandPlugin : public Command {
public:
    explicit CommandPlugin(QObject* parent = nullptr);
    ~CommandPlugin() override;

    kavoro::PluginList<Command>& getList() { return list_; }
    const kavoro::PluginList<Command>& getList() const { return list_; }

    ProcessCode processCommand(Parse& parse) override;
    bool setCommand(Parse& parse) override;
    bool printCommand(Parse& parse) const override;
    void printInformation(Terminal& terminal) const override;
    bool loadCommand(Parse& parse) override;
    void printVersion(Terminal& terminal) const override;
    void addDocumentation() const override;
    void preResetModel() override;
    void resetModel() override;
    void cleanModel() override;
    void calmModel() override;
    void preResetProject() override;
    void resetProject() override;
    kavoro::Cube<double> getExtent() const override;
    void archiveModel(kavoro::IArchive& archive) override;
    void archiveProject(kavoro::IArchive& archive) override;

    // The keyword list of the plug-in, as Parse::isKeyword takes it.
    virtual QString getKeyword() const = 0;
    // The last stage of processCommand.
    virtual ProcessCode defaultCommand(Parse& parse);
    // The plug-in's own handling of a line after its keyword (true: handled).
    virtual bool processCommandKeyword(Parse& parse);
    // Whether the setting, listing and loading verbs reach the plug-in, and its own handling
    // of them.
    virtual bool usesSetCommand() const;
    virtual bool setCommandKeyword(Parse& parse);
    virtual bool usesPrintCommand() const;
    virtual bool printCommandKeyword(Parse& parse) const;
    virtual bool usesLoadCommand() const;
    virtual bool loadCommandKeyword(Parse& parse);

private:
    // Raises the standard report on the token after the keyword, or on the line's end.
    void reportBadLine(Parse& parse) const;

    kavoro::PluginList<Command> list_;
};

} // namespace kavoro3d
