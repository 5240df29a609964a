// Fuzz target of the module's commands as the host runs them: each input is a few command lines
// of "geometry", "group", "contact" and "cmat" and of the host's "set", "title", "piece",
// "spring", "domain" and "process" (its timesteps, solve limits and list), run one by one through the engine plug-in on a small model (three
// pieces with their contacts, groups, two geometric sets, a Skev function "bump" that counts
// its calls in the global n).  Every line is also run with a help word at each of its places
// and with an unused word after its end, and the model's whole state (the bytes "save"
// writes, the interpreter's symbols among them) is compared before and after:
//   - a line that is refused, or answers a help word with the help, changes nothing;
//   - a help word is never taken for a value: the line with it is refused or shows the help;
//   - a line that the host accepts refuses the same line with an unused word after it.
// Lines with quotes, comments or a continuation are left out of the variants and run as they
// are, since a help word inside them would be text or nothing; a line with a bracketed script
// expression gets only the unused word after it (a help word inside the brackets would be
// script).  A "set logfile" line that names a folder or a state file is left out, so that the
// logs stay in the scratch folder beside the states, and so is a "process" line that switches
// a process or its energy tracking, which the next input's "new" would not fully undo.
#include "console/loadengine.h"
#include "engine/ihoststatus.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/ikernelcommunication.h"
#include "pelmar005_64/ipollster.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/itextio.h"

#include "fuzzsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The fixed model every input starts from.
const char* const fixture[] = {
    "new",
    "cmat modify default model linear property kn 1e4 ks 1e4",
    "piece mass 1 displacement -0.0995 radius 0.1",
    "piece mass 1 displacement 0.0995 radius 0.1",
    "piece mass 1 displacement 0.2985 radius 0.1",
    "process timestep fix 1e-4",
    "cycle 1",
    "group create rock",
    "contact group sand slot 2",
    "contact group clay range group sand slot 2",
    "contact extra 1 5",
    "geometry set a",
    "geometry polygon positions (0,0,0) (1,0,0) (1,1,0)",
    "geometry node (5,5,5) group rock",
    "geometry edge (0,0,0) (0,0,1) extra 3",
    "geometry set b",
    "geometry node (2,2,2)",
    "geometry set a",
    "skev define bump\nn = n + 1\nbump = n\nend",
    "skev n = 0",
};

// Lines of an input run, and places of a line given a help word, at most.
constexpr int kMaxLines = 8;
constexpr int kMaxPlaces = 12;

// The console of the engine: lines handed out one at a time, output kept until asked for.
class Console : public kavoro::ITextIO,
                public kavoro::IKernelCommunication,
                public kavoro::IPollster,
                public morvanehost::IInputEnd {
public:
    Console() { screen_.open(QIODevice::WriteOnly); }

    // Hands the line (and the lines after its line breaks, read as its command reads on) to
    // the engine's next reads and clears what the last line reported.
    void feed(const QString& line) {
        next_ = line.split(QLatin1Char('\n'));
        errors_.clear();
        help_ = false;
        screen_.buffer().clear();
        screen_.seek(0);
    }
    bool refused() const { return !errors_.isEmpty(); }
    bool helped() const { return help_; }
    const QString& errors() const { return errors_; }

    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    QString getSource() override { return QStringLiteral("keyboard"); }
    int getLine() override { return line_; }
    QString getInput(const QString&, const QString& start) override {
        // A continued line is handed a blank line: its command ends there.  (A null text would
        // be the end of the input, after which the engine reads no line.)
        if (next_.isEmpty()) return start + QLatin1Char(' ');
        ++line_;
        return start + next_.takeFirst();
    }
    QIODevice* getDevice() override { return &screen_; }

    void information(const QString& text) override {
        if (text.startsWith(QLatin1String("Expected tokens:")) || text.contains(QLatin1String("\nExpected tokens:")))
            help_ = true;
    }
    void warning(const QString&) override {}
    void error(const QString& text, int, const QString&, bool) override { errors_ += text + QLatin1Char('\n'); }
    void progress(int, const QString&) override {}
    void waitNotice(bool, const QString&) override {}
    Qt::Key getKey() override { return Qt::Key_unknown; }
    bool interruptRequested() override { return false; }
    unsigned prompt(const QString&, const QStringList&, const QStringList&, unsigned ok, unsigned) override {
        return ok;
    }
    void guiCommand(kavoro::IParse&) override {}
    void plotCommand(kavoro::IParse&) override {}
    int majorVersionNumber() override { return 5; }
    int minorVersionNumber() override { return 0; }
    QString versionText() override { return QStringLiteral("5.0"); }
    bool auxiliaryFlag() override { return false; }
    void poll(bool) override {}
    bool inputEnded() override { return next_.isEmpty(); }

private:
    QBuffer screen_;
    QStringList next_;
    int line_ = 0;
    QString errors_;
    bool help_ = false;
};

struct Host {
    Host() {
        // The scratch folder is the working folder: files that commands write stay in it.
        const QString folder = QFileInfo(fraxofuzz::scratchFile(QStringLiteral("state.sav"))).absolutePath();
        QDir::setCurrent(folder);
        state = folder + QStringLiteral("/state.sav");
        before = folder + QStringLiteral("/before.sav");
        try {
            engine = morvanehost::loadEngine();
        } catch (const kavoro::Exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            fraxofuzz::fail("the engine plug-in does not load");
        }
        kernel = engine->kernel();
        if (kernel->initialize(&console, &console, &console)) fraxofuzz::fail("the engine does not start");
        QStringList none;
        if (kernel->processArguments(&none)) fraxofuzz::fail("the engine takes no typed input");
    }

    ~Host() {
        if (engine) engine->destroy();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Runs one line; false when the engine stopped reading.
    bool run(const QString& line) {
        console.feed(line);
        return !kernel->processNext();
    }

    // Runs a line that must succeed (the fixture, saving and restoring).
    void must(const QString& line) {
        if (!run(line) || console.refused()) {
            std::fprintf(stderr, "%s\n%s", qPrintable(line), qPrintable(console.errors()));
            fraxofuzz::fail("a line of the harness failed");
        }
    }

    // The state's bytes, written by "save" to the file.
    QByteArray snapshot(const QString& file) {
        must(QStringLiteral("save '%1'").arg(file));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) fraxofuzz::fail("the saved state cannot be read");
        return in.readAll();
    }

    Console console;
    kavoro::IProgram* engine = nullptr;
    kavoro::IEngineKernel* kernel = nullptr;
    QString state;
    QString before;
};

bool isModuleCommand(const QString& word) {
    static const QStringList words{QStringLiteral("geometry"), QStringLiteral("group"), QStringLiteral("contact"),
                                   QStringLiteral("cmat"),     QStringLiteral("set"),   QStringLiteral("title"),
                                   QStringLiteral("piece"),    QStringLiteral("spring"), QStringLiteral("domain"),
                                   QStringLiteral("process")};
    return words.contains(word.toLower());
}

// A process line that switches a process, or its energy tracking, in or out of use: "new", which
// every input starts with, puts a process's switches back without telling its cycle entries.
bool switchesAProcess(const QStringList& words) {
    if (words.size() < 2 || words[0].compare(QLatin1String("process"), Qt::CaseInsensitive) != 0) return false;
    for (const char* word : {"use", "configure", "energy"})
        if (QLatin1String(word).startsWith(words[1], Qt::CaseInsensitive)) return true;
    return false;
}

// A line that would move the log out of the scratch folder or onto one of the harness's states.
bool movesTheLogAway(const QStringList& words, const QString& line) {
    return words.size() > 1 && words[0].compare(QLatin1String("set"), Qt::CaseInsensitive) == 0 &&
           QStringLiteral("logfile").startsWith(words[1], Qt::CaseInsensitive) &&
           (line.contains(QLatin1Char('/')) || line.contains(QLatin1Char('\\')) ||
            line.contains(QLatin1String("sav"), Qt::CaseInsensitive) || line.contains(QLatin1Char('[')) ||
            line.contains(QLatin1Char('@')));
}

[[noreturn]] void broken(const char* what, const QString& line, const Console& console) {
    std::fprintf(stderr, "line: %s\n%s", qPrintable(line), qPrintable(console.errors()));
    fraxofuzz::fail(what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    for (const char* line : fixture) host.must(QString::fromLatin1(line));

    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    int count = 0;
    for (QString line : lines) {
        line = line.trimmed();
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty() || !isModuleCommand(words.first()) || movesTheLogAway(words, line) ||
            switchesAProcess(words))
            continue;
        if (++count > kMaxLines) break;
        // Everything after a continuation mark or a comment, or inside quotes or brackets, is
        // no place for a word of the line's own.
        static const QRegularExpression special(QStringLiteral("[\"';&%$@]"));
        const bool bracketed = line.contains(QLatin1Char('[')) || line.contains(QLatin1Char(']'));
        const bool plain = !line.contains(special) && !bracketed;
        // After the closing bracket of the last expression a word stands outside it.
        const bool closed = bracketed && !line.contains(special) && line.count(QLatin1Char('[')) == 1 &&
                            line.count(QLatin1Char(']')) == 1 && line.indexOf(QLatin1Char('[')) < line.indexOf(QLatin1Char(']'));

        const QByteArray start = host.snapshot(host.before);
        bool extraTaken = false;
        if (plain || closed) {
            QStringList variants;
            for (int place = 1; plain && place <= qMin(int(words.size()), kMaxPlaces); ++place) {
                QStringList withHelp = words;
                withHelp.insert(place, QStringLiteral("?"));
                variants.append(withHelp.join(QLatin1Char(' ')));
            }
            variants.append(line + QStringLiteral(" zz"));
            for (qsizetype v = 0; v < variants.size(); ++v) {
                const bool extra = v == variants.size() - 1;
                if (!host.run(variants[v])) broken("the engine stopped reading", variants[v], host.console);
                const bool said = host.console.refused() || host.console.helped();
                if (!said && !extra) broken("a help word was taken for a value", variants[v], host.console);
                if (said) {
                    if (host.snapshot(host.state) != start)
                        broken("a refused line changed the model", variants[v], host.console);
                    continue;
                }
                // An unused word was taken: whether the line without it is accepted decides
                // below; the model goes back to where it was.
                extraTaken = true;
                host.must(QStringLiteral("restore '%1'").arg(host.before));
            }
        }
        if (!host.run(line)) broken("the engine stopped reading", line, host.console);
        const bool said = host.console.refused() || host.console.helped();
        if (said && host.snapshot(host.state) != start) broken("a refused line changed the model", line, host.console);
        if (!said && extraTaken) broken("an unused word after an accepted line was taken", line, host.console);
    }
    return 0;
}
