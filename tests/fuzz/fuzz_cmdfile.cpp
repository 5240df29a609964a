// Fuzz target of the command-file input stack: one input is a command file, read from a line
// or a label chosen by its first bytes, with every line "call" pushing the same file again
// (a few levels deep) the way a called file is pushed, so that files close and reopen where
// they stopped.  A label line is never handed out as a command.
#include "core/ident.h"
#include "core/settings.h"
#include "parse/inputstack.h"
#include "parse/terminal.h"

#include "ostrel005_64/exception.h"
#include "discardoutput.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

struct Interpreter {
    Interpreter() : terminal(&sink, &screen, nullptr) {
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
    }
    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
};

constexpr int kMaxDepth = 4;
// Lines handed out before an input is taken as read; nested calls repeat the file.
constexpr int kMaxLines = 4000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Interpreter interpreter;
    static const QString path = fraxofuzz::scratchFile(QStringLiteral("input.dat"));
    if (size < 2)
        return 0;
    // First byte: the line to start after; second: whether to start at the label "start",
    // whether lines are echoed, and whether the expected-error mark is tried.
    const int startLine = data[0] % 16;
    const bool useLabel = data[1] & 1;
    interpreter.settings.setEcho(data[1] & 2);
    const bool expectErrors = data[1] & 4;
    if (!fraxofuzz::writeScratch(path, data + 2, size - 2))
        return 0;
    kavoro3d::InputStack stack(&interpreter.terminal);
    try {
        stack.pushFile(path, useLabel ? 0 : startLine, useLabel ? QStringLiteral("start") : QString());
        for (int n = 0; n < kMaxLines; ++n) {
            const QString line = stack.getInput(QStringLiteral("> "), QString(), false);
            if (line.isEmpty())
                break;
            if (line.startsWith(QLatin1Char(':')))
                fraxofuzz::fail("a label line was handed out as a command");
            if (stack.getSource() != interpreter.terminal.getSource() || stack.getLine() != interpreter.terminal.getLine())
                fraxofuzz::fail("the terminal was not told where input stands");
            if (line.startsWith(QLatin1String("call")) && stack.depth() < kMaxDepth)
                stack.pushFile(path, startLine, QString());
            if (line.startsWith(QLatin1String("suppress")))
                stack.suppressEcho();
            if (expectErrors && line.startsWith(QLatin1String("expect")))
                stack.setErrorExpected(true);
            stack.getCurrentStateCommand();
            stack.interruptState();
        }
    } catch (const kavoro::Exception&) {
        // A missing label or an expected error that did not come: the stack is cleared as the
        // interpreter clears it after a failed command.
        stack.popAll(false, false);
    }
    if (stack.depth() == 0 && !interpreter.settings.getEcho() != !(data[1] & 2))
        fraxofuzz::fail("echo was not put back when the sources that suppressed it went");
    return 0;
}
