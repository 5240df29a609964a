/*
 * Joins the engine's signals to the text view and the prompt, and decides for each chunk of output
 * whether it goes to the console, is held back or feeds a listing page. Text, header and
 * pagination notices arrive as queued calls and drive state_ and headerMode_: paginationOn() opens
 * a listing, pagedOutput() and header() fill it, and paginationOff() flushes what is left and
 * returns to state 0. The model-state, input-file and modified notices meet in updateTitle().
 * connectBridge() has to run before the engine's signals can reach the page.
 */
#include "terminalpage.h"

#include "consolecommands.h"
#include "kavoromainwindow.h"
#include "printpage.h"
#include "prompt.h"
#include "terminalmodule.h"
#include "textoutput.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

namespace didodave {

TerminalPage* TerminalPage::instance_ = nullptr;

namespace {

QWidget* messageParent() {
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    return app != nullptr ? app->getCenterWidget() : nullptr;
}

// Walks up from the widget's parent to the nearest enclosing dock. The result is null while the
// widget sits in no dock, so callers test it.
KavoroDockWidget* holdingDock(const QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* dock = qobject_cast<KavoroDockWidget*>(w)) return dock;
    return nullptr;
}

} // namespace

// The terminal module has to exist before the page: its projectReset signal is connected here if
// instance() finds one, and nothing connects it later.
TerminalPage::TerminalPage(QWidget* parent) : QFrame(parent) {
    instance_ = this;
    setObjectName(QStringLiteral("TerminalPage"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The 98 wrap columns are a fallback that counts until the settings hold a value of their own.
    output_ = new TextOutput(this, 20000, 98);
    output_->setObjectName(QStringLiteral("consoleOutput"));
    prompt_ = new Prompt(this);
    prompt_->setObjectName(QStringLiteral("consolePrompt"));
    layout->addWidget(output_, 1);
    layout->addWidget(prompt_, 0);
    output_->show();
    prompt_->show();
    connect(prompt_, &Prompt::myReturnPressed, this, &TerminalPage::myReturnPressed);
    connect(prompt_, &Prompt::escPressed, this, &TerminalPage::escPressed);
    connect(output_, &TextOutput::visibleRows, this, &TerminalPage::visibleRows);
    // During a pause the key the prompt reports in its get-key mode answers it.
    connect(prompt_, &Prompt::keyPressed, this, [this](Qt::Key key) {
        if (waitingForKey_) keyPressed(key);
    });
    // A project closed, opened or reset starts with an empty console.
    if (TerminalModule* module = TerminalModule::instance())
        connect(module, &TerminalModule::projectReset, this, &TerminalPage::onProjectReset);
    errorDialog_ = QSettings().value(QStringLiteral("Terminal/ErrorDialog"), true).toBool();
    updateTitle();
}

TerminalPage::~TerminalPage() {
    QSettings().setValue(QStringLiteral("Terminal/ErrorDialog"), errorDialog_);
    // The pointer is cleared only while it is still this page's, so destroying an older page does
    // not unhook a newer one.
    if (instance_ == this) instance_ = nullptr;
}

// The three objects come as plain QObject, so signals and slots are matched by their signature
// text at run time: a renamed slot still compiles and leaves just a warning and a dead connection.
// Call it once; a second call would double the connections and show each chunk twice.
void TerminalPage::connectBridge(QObject* bridge, QObject* textChannel, QObject* kernelCommunication,
                                 QAction* stop) {
    kernelCommunication_ = kernelCommunication;
    connect(this, SIGNAL(myReturnPressed(QString)), textChannel, SLOT(pushCommand(QString)));
    // Keys go to this slot as well as to the lambda set up in the constructor. Both a pause and
    // getKeySignal put the prompt in get-key mode; waitingForKey_ tells the two apart.
    connect(prompt_, SIGNAL(keyPressed(Qt::Key)), kernelCommunication, SLOT(returnKey(Qt::Key)));
    connect(this, SIGNAL(visibleRows(int)), textChannel, SLOT(setPageLength(int)));
    if (stop != nullptr) connect(this, &TerminalPage::escPressed, stop, &QAction::trigger);
    // Queued, like the header and pagination notices below, so that they are handled in the order
    // they were sent. A direct call of paginationOff() would overtake text still waiting in the
    // event queue.
    connect(textChannel, SIGNAL(outputSignal(QString)), this, SLOT(pagedOutput(QString)), Qt::QueuedConnection);
    connect(this, SIGNAL(outputResponse()), textChannel, SLOT(outputResponse()), Qt::DirectConnection);
    connect(kernelCommunication, SIGNAL(informationSignal(QString)), this, SLOT(informationOutput(QString)),
            Qt::QueuedConnection);
    connect(kernelCommunication, SIGNAL(warningSignal(QString)), this, SLOT(warningOutput(QString)),
            Qt::QueuedConnection);
    connect(kernelCommunication, SIGNAL(errorSignal(QString, int, QString, bool)), this,
            SLOT(errorOutput(QString, int, QString, bool)), Qt::QueuedConnection);
    connect(textChannel, SIGNAL(paginationOnSignal(QString)), this, SLOT(paginationOn(QString)),
            Qt::QueuedConnection);
    connect(textChannel, SIGNAL(paginationOffSignal()), this, SLOT(paginationOff()), Qt::QueuedConnection);
    connect(textChannel, SIGNAL(headerSignal(bool)), this, SLOT(header(bool)), Qt::QueuedConnection);
    connect(kernelCommunication, SIGNAL(getKeySignal()), prompt_, SLOT(setGetKeyMode()), Qt::QueuedConnection);
    connect(textChannel, SIGNAL(inputSignal(QString, QString)), prompt_, SLOT(setPrompt(QString, QString)),
            Qt::QueuedConnection);
    connect(textChannel, SIGNAL(processingSignal(bool)), prompt_, SLOT(setBusy(bool)), Qt::QueuedConnection);
    connect(textChannel, SIGNAL(moveListingSignal(bool)), this, SLOT(setMoveLists(bool)));
    connect(textChannel, SIGNAL(lineLimitSignal(int)), this, SLOT(setLineLimit(int)));
    connect(textChannel, SIGNAL(paginationWaitSignal()), this, SLOT(paginationPaused()), Qt::QueuedConnection);
    connect(bridge, SIGNAL(resetModelState()), this, SLOT(onModelReset()));
    // setModified() is no slot, so a SLOT() connection to the page itself would fail at run time.
    // The relay is a child of the page and is deleted with it.
    connect(bridge, SIGNAL(modelChanged(bool)), new ModifiedRelay(this), SLOT(setModified(bool)));
    connect(bridge, SIGNAL(saveModelState(QString)), this, SLOT(onSaveModelState(QString)));
    connect(bridge, SIGNAL(restoreModelState(QString)), this, SLOT(onRestoreModelState(QString)));
    connect(bridge, SIGNAL(pushInputItem(const char*, QString, bool)), this,
            SLOT(onPushInputItem(const char*, QString, bool)));
    connect(bridge, SIGNAL(popInputItem(const char*, QString)), this, SLOT(onPopInputItem(const char*, QString)));
}

QKeySequence TerminalPage::getShortcut() const { return QKeySequence(Qt::CTRL | Qt::Key_2); }

// Asks for the module's state file, not for stateFile_, which serves the title alone.
bool TerminalPage::canSavePage() const {
    return TerminalModule::instance() != nullptr && !TerminalModule::instance()->getStateFile().isEmpty();
}

void TerminalPage::savePage() {
    if (TerminalModule* module = TerminalModule::instance()) module->executeSave();
}

bool TerminalPage::canSavePageAs() const { return TerminalModule::instance() != nullptr; }

void TerminalPage::savePageAs() {
    if (TerminalModule* module = TerminalModule::instance()) module->executeSaveAs();
}

void TerminalPage::fillToolBar(QToolBar* toolBar) {
    if (TerminalModule* module = TerminalModule::instance())
        for (QAction* action : module->actions()) toolBar->addAction(action);
}

// The dock is switched only when its state differs from the one asked for, so repeated calls, also
// through pageActivated(), do not activate it again. The prompt takes the focus even when the page
// has no dock.
void TerminalPage::setActive(bool b) {
    if (KavoroDockWidget* dock = holdingDock(this)) {
        if (b != (KavoroDockWidget::getActive() == dock)) dock->activate(b);
    }
    if (b) prompt_->setFocus();
}

void TerminalPage::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    prompt_->setFocus();
}

void TerminalPage::textOutput(const QString& qs) { output_->textOutput(qs); }

void TerminalPage::informationOutput(const QString& qs) { output_->informationOutput(qs); }

void TerminalPage::warningOutput(const QString& qs) { output_->warningOutput(qs); }

// An expected error is shown in the console and nothing more. For the others test mode is tested
// first, so errorDialog_ decides about the message box only outside a test.
void TerminalPage::errorOutput(const QString& qs, int, const QString&, bool expected) {
    output_->errorOutput(qs);
    if (expected) return;
    const QString title = Application::getDialogTitle() + QStringLiteral(" Command Processing Error");
    if (kernelCommunication_ && kernelCommunication_->property("testMode").toBool()) {
        // An automatic test ends at its first unexpected error, which goes to the test log;
        // only when the log cannot be written is it shown instead.
        QFile log(Application::autotestLogPath());
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            log.write("\r\n------------------\r\n");
            log.write((Application::getDialogTitle() + QStringLiteral(" Error: \r\n") + qs + QStringLiteral("\r\n")).toUtf8());
            log.close();
            // exit() only tells the event loop to stop, so the return is needed to keep the
            // message box from opening.
            QCoreApplication::exit(-1);
            return;
        }
        critical(messageParent(), title, qs);
        return;
    }
    if (errorDialog_) critical(messageParent(), title, qs);
}

// moveLists_ is looked at here, so a change during a listing counts from the next one.
void TerminalPage::paginationOn(const QString& name) {
    state_ = moveLists_ ? 2 : 1;
    heldNewlines_ = 0;
    heldText_.clear();
    listingTitle_ = name;
}

void TerminalPage::pagedOutput(const QString& qs) {
    // States 0 and 1 print a header as it comes and collect it as well; states 2 and 3 only
    // collect it.
    if (headerMode_) headerText_ += qs;
    if (state_ == 0 || state_ == 1) {
        output_->textOutput(qs);
    } else if (state_ == 2 && !headerMode_) {
        heldText_ += qs;
        heldNewlines_ += static_cast<int>(qs.count(QLatin1Char('\n')));
        // The limit counts newlines and must be exceeded: with 30, a listing of 30 newlines stays
        // held and paginationOff() prints it in the console, while the 31st moves the held text to
        // a listing page.
        if (heldNewlines_ > lineLimit_) {
            ensureListingPage();
            listing_->setHeader(headerText_);
            listing_->output(heldText_);
            heldText_.clear();
            listing_->synchronize();
            state_ = 3;
        }
    } else if (state_ == 3 && !headerMode_) {
        // listing_ is a QPointer and turns null when the page is destroyed. Text is then dropped
        // until header(true) makes a new page.
        if (listing_ != nullptr) listing_->output(qs);
    }
    // Sent for each chunk, whether shown, held or dropped, so the sender gets one answer per
    // signal.
    emit outputResponse();
}

void TerminalPage::header(bool on) {
    if (!on) {
        // A header collected while the listing page has taken over replaces the page's header.
        if (headerMode_ && state_ == 3 && listing_ != nullptr && !headerText_.isEmpty()) listing_->setHeader(headerText_);
        headerMode_ = false;
        return;
    }
    // A new header ends the section before it. That section stayed within the limit, so it goes to
    // the console and the count starts again: with a limit of 30, two headed sections of 20 lines
    // both stay in the console.
    if (state_ == 2 && !heldText_.isEmpty()) {
        if (!headerText_.isEmpty()) output_->textOutput(headerText_);
        output_->textOutput(heldText_);
        headerText_.clear();
        heldText_.clear();
        heldNewlines_ = 0;
    }
    headerMode_ = true;
    headerText_.clear();
    if (state_ == 3) {
        ensureListingPage();
        listing_->synchronize();
    }
}

// Text still held never passed the limit, so it is printed in the console, header first. Letting
// go of listing_ does not close the page; the next long listing gets a new one.
void TerminalPage::paginationOff() {
    if (state_ == 2) {
        if (!headerText_.isEmpty()) output_->textOutput(headerText_);
        output_->textOutput(heldText_);
    } else if (state_ == 3 && listing_ != nullptr) {
        listing_->synchronize();
    }
    listing_ = nullptr;
    heldText_.clear();
    headerText_.clear();
    heldNewlines_ = 0;
    state_ = 0;
    headerMode_ = false;
}

void TerminalPage::ensureListingPage() {
    if (listing_ == nullptr) {
        listing_ = new PrintPage(listingTitle_);
        KavoroDockWidget* own = holdingDock(this);
        // The new dock goes to the main window that holds the console's own dock, else to the one
        // instance() gives. With neither, the page is still fed but has no dock.
        MainWindow* main = own != nullptr ? qobject_cast<MainWindow*>(own->parentWidget()) : nullptr;
        if (main == nullptr) main = KavoroMainWindow::instance();
        if (main != nullptr) {
            auto* dock = new KavoroDockWidget(listing_->pageTitle(), main);
            dock->setObjectName(QStringLiteral("ListingDock"));
            dock->setPage(listing_, listing_);
            main->addDockWidget(dock, own);
            dock->show();
        }
    }
    listing_->setActive(true);
}

void TerminalPage::paginationPaused() {
    output_->textOutput(QStringLiteral("\r  --- Press any key to continue (ESC to abort) ---"));
    waitingForKey_ = true;
    prompt_->setGetKeyMode();
}

void TerminalPage::keyPressed(int key) {
    waitingForKey_ = false;
    // The pause message is 50 characters long, so 50 blanks between two carriage returns overwrite
    // it exactly and leave the cursor at the line start. Another message text needs another count.
    output_->textOutput(QStringLiteral("\r") + QString(50, QLatin1Char(' ')) + QStringLiteral("\r"));
    if (ConsoleCommands* commands = ConsoleCommands::instance()) commands->paginationResponse(key == Qt::Key_Escape);
}

void TerminalPage::onProjectReset() { output_->clear(); }

void TerminalPage::onModelReset() {
    stateFile_.clear();
    updateTitle();
}

void TerminalPage::onSaveModelState(const QString& fullPathName) {
    stateFile_ = fullPathName;
    updateTitle();
}

void TerminalPage::onRestoreModelState(const QString& fullPathName) {
    stateFile_ = fullPathName;
    updateTitle();
}

// Files nest: when file a reads file b, the stack is a, b and the title names b; popping b brings
// a back. Other types are ignored by push and pop alike, which keeps the two in balance.
void TerminalPage::onPushInputItem(const char* type, const QString& name, bool) {
    if (qstrcmp(type, "file") != 0) return;
    inputStack_.append(name);
    updateTitle();
}

void TerminalPage::onPopInputItem(const char* type, const QString& name) {
    if (qstrcmp(type, "file") != 0) return;
    if (inputStack_.isEmpty() || inputStack_.last() != name)
        warning(messageParent(), Application::getDialogTitle(), QStringLiteral("Data file stack fault!"));
    // The top goes even after a name mismatch, so one wrong name does not leave the title stuck on
    // a finished file.
    if (!inputStack_.isEmpty()) inputStack_.removeLast();
    updateTitle();
}

ModifiedRelay::ModifiedRelay(TerminalPage* page) : QObject(page), page_(page) {}

void ModifiedRelay::setModified(bool modified) { page_->setModified(modified); }

void TerminalPage::setModified(bool modified) {
    if (modified == modified_) return;
    modified_ = modified;
    updateTitle();
}

// With the state file beam.v2.sav, the data file load.dat in progress and a modified model, the
// title is "Console -- State: beam.v2 -- Processing: load*"; completeBaseName() cuts the last
// suffix only.
void TerminalPage::updateTitle() {
    QString title = QStringLiteral("Console -- State: ") +
                    (stateFile_.isEmpty() ? QStringLiteral("None") : QFileInfo(stateFile_).completeBaseName());
    if (!inputStack_.isEmpty())
        title += QStringLiteral(" -- Processing: ") + QFileInfo(inputStack_.last()).completeBaseName();
    if (modified_) title += QLatin1Char('*');
    title_ = title;
    setWindowTitle(title);
    if (KavoroDockWidget* dock = holdingDock(this)) dock->setWindowTitle(title);
}

} // namespace didodave
