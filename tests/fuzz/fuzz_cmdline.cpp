// Fuzz target of the command-line tokenizer and line expansion: every line of one input is
// added to a command as the interpreter adds it (macros, percent references, continuation
// lines), and the tokens of each command are read with the typed readers a command uses.
// The first byte chooses the case rule and safe conversion.  A text quoted by the parser
// must tokenize back to itself.
#include "core/ident.h"
#include "core/settings.h"
#include "parse/inputstack.h"
#include "parse/macro.h"
#include "parse/parse.h"
#include "parse/terminal.h"

#include "ostrel005_64/exception.h"
#include "discardoutput.h"
#include "fuzzsupport.h"

#include <QSettings>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

// The interpreter's objects, made once for the process.
struct Interpreter {
    Interpreter() : terminal(&sink, &screen, nullptr) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fraxofuzz::scratchFile("settings"));
        QSettings store(QStringLiteral("kavoro"), ident.getRegistryString());
        store.setValue(QStringLiteral("environment/FUZZ_STORED"), QStringLiteral("stored value"));
        qputenv("FUZZ_ENV", "env value");
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
        // Macros of every shape the table accepts: plain, bracketed, empty, with a delimiter
        // list of the wrong length, nested and recursive.
        macros.add("#v", {"1", "2", "3"}, {"(", ",", ",", ")"});
        macros.add("#e", {}, {""});
        macros.add("#odd", {"a", "b"}, {";"});
        macros.add("#n1", {"#n2", "x"}, {"", " ", ""});
        macros.add("#n2", {"#v"}, {"", ""});
        macros.add("#self", {"#self"}, {"", ""});
        macros.add("#pc", {"%FUZZ_ENV%"}, {"", ""});
    }
    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
    kavoro3d::Macro macros;
};

void readCommand(kavoro3d::Parse& parse) {
    using kavoro::IParse;
    unsigned which = 0;
    parse.isKeyword(QStringLiteral("set,MACro name,help ?,list"), &which);
    // A phrase cut out of the middle of the command, as the range reader does.
    IParse::IMark* found = parse.createMark(0);
    if (parse.findKeyword(QStringLiteral("range"), found)) {
        IParse::IMark* end = parse.createMarkCopy(found);
        parse.increment(end);
        parse.increment(end);
        parse.stripTokens(found, end);
        end->destroy();
    }
    found->destroy();
    // Values of whatever type follows, to the end, with the delimiters of bracketed values.
    QStringList skip = parse.getSkipList();
    QVariant value;
    while (parse.isToken()) {
        parse.checkSkipPre(&skip, QLatin1Char('('));
        parse.checkSkipPost(&skip, QLatin1Char(')'));
        if (parse.isVariant(&value) != IParse::Ok)
            parse.increment();
    }
    parse.toBool();
    parse.outputHelp();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Interpreter interpreter;
    if (size == 0)
        return 0;
    interpreter.settings.setCaseSensitivity(data[0] & 1);
    interpreter.settings.setSafeConversion(data[0] & 2);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kavoro3d::Parse parse(new kavoro3d::InputStack(&interpreter.terminal));
    parse.clear();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        try {
            if (parse.addTokens(line, &interpreter.macros))
                continue;
        } catch (const kavoro::Exception&) {
            // A macro nested too deep ends the command; the parser kept what it had.
        }
        try {
            readCommand(parse);
        } catch (const kavoro::Exception&) {
        }
        parse.clear();
    }
    // Quoting any text gives one token that holds the text between its quotes.
    QList<kavoro3d::Parse::Token> tokens;
    QStringList skips;
    parse.tokenize(parse.convertToDelimited(text), tokens, skips);
    if (tokens.size() != 1 || tokens[0].text != QLatin1Char('"') + text + QLatin1Char('"'))
        fraxofuzz::fail("a quoted text did not read back unchanged");
    return 0;
}
