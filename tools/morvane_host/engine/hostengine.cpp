#include "hostengine.h"

#include "enginecommands.h"
#include "hostmodel.h"
#include "modelcommands.h"

#include "command/commandlist.h"
#include "core/domain.h"
#include "core/globals.h"
#include "command/geometrycommand.h"
#include "command/groupcommand.h"
#include "contact/cmatcommand.h"
#include "core/ident.h"
#include "core/noticemanager.h"
#include "core/random.h"
#include "core/settings.h"
#include "parse/inputitem.h"
#include "parse/inputstack.h"
#include "parse/macro.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/rangeelementgroup.h"
#include "range/rangelist.h"
#include "skev/skevcalllist.h"
#include "contact/cmat.h"
#include "contact/contactcommand.h"
#include "cycling/processkinds.h"
#include "contact/contactdata.h"
#include "hostcontacts.h"
#include "hostextensions.h"
#include "hostthermal.h"
#include "hostpieceobjects.h"
#include "hostpieces.h"
#include "hostskevlibrary.h"
#include "geometry/geometry.h"
#include "contact/contactmodelevents.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearcbond.h"
#include "contactmodel/contactmodellinearpbond.h"
#include "contactmodel/contactmodelsmoothjoint.h"
#include "contactmodel/contactmodellist.h"
#include "contactmodel/contactmodelnull.h"
#include "skev/skevproxy.h"
#include "store/historylist.h"
#include "store/particletracelist.h"
#include "store/tablelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/ikernelcommunication.h"
#include "pelmar005_64/ipollster.h"
#include "pelmar005_64/itextio.h"

#include <QBuffer>

namespace morvanehost {

HostScreen::HostScreen(kavoro::ITextIO& io) : io_(io) { open(QIODevice::WriteOnly); }

void HostScreen::setLocalPaginationOn(const QString& header) { io_.setLocalPaginationOn(header); }
void HostScreen::setLocalPaginationOff() { io_.setLocalPaginationOff(); }
void HostScreen::setRecordHeader(bool on) { io_.setRecordHeader(on); }
void HostScreen::setHeader(const QString& header) { io_.setHeader(header); }

qint64 HostScreen::writeData(const char* data, qint64 size) {
    QIODevice* device = io_.getDevice();
    return device ? device->write(data, size) : size;
}

void HostChannel::attach(kavoro::ITextIO& io, kavoro::IKernelCommunication& communication,
                         kavoro::IPollster& pollster) {
    io_ = &io;
    communication_ = &communication;
    pollster_ = &pollster;
}

namespace {

// Text the terminal holds back goes out before a message, so that both keep their order.
void flushTerminal() {
    if (kavoro3d::Terminal::exists()) kavoro3d::Terminal::instance().flush();
}

} // namespace

void HostChannel::information(const QString& message) {
    flushTerminal();
    if (communication_) communication_->information(message);
}
void HostChannel::warning(const QString& message, unsigned, int, const QString&) {
    flushTerminal();
    if (communication_) communication_->warning(message);
}
void HostChannel::error(const QString& message, int number, const QString& detail, bool flag) {
    flushTerminal();
    if (communication_) communication_->error(message, number, detail, flag);
}
void HostChannel::progress(int percent, const QString& text) {
    if (communication_) communication_->progress(percent, text);
}
void HostChannel::waitNotice(bool show, const QString& text) {
    if (communication_) communication_->waitNotice(show, text);
}
Qt::Key HostChannel::getKey() { return communication_ ? communication_->getKey() : Qt::Key_unknown; }

void HostChannel::interruptCheck() {
    if (!communication_) return;
    pollster_->poll(false);
    if (!communication_->interruptRequested()) return;
    QString state;
    if (kavoro3d::Terminal::exists()) state = kavoro3d::Terminal::instance().getSource();
    throw kavoro::InterruptException(QStringLiteral("Processing interrupted."), state, false);
}

void HostChannel::safeInterruptCheck(kavoro::KernelInputStateCalculator* calculator) {
    if (!communication_) return;
    pollster_->poll(false);
    if (!communication_->interruptRequested()) return;
    throw kavoro::InterruptException(QStringLiteral("Processing interrupted."),
                                     calculator ? calculator->getState() : QString(), true);
}

bool HostChannel::wasError(QString* message) const {
    if (lastError_.isEmpty()) return false;
    if (message) *message = lastError_;
    return true;
}

unsigned HostChannel::prompt(const QString& question, const QString& answers, const QString& keys, unsigned first,
                             unsigned second) {
    QStringList keyList;
    for (const QChar c : keys) keyList << QString(c);
    if (!communication_) return first;
    return communication_->prompt(question, answers.split(QLatin1Char(',')), keyList, first, second);
}

QString HostChannel::getSource() const { return io_ ? io_->getSource() : QString(); }
int HostChannel::getLine() const { return io_ ? io_->getLine() : 0; }

QString HostChannel::getInput(const QString& prompt, const QString& start, bool) {
    const QString line = io_ ? io_->getInput(prompt, start) : QString();
    if (line.isNull()) endOfInput_ = true;
    return line;
}

void HostChannel::plotCommand(kavoro::IParse& parse) {
    flushTerminal();
    if (communication_) communication_->plotCommand(parse);
}

void HostKernel::archiveProject(kavoro::IArchive& archive) {
    archive.version(1, "HostProject");
    if (archive.isRemap()) return;
    QString title = settings_ ? settings_->getJobTitle() : QString();
    archive & title;
    if (archive.isRestore() && settings_) settings_->setJobTitle(title);
    // Saved or read back, the engine's part of the project now matches the project file.
    clearProjectChanged();
}

HostKernel::HostKernel(HostChannel& channel, kavoro::IProgram& program)
    : didodave::KernelBase(&channel), channel_(channel), program_(program) {}

HostKernel::~HostKernel() {
    // In the reverse of the order of creation: the commands may still write to the terminal.
    // The callbacks' cycle entries and signal bindings go before the cycle list and the
    // containers they are registered with.
    if (callbacks_) callbacks_->reset();
    contactEvents_.reset();
    callbacks_.reset();
    if (model_) {
        program_.offer<kavoro::IHistoryList>(nullptr);
        program_.offer<kavoro::IParticleTraceList>(nullptr);
        program_.offer<kavoro::ITableList>(nullptr);
    }
    contacts_.reset();
    pieceObjects_.reset();
    geometry_.reset();
    // The library of piece functions reads the pieces.
    if (model_) kavoro3d::SkevProxy::unregisterLibrary(PieceSkevLibrary::libraryName());
    model_.reset();
    extensions_.reset();
    // The interpreter outlives the parser, which is where its print writes.
    if (kavoro::ISkev* skev = kavoro3d::SkevProxy::instance()) skev->setOutput(nullptr);
    if (skev_) program_.offer<kavoro::ISkev>(nullptr);
    parse_.reset();
    if (elementKinds_) program_.offer<kavoro3d::IRangeElementRegistry>(nullptr);
    if (settings_) program_.offer<kavoro::IProjectArchive>(nullptr);
    if (settings_) program_.offer<kavoro::ISettings>(nullptr);
    if (mail_) program_.offer<kavoro::IMail>(nullptr);
    mail_.reset();
    if (groups_) program_.offer<kavoro::IGroupList>(nullptr);
    if (ranges_) program_.registerInterface(QStringLiteral("RangeListProject"), nullptr);
    thingIndices_.reset();
    elementKinds_.reset();
    skev_.reset();
    groups_.reset();
    namedRanges_.reset();
    ranges_.reset();
    commands_.reset();
    macros_.reset();
    terminal_.reset();
    random_.reset();
    domain_.reset();
    globals_.reset();
    notices_.reset();
    settings_.reset();
}

bool HostKernel::initialize(kavoro::ITextIO* textIO, kavoro::IKernelCommunication* communication,
                            kavoro::IPollster* pollster) {
    if (!textIO || !communication || !pollster) return true;
    inputEnd_ = dynamic_cast<IInputEnd*>(textIO);
    try {
        channel_.attach(*textIO, *communication, *pollster);
        screen_ = std::make_unique<HostScreen>(*textIO);
        // The order the library's parts rely on: settings, identity (made with the engine),
        // the kernel (this object), the notice manager, globals, domain and random numbers,
        // then the command list, the lists of ranges and groups and the terminal.
        settings_ = std::make_unique<didodave::Settings>();
        // The customer titles that an earlier run set, kept in the user's settings.
        settings_->loadPersistant();
        notices_ = std::make_unique<didodave::NoticeManager>();
        globals_ = std::make_unique<didodave::Globals>();
        domain_ = std::make_unique<didodave::Domain>();
        random_ = std::make_unique<kavoro3d::Random>();
        commands_ = std::make_unique<kavoro3d::CommandList>();
        ranges_ = std::make_unique<kavoro3d::RangeList>();
        program_.registerInterface(QStringLiteral("RangeListProject"), static_cast<kavoro3d::IRangeList*>(ranges_.get()));
        namedRanges_ = std::make_unique<kavoro3d::RangeListNamed>();
        groups_ = std::make_unique<kavoro3d::GroupList>();
        program_.offer<kavoro::IGroupList>(groups_.get());
        terminal_ = std::make_unique<kavoro3d::Terminal>(&channel_, screen_.get(), this);
        kavoro3d::Terminal::setGlobal(*terminal_);
        macros_ = std::make_unique<didodave::Macro>();
        // The interpreter, loaded from the program's folder; script output goes to the terminal.
        skev_ = std::make_unique<kavoro3d::SkevProxy>();
        parse_ = std::make_unique<kavoro3d::ParseSkev>(new kavoro3d::InputStack(terminal_.get()));
        kavoro3d::SkevProxy::instance()->setOutput(parse_.get());
        // The interpreter's switches, which the GUI's Skev options compare and "set skev" sets.
        program_.offer<kavoro::ISkev>(kavoro3d::SkevProxy::instance());
        elementKinds_ = std::make_unique<kavoro3d::RangeElementRegistry>();
        program_.offer<kavoro3d::IRangeElementRegistry>(elementKinds_.get());
        program_.offer<kavoro::IProjectArchive>(this);
        // The library's own element kind; the plug-ins add theirs when they load.
        elementKinds_->add(new kavoro3d::RangeElementGroup(&program_, nullptr));
        thingIndices_ = std::make_unique<kavoro3d::ThingIndexStorage>();
        addEngineCommands(*commands_, *this);
        extensions_ = std::make_unique<kavoro3d::ExtensionRegistry>();
        pieceExtensions_ = registerPieceExtensions(*extensions_);
        model_ = std::make_unique<HostModel>();
        // The call list, once the interpreter and the cycle list exist, with the host's pieces
        // as a container whose changes scripts can follow (no container of the library: the
        // host raises their signals where it adds and drops pieces).
        callbacks_ = std::make_unique<didodave::SkevCallList>();
        callbacks_->registerSkevCallEvent(&model_->pieceAdded(), QStringLiteral("piece_added"),
                                          &model_->pieceRemoved(), QStringLiteral("piece_removed"));
        // The engine's settings, which the GUI's general options compare their values with.
        program_.offer<kavoro::ISettings>(settings_.get());
        mail_ = std::make_unique<kavoro::MailSettings>();
        program_.offer<kavoro::IMail>(mail_.get());
        // The sampling steps of the histories and traces, which the GUI's options read.
        program_.offer<kavoro::IHistoryList>(&model_->histories());
        program_.offer<kavoro::IParticleTraceList>(&model_->traces());
        // The tables, which the loading program finds by their list's type name.
        program_.offer<kavoro::ITableList>(&model_->tables());
        addModelCommands(*commands_, *this);
        // Scripts read the pieces through the host's library of functions.
        kavoro3d::SkevProxy::registerLibrary(new PieceSkevLibrary(model_->pieces()));
        // The group command of the library, on the group list made above.
        commands_->add(new kavoro3d::GroupCommand, false);
        // The assignment table command of the library, on the contact classes made below.
        commands_->add(new kavoro3d::CMATCommand, false);
        // The geometry command of the library, with the pieces as the container that its
        // group form can project.
        geometry_ = std::make_unique<kavoro3d::Geometry>();
        commands_->add(new didodave::GeometryCommand, false);
        pieceObjects_ = std::make_unique<PieceObjects>(*model_);
        didodave::GeometryCommand::instance()->registerContainer(QStringLiteral("pieces"),
                                                                 &pieceObjects_->container());
        for (const QString& line : commands_->loadAll()) {
            if (line.startsWith(QLatin1Char('W')))
                terminal_->warning(line.mid(1));
            else
                terminal_->information(line.mid(1));
        }
        // The group list that the group command works on, which a plug-in may have made.
        kavoro3d::GroupList* groups = kavoro3d::GroupList::instance();
        callbacks_->registerSkevCallEvent(groups->getAddedSignal(), QStringLiteral("group_added"),
                                          groups->getRemovedSignal(), QStringLiteral("group_removed"));
        // The built-in mechanical contact models; their events join the call list's.
        contacts_ = std::make_unique<kavoro3d::ContactModule>();
        kavoro3d::ContactData* contactData = kavoro3d::ContactData::instance();
        const QString mechanical = QStringLiteral("mechanical");
        contactData->findOrRegisterClass(mechanical);
        contactData->cmlist(mechanical)->add(new kavoro3d::ContactModelLinear(), false);
        contactData->cmlist(mechanical)->add(new kavoro3d::ContactModelMechanicalNull(), false);
        contactData->cmlist(mechanical)->add(new kavoro3d::ContactModelLinearCBond(), false);
        contactData->cmlist(mechanical)->add(new kavoro3d::ContactModelLinearPBond(), false);
        contactData->cmlist(mechanical)->add(new kavoro3d::ContactModelSmoothJoint(), false);
        // The plug-in models of plugins/cmodels beside the program.
        for (const QString& line : contactData->cmlist(mechanical)->loadAll()) {
            if (line.startsWith(QLatin1Char('W')))
                terminal_->warning(line.mid(1));
            else
                terminal_->information(line.mid(1));
        }
        // The host's contacts between pieces: new ones get a Linear model from the default slot.
        contacts_->registerContacts(&model_->contacts(), true);
        kavoro3d::CMAT& cmat = contactData->cmlist(mechanical)->cmat();
        contactDetect_ = std::make_unique<HostContactDetect>(cmat, morvanehost::HostContacts::typeName(),
                                                             HostContactDetect::Mechanical);
        contactDetect_->announce(QStringLiteral("Linear"));
        model_->enableContacts(cmat, *contactData->cmlist(mechanical));
        contactEvents_ = std::make_unique<kavoro3d::ContactModelEvents>(*callbacks_, *contactData, mechanical);
        // The contact command on the registry of contact classes made above.
        commands_->add(new kavoro3d::ContactCommand, false);
        // The thermal contacts between pieces, registered after the mechanical ones (a restore
        // finds the classes in this order): new ones get a ThermalPipe from the default slot.
        const QString thermal = QStringLiteral("thermal");
        contactData->findOrRegisterClass(thermal);
        kavoro3d::ContactModelList* thermalModels = contactData->cmlist(thermal);
        thermalModels->add(new kavoro3d::ContactModelThermalNull(), false);
        thermalModels->add(new kavoro3d::ContactModelThermalPipe(), false);
        contacts_->registerContacts(&model_->thermalContacts(), false);
        thermalDetect_ = std::make_unique<HostContactDetect>(thermalModels->cmat(), HostThermalContacts::typeName(),
                                                             HostContactDetect::Thermal);
        thermalDetect_->announce(QStringLiteral("ThermalPipe"));
        model_->enableThermalContacts(thermalModels->cmat(), *thermalModels);
        if (kavoro3d::ProcessThermal* process = kavoro3d::ProcessThermal::instance()) {
            for (const QString& name : thermalModels->allModels())
                if (auto* model = dynamic_cast<cmodels3d::ContactModelThermal*>(
                        const_cast<cmodels3d::ContactModel*>(thermalModels->find(name, Qt::CaseSensitive))))
                    process->onContactModelAdded(model);
        }
        // The energies of every mechanical model become partitions of the mechanical process.
        if (kavoro3d::ProcessMechanical* process = kavoro3d::ProcessMechanical::instance()) {
            kavoro3d::ContactModelList* models = contactData->cmlist(mechanical);
            for (const QString& name : models->allModels())
                if (auto* model = dynamic_cast<cmodels3d::ContactModelMechanical*>(
                        const_cast<cmodels3d::ContactModel*>(models->find(name, Qt::CaseSensitive))))
                    process->onContactModelAdded(model);
        }
    } catch (const std::exception& e) {
        communication->error(QString::fromUtf8(e.what()), 0, QString(), false);
        return true;
    }
    return false;
}

bool HostKernel::processArguments(QStringList* arguments) {
    didodave::InputStack& stack = parse_->getStack();
    try {
        if (arguments && !arguments->isEmpty() && arguments->first().isEmpty())
            throw kavoro::Exception(QStringLiteral("Error opening \"\": the command file's name is empty."));
        if (arguments && !arguments->isEmpty())
            stack.pushFile(arguments->first());
        else
            stack.pushKeyboard();
        keyboard_ = stack.current() && stack.current()->isInteractive();
    } catch (const std::exception& e) {
        // A command file that cannot be read is the run's failure, not an empty run.
        report(e, false);
        exitCode_ = 1;
        return true;
    }
    return false;
}

void HostKernel::addDocumentation(const QString& reference, const QStringList& lines) {
    kavoro3d::Command::addDoc(reference, lines);
}

QString HostKernel::inputLine(const QString& prompt, bool first) {
    didodave::InputStack& stack = parse_->getStack();
    try {
        // Typed input that has ended ends the run, rather than giving the empty line the
        // keyboard source turns an ended input into.
        if (first && inputEnd_ && stack.current() && stack.current()->isInteractive() && inputEnd_->inputEnded())
            return QString();
        return stack.getInput(prompt, QString(), false);
    } catch (const kavoro::Exception&) {
        // A source that could not give its line is named with that line, not with the
        // command before it.
        if (stack.current()) {
            terminal_->setSource(stack.getSource());
            terminal_->setLine(stack.getLine());
        }
        throw;
    }
}

bool HostKernel::readCommand() {
    const QString prompt = kavoro3d::Ident::instance().getPrompt() + QLatin1Char(' ');
    QString line = inputLine(prompt, true);
    if (line.isEmpty() || channel_.endOfInput()) return false;
    parse_->clear();
    bool more = parse_->addTokens(line, macros_.get());
    // A command is bounded as a line is: once its lines hold more than that, the rest of its
    // lines are read one at a time and passed over, and the command is refused.
    qint64 length = line.size();
    bool tooLong = false;
    while (more) {
        line = inputLine(QStringLiteral("... "), false);
        if (line.isEmpty() || channel_.endOfInput())
            throw kavoro::Exception(QStringLiteral("The input ended inside a continued command."));
        length += line.size();
        if (length > kavoro::maxInputLine) {
            // Only the line just read is kept, to tell whether the command goes on.
            tooLong = true;
            parse_->clear();
        }
        more = parse_->addTokens(line, macros_.get());
    }
    if (tooLong) {
        parse_->clear();
        throw kavoro::Exception(QStringLiteral("Continued command longer than %1 characters."), kavoro::maxInputLine);
    }
    return true;
}

void HostKernel::execute() {
    if (parse_->getNumTokens() == 0) return;
    const int start = parse_->getTokenIndex();
    // The command that took the line's keyword, whose documents help on it shows.
    const kavoro3d::Command* taker = nullptr;
    // A refused line defines no named range.
    const kavoro3d::RangeList::LineScope names(kavoro3d::RangeListNamed::instance());
    try {
        for (const auto& entry : commands_->entries()) {
            taker = entry.object;
            if (entry.object->processCommand(*parse_) == kavoro3d::Command::Processed) {
                // What a command left on its line is reported, as its own commands do before
                // they change anything.
                kavoro3d::Command::checkLineEnd(*parse_);
                return;
            }
            // A command that took its keyword and refused the rest: the word it stopped at (or
            // the end of the line) is the bad one, and no other command reads the line.
            if (parse_->getTokenIndex() != start) break;
            taker = nullptr;
        }
        // No command takes the line: its first word is the bad one.
        parse_->checkError(parse_->isToken() ? kavoro::IParse::BadConversion : kavoro::IParse::Missing);
    } catch (const kavoro::Exception& e) {
        if (!taker || e.pattern() != QLatin1String("help %1")) throw;
        throw kavoro::Exception(QStringLiteral("help %1"), helpWithDocuments(e, *taker));
    }
}

QString HostKernel::helpWithDocuments(const kavoro::Exception& help, const kavoro3d::Command& command) {
    QString text = help.message().mid(5);
    kavoro::IParse::IMark* second = parse_->createMark(1);
    const bool right = parse_->isHelp(second);
    second->destroy();
    if (!right) return text;
    for (const HostDocs::Document& d : docs_.capture([&] { command.addDocumentation(); }))
        for (const QString& line : d.lines) text += QLatin1Char('\n') + line;
    return text;
}

QString HostKernel::describe(const std::exception& error, bool interrupted) const {
    QString message = QString::fromUtf8(error.what());
    const QString source = terminal_->getSource();
    if (interrupted) {
        // A resumable interrupt carries the positions of the files with the cycle reached; any
        // other takes the positions the input stack has now.
        const auto* interrupt = dynamic_cast<const kavoro::InterruptException*>(&error);
        const QString state = (interrupt && interrupt->isSafe() ? interrupt->state()
                                                                : parse_->getStack().interruptState())
                                  .trimmed();
        message = kavoro::build(QStringLiteral("%1 Input stood at %2."), message,
                                state.isEmpty() ? QStringLiteral("the console") : state);
    }
    if (!source.isEmpty())
        message += kavoro::build(QStringLiteral("\nWhile processing line %1 of %2."), terminal_->getLine(), source);
    return message;
}

void HostKernel::report(const std::exception& error, bool interrupted) {
    const QString message = describe(error, interrupted);
    channel_.setLastError(message);
    terminal_->error(message, terminal_->getLine(), terminal_->getSource(), false);
}

bool HostKernel::processNext() {
    if (done_) return true;
    didodave::InputStack& stack = parse_->getStack();
    bool reading = true;
    try {
        if (!readCommand()) {
            done_ = true;
            return true;
        }
        reading = false;
        terminal_->interruptCheck();
        executeLine();
        // What the command changed is announced once it has finished.
        notices_->notify();
        terminal_->flush();
    } catch (const kavoro::InterruptException& e) {
        report(e, true);
        exitCode_ = 2;
        // Typed input goes on after the stopped command, without the files it called.
        if (keyboard_) {
            stack.popAll();
            if (stack.depth() == 0) stack.pushKeyboard();
        } else {
            done_ = true;
        }
    } catch (const kavoro::Exception& e) {
        terminal_->flush();
        if (reading && stack.current() && stack.current()->wasErrorExpected()) {
            // Reading stopped at a source still marked: the command announced to fail there
            // (with every file it called) ran without an error, and that is an error of its own,
            // reported at the line that announced it.
            terminal_->setSource(stack.getSource());
            terminal_->setLine(stack.getLine());
            stack.setErrorExpected(false);
            report(e, false);
            failed();
        } else if (e.pattern() == QLatin1String("help %1")) {
            // A help word: what was expected at its place, and the input goes on. A command
            // announced to fail has not run, so its announcement lapses.
            if (stack.current() && stack.current()->wasErrorExpected()) stack.setErrorExpected(false);
            terminal_->information(e.message().mid(5));
        } else if (stack.wasErrorExpected()) {
            // The error was announced: the files the failed command called are given up, and
            // the input goes on after the line that announced it.
            const QString message = describe(e, false);
            channel_.setLastError(message);
            stack.popAll(false, true);
            stack.setErrorExpected(false);
            terminal_->information(message);
        } else {
            report(e, false);
            failed();
        }
    } catch (const std::bad_alloc& e) {
        report(e, false);
        failed();
        // Input that cannot be read for want of memory would fail the same way again.
        if (reading) done_ = true;
    } catch (const std::exception& e) {
        report(e, false);
        failed();
    }
    return done_;
}

void HostKernel::failed() {
    exitCode_ = 1;
    if (!keyboard_) {
        done_ = true;
        return;
    }
    // Typed input goes on after an error: the files it called are given up.
    didodave::InputStack& stack = parse_->getStack();
    stack.popAll();
    if (stack.depth() == 0) stack.pushKeyboard();
}

void HostKernel::archiveModel(kavoro::IArchive& archive) {
    settings_->archive(archive);
    macros_->archive(archive);
    globals_->archive(archive);
    domain_->archive(archive);
    // The groups with the memberships travel with the group command.
    commands_->archiveModel(archive);
    ranges_->archive(archive);
    namedRanges_->modelArchive(archive);
    if (kavoro::ISkev* skev = kavoro3d::SkevProxy::instance()) skev->archive(archive);
    // The contact classes (registered at start in a fixed order) with their tables travel
    // with the contact command, before the contacts, whose models the class's list restores.
    model_->archive(archive);
    // The pieces' groups, on objects that follow the restored pieces.
    pieceObjects_->archive(archive);
    // A restore replaces the callbacks; they are bound to the interpreter's functions when
    // its remap pass has restored them.
    if (archive.isRestore()) {
        callbacks_->reset();
        callbacks_->clearPending();
    }
    callbacks_->archive(archive);
}

void HostKernel::restoreModel(kavoro::StateArchive& archive) {
    setRestoring(true);
    try {
        archiveModel(archive);
        archive.remap();
        archiveModel(archive);
        archive.endRemap();
    } catch (...) {
        setRestoring(false);
        throw;
    }
    setRestoring(false);
}

bool HostKernel::lineRunsScripts() const {
    const int count = parse_->getNumTokens();
    const auto token = [this](int i) {
        kavoro::IParse::IMark* mark = parse_->createMark(i);
        const QString text = parse_->getToken(mark);
        mark->destroy();
        return text;
    };
    if (count == 0 || token(0).compare(QLatin1String("skev"), Qt::CaseInsensitive) == 0) return false;
    kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
    for (int i = 0; i < count; ++i) {
        const QString text = token(i);
        if (text.startsWith(QLatin1Char('['))) return true;
        // As the readers take a symbol: with safe conversion on, only when written with '@'.
        if (!skev || (skev->safeConversion() && !text.startsWith(QLatin1Char('@')))) continue;
        if (const kavoro::ISkevSymbol* symbol = skev->findSymbol(text); symbol && symbol->isFunction()) return true;
    }
    return false;
}

void HostKernel::executeLine() {
    // The values of a line are read as its command goes, and a script among them runs when
    // it is read: should the line then be refused, or fail, what the script did (and the
    // function its expression was compiled into) goes with the rest of the line.
    if (lineRunsScripts()) {
        putBackOnFailure([this] { execute(); });
    } else {
        execute();
    }
}

void HostKernel::putBackOnFailure(const std::function<void()>& work) {
    if (puttingBack_) {
        work();
        return;
    }
    // What earlier lines changed is announced now, so that the notices left after a
    // put-back state are the put-back's own, which are dropped.
    notices_->notify();
    kavoro::StateArchive before;
    archiveModel(before);
    const QByteArray snapshot = before.bytes();
    const bool modelWasChanged = modelChanged(), projectWasChanged = projectChanged();
    puttingBack_ = true;
    try {
        work();
    } catch (const kavoro::InterruptException&) {
        // A stopped command keeps what it did, as one without scripts does.
        puttingBack_ = false;
        throw;
    } catch (...) {
        puttingBack_ = false;
        QBuffer buffer;
        buffer.setData(snapshot);
        buffer.open(QIODevice::ReadOnly);
        kavoro::StateArchive back(buffer);
        restoreModel(back);
        notices_->untagAll();
        if (!modelWasChanged) clearModelChanged();
        if (!projectWasChanged) clearProjectChanged();
        throw;
    }
    puttingBack_ = false;
}

HostEngine::HostEngine() : ident_(std::make_unique<kavoro3d::Ident>()) {
    ident_->initName(QStringLiteral("Morvane"));
    ident_->initPrompt(QStringLiteral("Morvane>"));
    ident_->initDefaultFileName(QStringLiteral("morvane"));
    // The host's own file kinds: "*.mvsav" beside "*.sav", "*.mvdat" beside "*.dat".
    ident_->initExtensionPrefix(QStringLiteral("mv"));
    ident_->initTotalVersion(500, 1, 0, false);
    kernel_ = std::make_unique<HostKernel>(channel_, *this);
    interfaces_.add<kavoro::IEngineKernel>(kernel_.get());
    interfaces_.add<IHostStatus>(this);
    interfaces_.add<kavoro::IIdent>(ident_.get());
}

HostEngine::~HostEngine() {
    kernel_.reset();
    ident_.reset();
}

} // namespace morvanehost

// The entry the plug-in loader looks for: one engine per call, of major version 5.
extern "C" __attribute__((visibility("default"))) void* kavoro_create_morvanehost(unsigned major, unsigned,
                                                                                  const char*) {
    if (major != 5) return nullptr;
    return static_cast<kavoro::IProgram*>(new morvanehost::HostEngine);
}
