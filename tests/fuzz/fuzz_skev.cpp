// Fuzz target of the Skev interpreter and the command-line readers of Skev values.  An input
// is a function definition and command lines: its first line names the arguments of the
// function "fz", the lines up to a line "end" are its body, and every later line is either
// run as one line of Skev (when it starts with '!') or read as a command whose tokens go
// through the typed readers of ParseSkev.  Scripts get a budget of instructions, so an
// endless loop ends at the interrupt check like a user's SIGINT.
#include "core/ident.h"
#include "core/settings.h"
#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"

#include "discardoutput.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

// Interrupt checks an input's scripts may pass (each after some thousands of instructions).
int checksLeft = 0;
void budget(void*) {
    if (--checksLeft < 0) throw kavoro::InterruptException(QStringLiteral("Out of budget."), QString(), false);
}

struct Host {
    Host() : terminal(&sink, &screen, nullptr) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fraxofuzz::scratchFile("settings"));
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        proxy = std::make_unique<kavoro3d::SkevProxy>();
        kavoro3d::SkevProxy::instance()->setInterruptCheck(&budget, nullptr);
    }
    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
    std::unique_ptr<kavoro3d::SkevProxy> proxy;
};

// Reads the command's tokens with the readers in turn, as commands do.
void readCommand(const kavoro3d::ParseSkev& parse, unsigned choice) {
    using kavoro::IParse;
    constexpr double dmax = std::numeric_limits<double>::max();
    while (parse.isToken()) {
        const int before = parse.getTokenIndex();
        int i = 0;
        unsigned u = 0;
        quint64 ul = 0;
        qint64 l = 0;
        double d = 0;
        bool b = false;
        QString s;
        kavoro::DVect2 v2;
        kavoro::DVect v3;
        switch (choice++ % 9) {
        case 0: parse.isInt(&i, nullptr, -5, 50); break;
        case 1: parse.isUInt(&u, nullptr, 1, 10); break;
        case 2: parse.isULong(&ul, nullptr, 0, std::numeric_limits<quint64>::max()); break;
        case 3: parse.isLong(&l, nullptr, -100, 100); break;
        case 4: parse.isDouble(&d, nullptr, -dmax, dmax); break;
        case 5: parse.isBool(&b, nullptr, false); break;
        case 6: parse.isDVect2(&v2); break;
        case 7: parse.isDVect3(&v3); break;
        default: {
            kavoro::ISkevParam* value = kavoro3d::toParam(parse, nullptr);
            if (value) value->destroy();
            break;
        }
        }
        if (parse.isToken() && parse.getTokenIndex() == before) parse.isString(&s);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
    checksLeft = 50;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    kavoro3d::ParseSkev parse(new kavoro3d::InputStack(&host.terminal));
    if (!lines.isEmpty()) {
        const QStringList arguments = lines.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 8);
        QStringList body;
        while (!lines.isEmpty()) {
            const QString line = lines.takeFirst();
            body << line;
            if (line.trimmed() == QLatin1String("end")) break;
        }
        kavoro3d::TempSkevIO io(parse, body);
        try {
            skev->defineFunction(QStringLiteral("fz"), arguments, &io, nullptr);
        } catch (const kavoro::Exception&) {
        }
    }
    unsigned choice = size;
    for (const QString& line : lines) {
        try {
            if (line.startsWith(QLatin1Char('!'))) {
                kavoro3d::skevInlineCommand(line.mid(1), parse);
            } else {
                parse.clear();
                parse.addTokens(line, nullptr);
                readCommand(parse, choice++);
            }
        } catch (const kavoro::Exception&) {
        }
    }
    for (int slot : kavoro3d::tempSymbolUseCounts())
        if (slot != 0) fraxofuzz::fail("a temporary Skev symbol is still in use after its reading");
    return 0;
}
