#include "storecommands.h"

#include "enginecommands.h"
#include "hostengine.h"
#include "hostmodel.h"

#include "command/commandlist.h"
#include "io/iodeviceerror.h"
#include "parse/parse.h"
#include "parse/terminal.h"
#include "store/historylist.h"
#include "store/particletracelist.h"
#include "store/tablelist.h"
#include "store/ihistory.h"
#include "store/iparticletrace.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <limits>
#include <memory>

namespace morvanehost {

namespace {

using kavoro::IParse;
using kavoro3d::History;
using kavoro3d::Parse;

constexpr double dmax = std::numeric_limits<double>::max();

void writeWhole(const QString& file, const QByteArray& bytes, const char* what);

// "trace <type ...> [id <n>] [label <text>]" adds a trace; "trace list [range|label]" prints
// the tables; "trace purge" empties the store.
class TraceCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        kavoro3d::ParticleTraceList& list = kernel_.model().traces();
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("list,purge"), &which) == IParse::Ok) {
            if (which == 2) {
                noMore(parse);
                list.purge();
                // As for the histories: the traces' listings agree with the emptied store.
                for (kavoro3d::ParticleTrace& trace : list) trace.reset();
                return;
            }
            which = 0;
            parse.isKeyword(QStringLiteral("range,label"), &which);
            noMore(parse);
            kavoro3d::Terminal& term = parse.getTerm();
            if (which == 1) list.printRange(term);
            else if (which == 2) list.printLabel(term);
            else list.print(term);
            return;
        }
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        const QString token = parse.getToken();
        std::unique_ptr<kavoro3d::ParticleTrace> trace(list.parse(parse, 0));
        if (!trace) {
            // A help word here lists the words and the trace types that may come.
            if (parse.isHelp()) parse.checkError(IParse::BadConversion);
            throw kavoro::Exception(QStringLiteral("%1 is no trace type."), token);
        }
        QString label;
        quint64 id = 0;
        while (parse.isKeyword(QStringLiteral("id,label"), &which) == IParse::Ok) {
            if (which == 1) id = quint64(parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max()));
            else label = parse.toString();
        }
        noMore(parse);
        trace->setLabel(label);
        trace->setID(id);
        list.addParticleTrace(trace.get());
        trace.release();
    }

    // The help of every trace type, under the names the trace list registers them with.
    void addDocumentation() const override {
        const kavoro3d::ParticleTraceList& list = kernel_.model().traces();
        for (unsigned i = 0; i < list.getNumberRegistered(); ++i) {
            const kavoro::IParticleTrace* type = list.getRegistered(i);
            Command::addDoc(QStringLiteral("Trace ") + type->getName(), type->getHelp());
        }
    }
};

// "history <type ...> [id <n>] [label <text>]" adds a history; "history list [range|label]"
// prints the tables; "history write <id> [file <name>]" writes the history's samples, one
// "step value" line each, to the terminal or to the file; "history purge" empties the store.
class HistoryCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        kavoro3d::HistoryList& list = kernel_.model().histories();
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("list,write,purge"), &which) == IParse::Ok) {
            switch (which) {
            case 1: listing(parse, list); break;
            case 2: write(parse, list); break;
            case 3:
                noMore(parse);
                list.purge();
                // The histories forget the steps and values of the emptied store, so that their
                // listings agree with what they write.
                for (History& history : list) history.reset();
                break;
            }
            return;
        }
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        const QString token = parse.getToken();
        std::unique_ptr<History> history(list.parse(parse, 0));
        if (!history) {
            // A help word here lists the words and the history types that may come.
            if (parse.isHelp()) parse.checkError(IParse::BadConversion);
            throw kavoro::Exception(QStringLiteral("%1 is no history type."), token);
        }
        QString label;
        quint64 id = 0;
        while (parse.isKeyword(QStringLiteral("id,label"), &which) == IParse::Ok) {
            if (which == 1) id = quint64(parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max()));
            else label = parse.toString();
        }
        noMore(parse);
        history->setLabel(label);
        history->setID(id);
        list.addHistory(history.get());
        history.release();
    }

    // The help of every history type, under the names the history list registers them with.
    void addDocumentation() const override {
        const kavoro3d::HistoryList& list = kernel_.model().histories();
        for (int i = 0; i < list.getNumberRegistered(); ++i) {
            const kavoro::IHistory* type = list.getRegistered(unsigned(i));
            Command::addDoc(QStringLiteral("History ") + type->getName(), type->getHelp());
        }
    }

private:
    static void listing(Parse& parse, const kavoro3d::HistoryList& list) {
        unsigned which = 0;
        parse.isKeyword(QStringLiteral("range,label"), &which);
        noMore(parse);
        kavoro3d::Terminal& term = parse.getTerm();
        if (which == 1) list.printRange(term);
        else if (which == 2) list.printLabel(term);
        else list.print(term);
    }

    static void write(Parse& parse, const kavoro3d::HistoryList& list) {
        const quint64 id = parse.toUInt(nullptr, 1, std::numeric_limits<unsigned>::max());
        QString file;
        if (parse.isKeyword(QStringLiteral("file"), nullptr) == IParse::Ok)
            file = parse.toFilename(QStringLiteral("txt"), false);
        noMore(parse);
        const kavoro::IHistory* history = list.lookupWithID(id);
        if (!history) throw kavoro::Exception(QStringLiteral("History %1 does not exist."), id);
        QString text;
        QVector<double> values;
        QVector<bool> valid;
        quint64 step = 0;
        const int index = history->getStorageIndex();
        for (qint64 at = history->getStartPosition(); (at = list.getData(at, &values, &valid, &step)) != 0;) {
            if (index < 0 || index >= valid.size() || !valid[index]) continue;
            text += QString::number(step) + QLatin1Char(' ') + QString::number(values[index], 'g', 17) +
                    QLatin1Char('\n');
        }
        if (file.isEmpty()) {
            parse.getTerm() << text;
            parse.getTerm().flush();
            return;
        }
        writeWhole(file, text.toUtf8(), "history");
        parse.information(QStringLiteral("History %1 written to %2."), id, QFileInfo(file).fileName());
    }
};

// Writes bytes whole through a temporary file beside the target, never through a symbolic
// link: a failed write leaves the old file as it was.
void writeWhole(const QString& file, const QByteArray& bytes, const char* what) {
    if (QFileInfo(file).isSymLink())
        throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the %2 is not written through it."), file,
                                QString::fromLatin1(what));
    QSaveFile out(file);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) throw kavoro::Exception(QStringLiteral("Error opening %1."), file);
    out.write(bytes);
    if (!out.commit()) throw kavoro::Exception(QStringLiteral("Error writing %1: %2"), file, out.errorString());
}

// "table <id|name> <action>": insert|add <x> <y> ..., sort, clear, value <x>, list,
// read <file>, write <file>; "table list" lists every table.  A table named in a command
// is made when it does not exist, except by a read that fails.
class TableCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        kavoro3d::TableList& list = kernel_.model().tables();
        if (parse.isKeyword(QStringLiteral("list"), nullptr) == IParse::Ok) {
            noMore(parse);
            for (kavoro3d::Table& table : list) table.print(parse.getTerm());
            return;
        }
        unsigned id = 0;
        QString name;
        if (parse.isUInt(&id, nullptr, 1, std::numeric_limits<unsigned>::max()) != IParse::Ok) name = parse.toString();
        const auto table = [&]() -> kavoro3d::Table* {
            return name.isNull() ? list.lookupOrCreateWithID(id) : list.lookupOrCreateWithName(name);
        };
        const unsigned which =
            parse.toKeyword(QStringLiteral("insert,add,sort,clear,value,list,read,write"));
        switch (which) {
        case 1:
        case 2: {
            QVector<kavoro::Vector2<double>> points;
            do {
                const double x = parse.toDouble(nullptr, -dmax, dmax);
                const double y = parse.toDouble(nullptr, -dmax, dmax);
                points.append(kavoro::Vector2<double>(x, y));
            } while (parse.isToken());
            kavoro3d::Table* t = table();
            for (const auto& p : points) which == 1 ? t->insert(p) : t->add(p);
            break;
        }
        case 3:
            noMore(parse);
            table()->sort();
            break;
        case 4:
            noMore(parse);
            table()->clear();
            break;
        case 5: {
            const double x = parse.toDouble(nullptr, -dmax, dmax);
            noMore(parse);
            const kavoro3d::Table* t = table();
            parse.information(QStringLiteral("Table %1 at %2: value %3, slope %4"), t->getID(), full(x),
                              full(t->getValue(x)), full(t->getSlope(x)));
            break;
        }
        case 6:
            noMore(parse);
            table()->print(parse.getTerm());
            break;
        case 7: {
            const QString file = parse.toFilename(QStringLiteral("txt"), true);
            noMore(parse);
            read(file, name.isNull() ? list.lookupWithID(id) : list.lookupWithName(name), table);
            break;
        }
        case 8: {
            const QString file = parse.toFilename(QStringLiteral("txt"), false);
            noMore(parse);
            QByteArray bytes;
            QTextStream s(&bytes);
            table()->write(s);
            s.flush();
            writeWhole(file, bytes, "table");
            parse.information(QStringLiteral("Table %1 written to %2."), table()->getID(), QFileInfo(file).fileName());
            break;
        }
        }
    }

private:
    static QString full(double value) { return QString::number(value, 'g', 17); }

    // The file is read into a table of its own first: a damaged file is refused with the
    // line where reading stopped, and the named table (made only now) takes the name and
    // points of a good one.
    template <typename Make>
    static void read(const QString& file, kavoro3d::Table* existing, Make make) {
        kavoro3d::IODeviceError<QFile> in(file);
        in.open(QIODevice::ReadOnly);
        QBuffer buffer;
        buffer.setData(in.readAll());
        buffer.open(QIODevice::ReadOnly);
        kavoro3d::Table scratch;
        try {
            QTextStream s(&buffer);
            scratch.read(s);
        } catch (const kavoro::Exception& e) {
            const QByteArray& data = buffer.data();
            const qint64 at = std::max<qint64>(0, std::min<qint64>(buffer.pos(), data.size()) - 1);
            const qint64 line = data.left(at).count('\n') + 1;
            throw kavoro::Exception(QStringLiteral("%1 (%2, line %3)"), e.message(), QFileInfo(file).fileName(), line);
        }
        kavoro3d::Table* target = existing ? existing : make();
        target->setName(scratch.getName());
        for (const auto& p : scratch.getAll()) target->add(p);
    }
};

// "document" lists the titles of the documents registered with the host; "document <title>"
// prints one (by its title or the name it was registered under); "document all [file
// <name>]" writes every document, each opened by a line "[DOCUMENT] <title>".
class DocumentCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;
    void run(Parse& parse) override {
        const HostDocs& docs = kernel_.docs();
        if (!parse.isToken()) {
            for (const HostDocs::Document& d : docs.documents())
                parse.information(QStringLiteral("%1"), HostDocs::title(d));
            return;
        }
        if (parse.isKeyword(QStringLiteral("all"), nullptr) == IParse::Ok) {
            QString file;
            if (parse.isKeyword(QStringLiteral("file"), nullptr) == IParse::Ok) {
                // An empty name would become the extension alone, a hidden file.
                IParse::IMark* at = parse.createMarkCopy(nullptr);
                QString typed;
                const bool empty = parse.isString(&typed, at) == IParse::Ok && typed.trimmed().isEmpty();
                at->destroy();
                if (empty) throw kavoro::Exception(QStringLiteral("The file name after \"file\" is empty."));
                file = parse.toFilename(QStringLiteral("txt"), false);
            }
            noMore(parse);
            if (file.isEmpty()) {
                QString text = docs.text();
                text.chop(1);
                parse.information(QStringLiteral("%1"), text);
            } else {
                writeWhole(file, docs.text().toUtf8(), "document");
            }
            return;
        }
        QStringList words;
        for (; parse.isToken(); parse.increment()) {
            // A help word lists what may come: "all" or the title of a document.
            if (parse.isHelp()) {
                for (const HostDocs::Document& d : docs.documents()) parse.addHelp(HostDocs::title(d));
                parse.checkError(IParse::BadConversion);
            }
            words << parse.getToken();
        }
        const QString name = words.join(QLatin1Char(' '));
        const HostDocs::Document* d = docs.find(name);
        if (!d) throw kavoro::Exception(QStringLiteral("No document %1."), name);
        parse.information(QStringLiteral("%1"), d->lines.join(QLatin1Char('\n')));
    }
};

} // namespace

void addStoreCommands(kavoro3d::CommandList& list, HostKernel& kernel) {
    list.add(new HistoryCommand(kernel, "History", "history"), false);
    list.add(new TableCommand(kernel, "Table", "table"), false);
    list.add(new TraceCommand(kernel, "Trace", "trace"), false);
    list.add(new DocumentCommand(kernel, "Document", "document"), false);
}

} // namespace morvanehost
