#pragma once
// The engine that the console program (or a framework GUI's kernel thread) loads: it creates
// the module library's singletons, reads command lines from the input stack, hands each to
// the commands, and reports the errors with the source and line they came from.

#include "hostdocs.h"
#include "ihoststatus.h"

#include "core/kernelbase.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/imail.h"
#include "pelmar005_64/interfacetable.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/iprojectarchive.h"
#include "pelmar005_64/kernelinput.h"
#include "pelmar005_64/textodevice.h"

#include "core/thingindexstorage.h"
#include "range/rangeelementregistry.h"

#include <functional>
#include <memory>

namespace kavoro3d {
class SkevProxy;
}

namespace kavoro {
class Exception;
class IArchive;
class IParse;
class IKernelCommunication;
class IPollster;
class ITextIO;
}

namespace didodave {
class ContactModule;
}

namespace kavoro3d {
class Command;
class ExtensionRegistry;
class CommandList;
class GroupList;
class RangeList;
class RangeListNamed;
class Ident;
class Parse;
class Random;
class Terminal;
using didodave::ContactModule;
class ContactModelEvents;
class Geometry;
}

namespace didodave {
class SkevCallList;
class Domain;
class Globals;
class Macro;
class NoticeManager;
class Settings;
}

namespace kavoro {
class StateArchive;
}

namespace morvanehost {

class HostModel;
class HostContactDetect;
class PieceObjects;

// The console's text device as the terminal's screen.
class HostScreen : public kavoro::TextODevice {
public:
    explicit HostScreen(kavoro::ITextIO& io);
    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    kavoro::ITextIO& io_;
};

// The loading program's messages, keys, prompts and interrupts, as the module library asks for them.
class HostChannel : public kavoro::IKernelOutput, public kavoro::IKernelInput {
public:
    // Until attach() the channel has no console: messages are dropped and no input comes.
    HostChannel() = default;
    void attach(kavoro::ITextIO& io, kavoro::IKernelCommunication& communication, kavoro::IPollster& pollster);

    void information(const QString& message) override;
    void warning(const QString& message, unsigned code, int number, const QString& detail) override;
    void error(const QString& message, int number, const QString& detail, bool flag) override;
    void progress(int percent, const QString& text) override;
    void waitNotice(bool show, const QString& text) override;

    bool autoTestMode() const override { return false; }
    Qt::Key getKey() override;
    // Raises InterruptException with where input stands when the user asked to interrupt.
    void interruptCheck() override;
    void safeInterruptCheck(kavoro::KernelInputStateCalculator* calculator) override;
    bool wasError(QString* message) const override;
    unsigned prompt(const QString& question, const QString& answers, const QString& keys, unsigned first,
                    unsigned second) override;
    QString getSource() const override;
    int getLine() const override;
    QString getInput(const QString& prompt, const QString& start, bool flag) override;
    // Hands a plot command, positioned after its keyword, to the loading program.
    void plotCommand(kavoro::IParse& parse);

    void setLastError(const QString& message) { lastError_ = message; }
    // True once the console's input has ended.
    bool endOfInput() const { return endOfInput_; }

private:
    kavoro::ITextIO* io_ = nullptr;
    kavoro::IKernelCommunication* communication_ = nullptr;
    kavoro::IPollster* pollster_ = nullptr;
    QString lastError_;
    bool endOfInput_ = false;
};

// The kernel: the module library's kernel base and the engine face the loading program drives.
class HostKernel : public didodave::KernelBase, public kavoro::IEngineKernel, public kavoro::IProjectArchive {
public:
    // channel is the kernel input's host and program the engine that offers the kernel's
    // services to the modules (neither owned; both outlive the kernel).
    HostKernel(HostChannel& channel, kavoro::IProgram& program);
    ~HostKernel() override;

    bool initialize(kavoro::ITextIO* textIO, kavoro::IKernelCommunication* communication,
                    kavoro::IPollster* pollster) override;
    QObject* qObject() override { return this; }
    // The first argument, when given, is the command file to run; without one, standard input.
    bool processArguments(QStringList* arguments) override;
    bool processNext() override;
    void addDocumentation(const QString& reference, const QStringList& lines) override;
    bool isModelChanged() const override { return modelChanged(); }
    bool isProjectChanged() const override { return projectChanged(); }

    // Ends the run after the current line.
    void quit() { done_ = true; }
    int exitCode() const { return exitCode_; }

    // Model-changed flags, cleared by the engine's own save, restore and new.
    void modelSaved() { clearModelChanged(); }
    void projectSaved() { clearProjectChanged(); }
    // While true the model state is being restored.
    void setRestoring(bool on) { KernelBase::setRestoring(on); }
    // The state file saved or restored last; empty before either.
    const QString& stateFile() const { return stateFile_; }
    void setStateFile(const QString& file) { stateFile_ = file; }

    kavoro3d::Parse& parse() { return *parse_; }
    // Runs work, a part of the parsed line that applies values as it reads them; should it
    // fail other than by an interrupt, the model state from before it is put back, so that a
    // refused line changes nothing.  Within a line already put back on failure it just runs.
    void putBackOnFailure(const std::function<void()>& work);
    // The cycle list, processes and pieces.
    HostModel& model() { return *model_; }
    HostChannel& channel() { return channel_; }
    didodave::Macro& macros() { return *macros_; }
    kavoro3d::RangeList& ranges() { return *ranges_; }
    // The named ranges of range phrases, kept with the model state.
    kavoro3d::RangeListNamed& namedRanges() { return *namedRanges_; }
    kavoro3d::GroupList& groups() { return *groups_; }
    // The Skev functions called back at cycle points and on events.
    didodave::SkevCallList& callbacks() { return *callbacks_; }
    // The pieces as model objects.
    PieceObjects& pieceObjects() { return *pieceObjects_; }
    // The documents registered with the host, the loading program's among them.
    HostDocs& docs() { return docs_; }
    // The names of the extension types of the pieces, in the order of their offsets.
    const QStringList& pieceExtensions() const { return pieceExtensions_; }

    // Saves every block of the model state (settings, macros, globals, domain, commands, the
    // lists of ranges and groups, the Skev interpreter's symbols) into the archive.
    void archiveModel(kavoro::IArchive& archive);
    // Restores the model state from an archive open for restoring: its restore pass, then the
    // remap pass.  Raises Exception as a block does.
    void restoreModel(kavoro::StateArchive& archive);
    // The engine's part of the loading program's project: the job title, which belongs to the
    // project rather than to a model state.
    void archiveProject(kavoro::IArchive& archive) override;

    // Offers the parsed line, from the parser's mark on, to the commands; the first that
    // knows its keyword executes it.
    void execute();

private:
    // The help of a help word that came right after the command's keyword, followed by the
    // documents the command registers; other help as it is.
    QString helpWithDocuments(const kavoro::Exception& help, const kavoro3d::Command& command);
    // Reads the next command with its continuation lines into the parser; false at the input's end.
    bool readCommand();
    // The next line from the input stack with the prompt; empty at the input's end, which the
    // first line of a command also finds when typed input has ended.
    QString inputLine(const QString& prompt, bool first);
    // The error's message with where input stood: the source and line, and when interrupted
    // the positions of the open files and the cycle reached.
    QString describe(const std::exception& error, bool interrupted) const;
    void report(const std::exception& error, bool interrupted);
    // Whether reading the parsed line may run a script: a bracketed expression, or a word that
    // names a Skev function.  A "skev" line is a script of its own and is not counted.
    bool lineRunsScripts() const;
    // Runs the parsed line; should it fail other than by an interrupt after a script of its
    // values ran, the model state from before the line is put back first.
    void executeLine();
    bool puttingBack_ = false;  // a put-back on failure is in force
    // After an unexpected error: the run ends, unless its input is typed.
    void failed();

    HostChannel& channel_;
    kavoro::IProgram& program_;
    // The documentation manager, from the kernel's start: the loading program may register its
    // documents before the kernel is initialised.
    HostDocs docs_;
    std::unique_ptr<HostScreen> screen_;
    std::unique_ptr<didodave::Settings> settings_;
    std::unique_ptr<kavoro::MailSettings> mail_;  // the mail service the GUI's e-mail options edit
    std::unique_ptr<didodave::NoticeManager> notices_;
    std::unique_ptr<didodave::Globals> globals_;
    std::unique_ptr<didodave::Domain> domain_;
    std::unique_ptr<kavoro3d::Random> random_;
    std::unique_ptr<kavoro3d::Terminal> terminal_;
    std::unique_ptr<didodave::Macro> macros_;
    std::unique_ptr<kavoro3d::CommandList> commands_;
    std::unique_ptr<kavoro3d::RangeList> ranges_;
    std::unique_ptr<kavoro3d::RangeListNamed> namedRanges_;
    std::unique_ptr<kavoro3d::GroupList> groups_;
    std::unique_ptr<kavoro3d::SkevProxy> skev_;
    std::unique_ptr<kavoro3d::Parse> parse_;
    // The extension types that the pieces' extension arrays hold; made before the pieces and
    // gone after them.
    std::unique_ptr<kavoro3d::ExtensionRegistry> extensions_;
    QStringList pieceExtensions_;
    std::unique_ptr<HostModel> model_;
    std::unique_ptr<didodave::SkevCallList> callbacks_;
    // The contact classes with their model lists, and the link that hands the events of the
    // "mechanical" class's models to the call list; the link goes before the call list.
    std::unique_ptr<kavoro3d::ContactModule> contacts_;
    std::unique_ptr<kavoro3d::ContactModelEvents> contactEvents_;
    // The detection side of the "mechanical" table's default-model hand-shake.
    std::unique_ptr<HostContactDetect> contactDetect_;
    std::unique_ptr<HostContactDetect> thermalDetect_;  // the thermal class's table
    // Made before the command plug-ins load, so that they can register their element kinds,
    // and gone before they unload, since the prototypes' code lives in the plug-ins.
    std::unique_ptr<kavoro3d::RangeElementRegistry> elementKinds_;
    std::unique_ptr<kavoro3d::ThingIndexStorage> thingIndices_;
    // The geometric sets, which the geometry command edits and archives.
    std::unique_ptr<kavoro3d::Geometry> geometry_;
    // The pieces as model objects, which the geometry command can give groups.
    std::unique_ptr<PieceObjects> pieceObjects_;
    IInputEnd* inputEnd_ = nullptr; // the console's, when it tells
    QString stateFile_;
    bool keyboard_ = false;
    bool done_ = false;
    int exitCode_ = 0;
};

class HostEngine : public kavoro::IProgram, public IHostStatus {
public:
    HostEngine();
    ~HostEngine() override;

    kavoro::IEngineKernel* kernel() override { return kernel_.get(); }
    const kavoro::IEngineKernel* kernel() const override { return kernel_.get(); }
    void* findInterface(const QString& typeName) const override { return interfaces_.find(typeName); }
    void registerInterface(const QString& typeName, void* object) override { interfaces_.set(typeName, object); }
    void* kernelObject() const override { return kernel_.get(); }
    void destroy() override { delete this; }

    int exitCode() const override { return kernel_->exitCode(); }

private:
    std::unique_ptr<kavoro3d::Ident> ident_;
    HostChannel channel_;
    std::unique_ptr<HostKernel> kernel_;
    kavoro::InterfaceTable interfaces_;
};

} // namespace morvanehost
