#pragma once
// The smallest host the module's classes need: identity, settings, a recording output sink, a
// screen that keeps what it is given, a scripted console and the global terminal.

#include "core/ident.h"
#include "core/settings.h"
#include "parse/terminal.h"

#include "pelmar005_64/textodevice.h"
#include "recordingoutput.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Texts in test failures as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace moduletest {

// A screen that keeps every byte written to it and the pagination requests it gets.
class Screen : public kavoro::TextODevice {
public:
    QByteArray text;
    QStringList requests;
    void setLocalPaginationOn(const QString& header) override { requests << "on:" + header; }
    void setLocalPaginationOff() override { requests << "off"; }

protected:
    qint64 writeData(const char* data, qint64 size) override {
        text.append(data, size);
        return size;
    }
};

// The console: lines typed in advance, answers to prompts in advance.
class Console : public kavoro::IKernelInput, public kavoro::ITextInput {
public:
    QStringList typed;
    QList<unsigned> answers;
    QStringList questions;
    QStringList filesRead;
    bool autoTest = false;
    int interrupts = 0;
    int safeInterrupts = 0;
    QString lastState;

    bool autoTestMode() const override { return autoTest; }
    void addFile(const QString& path, const QString& kind) override { filesRead << kind + ":" + path; }
    void interruptCheck() override { ++interrupts; }
    void safeInterruptCheck(kavoro::KernelInputStateCalculator* calculator) override {
        ++safeInterrupts;
        lastState = calculator ? calculator->getState() : QString();
    }
    unsigned prompt(const QString& question, const QString& choices, const QString& keys, unsigned first,
                    unsigned second) override {
        questions << question + "|" + choices + "|" + keys;
        return answers.isEmpty() ? first : answers.takeFirst();
    }
    QString getSource() const override { return QStringLiteral("console"); }
    int getLine() const override { return 0; }
    QString getInput(const QString& prompt, const QString& start, bool flag) override {
        return typed.isEmpty() ? QString() : typed.takeFirst();
    }
};

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        EXPECT_TRUE(dir.isValid());
        screen.open(QIODevice::WriteOnly);
        input = std::make_unique<kavoro::KernelInput>(&console);
        settings = std::make_unique<kavoro3d::Settings>();
        terminal = std::make_unique<kavoro3d::Terminal>(&output, &screen, &console);
        kavoro3d::Terminal::setGlobal(*terminal);
    }
    ~ConsoleTest() override {
        terminal.reset();
        settings.reset();
        input.reset();
    }

    // The screen's text so far, once the terminal's stream has flushed.
    QString shown() {
        terminal->flush();
        return QString::fromUtf8(screen.text);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes a file into the test's folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& content) const;
    static QString readFile(const QString& path);

    QTemporaryDir dir;
    kavoro3d::Ident ident;
    Screen screen;
    Console console;
    kavoro::RecordingOutput output;
    std::unique_ptr<kavoro::KernelInput> input;
    std::unique_ptr<kavoro3d::Settings> settings;
    std::unique_ptr<kavoro3d::Terminal> terminal;
};

} // namespace moduletest
