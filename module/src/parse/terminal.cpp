#include "parse/terminal.h"

#include "core/ident.h"
#include "core/settings.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDateTime>

namespace kavoro3d {

Terminal* Terminal::global_ = nullptr;

Terminal::Terminal(kavoro::IKernelOutput* output, kavoro::ITextOutput* screen, kavoro::ITextInput* input)
    : output_(output), input_(input) {
    if (!screen && output_)
        screen = output_->createTextOutput(QString());
    if (!input_ && kavoro::KernelInput::global_)
        input_ = kavoro::KernelInput::global_;
    splitDevice_.setDevice(screen);
    splitDevice_.open(QIODevice::WriteOnly);
    TextStream::setDevice(static_cast<kavoro::ITextOutput*>(&splitDevice_));
}

Terminal::~Terminal() {
    flush();
    TextStream::setDevice(static_cast<QIODevice*>(nullptr));
    splitDevice_.setDevice(nullptr);
    if (global_ == this)
        global_ = nullptr;
}

void Terminal::setDevice(QIODevice*) {}

void Terminal::setDevice(kavoro::ITextOutput* output) {
    flush();
    splitDevice_.setDevice(output);
}

bool Terminal::hostNonInteractive() {
    return kavoro::KernelInput::global_ && kavoro::KernelInput::global_->isNonInteractive();
}

bool Terminal::isInteractive() const { return interactive_ && !hostNonInteractive(); }

void Terminal::logLine(const char* prefix, const QString& message) {
    if (!Settings::exists() || !Settings::instance().getLog())
        return;
    Settings::instance().getLogStream() << prefix << message << Qt::endl;
}

void Terminal::information(const QString& text, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                           const QVariant& v4) {
    const QString message = kavoro::build(text, v1, v2, v3, v4);
    output_->information(message);
    logLine("--- ", message);
}

void Terminal::warning(unsigned code, int line, const QString& source, const QString& text, const QVariant& v1,
                       const QVariant& v2, const QVariant& v3, const QVariant& v4) {
    const QString message = kavoro::build(text, v1, v2, v3, v4);
    output_->warning(message, code, line, source);
    logLine("+++ ", message);
}

void Terminal::warning(unsigned code, const QString& text, const QVariant& v1, const QVariant& v2,
                       const QVariant& v3, const QVariant& v4) {
    const QString source = source_;
    warning(code, line_, source, text, v1, v2, v3, v4);
}

void Terminal::warning(const QString& text, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                       const QVariant& v4) {
    warning(1u, text, v1, v2, v3, v4);
}

void Terminal::error(const QString& message, int code, const QString& text, bool flag) {
    output_->error(message, code, text, flag);
    logLine("*** ", message);
}

void Terminal::progress(int percent, const QString& text) {
    if (output_)
        output_->progress(percent, text);
}

void Terminal::waitNotice(bool show, const QString& text) { output_->waitNotice(show, text); }

void Terminal::outputNoLog(const QString& text) {
    flush();
    QIODevice* screen = splitDevice_.dev();
    if (!screen)
        return;
    QTextStream direct(screen);
    direct << text;
    direct.flush();
}

void Terminal::outputToLog(const QString& text) {
    if (Settings::exists() && Settings::instance().getLog())
        Settings::instance().getLogStream() << text;
}

void Terminal::sendOutput(const QString& text) { *this << text; }

unsigned Terminal::prompt(const QString& question, const QString& answers, const QString& keys, unsigned first,
                          unsigned second) {
    if (!kavoro::KernelInput::global_)
        return first;
    return kavoro::KernelInput::global_->prompt(question, answers, keys, first, second);
}

void Terminal::promptNotice(const QString& text) {
    prompt(text, QStringLiteral("Ok"), QStringLiteral("o"), 1, 1);
}

QString Terminal::getInput(const QString& prompt, const QString& start, bool flag) {
    flush();
    return input_ ? input_->getInput(prompt, start, flag) : QString();
}

QString Terminal::getExpectedErrorMessage() const {
    QString message;
    if (kavoro::KernelInput::global_)
        kavoro::KernelInput::global_->wasError(&message);
    return message;
}

Qt::Key Terminal::getKey() {
    return kavoro::KernelInput::global_ ? kavoro::KernelInput::global_->getKey() : Qt::Key_unknown;
}

void Terminal::interruptCheck() {
    if (kavoro::KernelInput::global_)
        kavoro::KernelInput::global_->interruptCheck();
}

void Terminal::safeInterruptCheck(kavoro::KernelInput::StateCalculator* calculator) {
    if (safeInterrupt_ && kavoro::KernelInput::global_)
        kavoro::KernelInput::global_->safeInterruptCheck(calculator);
}

QIODevice::OpenMode Terminal::promptTextFileOpen(const QFileInfo& file) {
    if (!file.exists())
        return QIODevice::Append;
    const unsigned answer = prompt(kavoro::build(QStringLiteral("File %1 exists!"), file.fileName()),
                                   QStringLiteral("Append,Overwrite,Cancel"), QStringLiteral("aoc"), 1, 3);
    if (answer == 2)
        return QIODevice::Truncate;
    if (answer == 3)
        return QIODevice::NotOpen;
    return QIODevice::Append;
}

void Terminal::writeLogBlock(bool on) {
    QTextStream& log = Settings::instance().getLogStream();
    const QString border(46, QLatin1Char('*'));
    const QString now = QDateTime::currentDateTime().toString(Qt::TextDate);
    log << border << Qt::endl;
    if (on) {
        const Settings& settings = Settings::instance();
        const QString name = Ident::exists() ? Ident::instance().getName() : QString();
        const QString version = Ident::exists() ? Ident::instance().getVersionString() : QString();
        log << "* Logging started at " << now << Qt::endl;
        log << "* By " << name << " Version " << version << Qt::endl;
        log << "* " << settings.getCustomerTitle1() << Qt::endl;
        log << "* " << settings.getCustomerTitle2() << Qt::endl;
        log << "* Job Title: " << settings.getJobTitle() << Qt::endl;
    } else {
        log << "* Logging ended at " << now << Qt::endl;
    }
    log << border << Qt::endl;
}

void Terminal::setLog(bool on, QIODevice::OpenMode mode) {
    Settings& settings = Settings::instance();
    if (settings.getLog() == on)
        return;
    flush();
    if (!on) {
        writeLogBlock(false);
        settings.setLog(false, QIODevice::Append);
        return;
    }
    if (mode == QIODevice::NotOpen) {
        if (!interactive_ || hostNonInteractive())
            mode = QIODevice::Append;
        else
            mode = promptTextFileOpen(QFileInfo(settings.getLogFileName()));
        if (mode == QIODevice::NotOpen)
            return;
    }
    if (settings.getLogFileName().isEmpty()) {
        const QString name = Ident::exists() ? Ident::instance().getName() : QStringLiteral("kavoro");
        settings.setLogFileName(name.toLower() + QStringLiteral(".log"), QIODevice::Append);
    }
    settings.setLog(true, mode);
    writeLogBlock(true);
    if (output_)
        output_->information(QStringLiteral("Logging output to ") + settings.getLogFileName());
}

void Terminal::setLogFileName(const QString& name, QIODevice::OpenMode mode) {
    Settings& settings = Settings::instance();
    if (name == settings.getLogFileName())
        return;
    flush();
    const bool wasOn = settings.getLog();
    if (wasOn)
        writeLogBlock(false);
    settings.setLogFileName(name, mode);
    if (wasOn) {
        writeLogBlock(true);
        if (output_)
            output_->information(QStringLiteral("Logging output to ") + settings.getLogFileName());
    }
}

void Terminal::setLocalPaginationOn(const QString& header) {
    const bool wasOn = pagination_ != 0;
    ++pagination_;
    if (!wasOn && interactive_ && !hostNonInteractive())
        TextStream::setLocalPaginationOn(header);
}

void Terminal::setLocalPaginationOff() {
    const bool wasOn = pagination_ != 0;
    if (pagination_ > 0)
        --pagination_;
    if (wasOn && pagination_ == 0 && interactive_ && !hostNonInteractive())
        TextStream::setLocalPaginationOff();
}

void Terminal::setRecordHeader(bool on) {
    if (isInteractive())
        TextStream::setRecordHeader(on);
    recordHeader_ = on;
}

void Terminal::setHeader(const QString& header) { TextStream::setHeader(header); }

void Terminal::cyclingOutput(unsigned type, const QStringList& list) {
    if (!output_)
        return;
    if (type == 0)
        titles_ = list;
    else if (type == 1)
        values_ = list;
    else if (type == 2 && list.isEmpty()) {
        outputToLog(titles_.join(QLatin1Char(' ')) + QStringLiteral("\n"));
        QString rule;
        for (const QString& title : titles_)
            rule += QString(title.size(), QLatin1Char('-')) + QLatin1Char(' ');
        outputToLog(rule + QStringLiteral("\n"));
        QString values;
        const qsizetype n = std::min(titles_.size(), values_.size());
        for (qsizetype i = 0; i < n; ++i)
            values += kavoro::toQString(values_[i], int(titles_[i].size()), QLatin1Char(' ')) + QLatin1Char(' ');
        outputToLog(values + QStringLiteral("\n"));
    }
    output_->cyclingOutput(type, list);
}

} // namespace kavoro3d
