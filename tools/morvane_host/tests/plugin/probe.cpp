// A command plug-in for the host's tests: "probe <kind> [<min> <max>] <parameter>" reads the
// parameter with the typed reader of that kind and prints what it got, so that a command file
// shows how each reader takes a Skev value.
//   probe int|long|uint|ulong <min> <max> <p>   probe real <min> <max> <p>
//   probe bool|string|vect2|vect3|param <p>
// "probe keep <i> <p>" keeps the parameter in the model state, as extra value i and as the
// one kept value; "probe kept" lists them.  "probe ask" asks the user "Go on?" with the
// answers Yes and No and prints the number of the answer.  "probe event register <name>"
// registers a general event with the Skev call list and "probe event raise <name> [<p> ...]"
// raises it with the parameters as its values.  "probe process watch" reports every change a
// process signals from then on; "probe process property <process> <name> [<p>]" prints the
// property's value, or sets it to the parameter and prints whether it took it.
#include "command/commandplugin.h"
#include "cycling/process.h"
#include "cycling/processlist.h"
#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
#include "skev/skevcalllist.h"
#include "skev/skevparam.h"

#include "pelmar005_64/iarchive.h"

#include <QTextStream>

namespace {

using kavoro::IParse;

QString vectorText(double x, double y) { return QStringLiteral("(%1,%2)").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6); }

class ProbeCommand : public kavoro3d::CommandPlugin {
public:
    QString getName() const override { return QStringLiteral("Probe"); }
    QString getKeyword() const override { return QStringLiteral("probe"); }
    void resetModel() override {
        extra_.resize(0);
        kept_ = 0;
        CommandPlugin::resetModel();
    }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Probe");
        extra_.archive(archive);
        kept_.archive(archive);
        CommandPlugin::archiveModel(archive);
    }

    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("ask"), nullptr) == IParse::Ok) {
            const unsigned answer =
                parse.getStack().getTerm().prompt(QStringLiteral("Go on?"), QStringLiteral("Yes,No"), QStringLiteral("yn"), 1, 2);
            parse.information(QStringLiteral("answer %1"), answer);
            return true;
        }
        if (parse.isKeyword(QStringLiteral("process"), nullptr) == IParse::Ok) {
            process(parse);
            return true;
        }
        if (parse.isKeyword(QStringLiteral("event"), nullptr) == IParse::Ok) {
            event(parse);
            return true;
        }
        if (parse.isKeyword(QStringLiteral("keep,kept"), &which) == IParse::Ok) {
            if (which == 1) {
                const unsigned index = parse.toUInt();
                kavoro3d::toParam(parse, extra_.getOrCreate(index), nullptr);
                kept_.toISkevParam()->assign(*extra_.get(index));
            }
            if (parse.isToken()) parse.checkError(IParse::ExtraParameter);
            for (unsigned i = 0; i < extra_.size(); ++i)
                parse.information(QStringLiteral("extra %1: %2 %3"), i, extra_.get(i)->getName(), extra_.get(i)->toQString());
            parse.information(QStringLiteral("kept: %1 %2"), kept_.getName(), kept_.get() ? kept_.toQString() : QString());
            return true;
        }
        const unsigned kind =
            parse.toKeyword(QStringLiteral("int,long,uint,ulong,real,bool,string,vect2,vect3,param"));
        QString got;
        switch (kind) {
        case 1: {
            const int min = parse.toInt(), max = parse.toInt();
            got = QString::number(parse.toInt(nullptr, min, max));
            break;
        }
        case 2: {
            const qint64 min = parse.toLong(), max = parse.toLong();
            got = QString::number(parse.toLong(nullptr, min, max));
            break;
        }
        case 3: {
            const unsigned min = parse.toUInt(), max = parse.toUInt();
            got = QString::number(parse.toUInt(nullptr, min, max));
            break;
        }
        case 4: {
            const quint64 min = parse.toULong(), max = parse.toULong();
            got = QString::number(parse.toULong(nullptr, min, max));
            break;
        }
        case 5: {
            const double min = parse.toDouble(), max = parse.toDouble();
            got = QString::number(parse.toDouble(nullptr, min, max), 'g', 6);
            break;
        }
        case 6: got = parse.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
        case 7: {
            bool quoted = false;
            got = parse.toString(nullptr, &quoted);
            got += quoted ? QStringLiteral(" (quoted)") : QString();
            break;
        }
        case 8: {
            const kavoro::DVect2 v = parse.toDVect2();
            got = vectorText(v.x(), v.y());
            break;
        }
        case 9: {
            const kavoro::DVect v = parse.toDVect3();
            got = vectorText(v.x(), v.y()).chopped(1) + QStringLiteral(",%1)").arg(v.z(), 0, 'g', 6);
            break;
        }
        default: {
            kavoro::ISkevParam* value = kavoro3d::toParam(parse, nullptr);
            if (!value) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
            got = value->getName() + QLatin1Char(' ') + value->toQString();
            value->destroy();
            break;
        }
        }
        if (parse.isToken()) parse.checkError(IParse::ExtraParameter);
        static const char* const kinds[] = {"int", "long", "uint", "ulong", "real", "bool", "string", "vect2", "vect3", "param"};
        parse.information(QStringLiteral("%1 %2"), QString::fromLatin1(kinds[kind - 1]), got);
        return true;
    }

private:
    void process(kavoro3d::Parse& parse) {
        kavoro3d::ProcessList* list = kavoro3d::ProcessList::instance();
        if (!list) throw kavoro::Exception(QStringLiteral("There is no process list."));
        if (parse.toKeyword(QStringLiteral("watch,property")) == 1) {
            if (parse.isToken()) parse.checkError(IParse::ExtraParameter);
            for (kavoro3d::Process* p : list->allProcesses(false)) watch(p);
            return;
        }
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        kavoro3d::Process* p = list->process(parse.getToken());
        if (!p) throw kavoro::Exception(QStringLiteral("There is no process %1."), parse.getToken());
        parse.increment();
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        const QString name = parse.getToken();
        parse.increment();
        if (!parse.isToken()) {
            const QVariant value = p->getProperty(name);
            parse.information(QStringLiteral("%1 %2: %3"), p->getName(), name,
                              value.isValid() ? value.toString() : QStringLiteral("none"));
            return;
        }
        kavoro::ISkevParam* value = kavoro3d::toParam(parse, nullptr);
        if (!value) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
        const bool took = p->setProperty(name, value->toQVariant());
        value->destroy();
        if (parse.isToken()) parse.checkError(IParse::ExtraParameter);
        parse.information(QStringLiteral("%1 %2 set: %3"), p->getName(), name, took ? "yes" : "no");
    }

    // Reports each signal of the process with its value.
    void watch(kavoro3d::Process* p) {
        using P = kavoro3d::Process;
        const QString who = p->getName();
        const auto say = [who](const char* what, const QString& value) {
            if (kavoro3d::Terminal::exists())
                kavoro3d::Terminal::instance().information(QStringLiteral("%1 %2 %3").arg(who, QLatin1String(what), value));
        };
        const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        const auto real = [](double d) { return QString::number(d, 'g', 17); };
        QObject* r = &receiver_;
        QObject::connect(p, &P::configuredChanged, r, [=](bool b) { say("configuredChanged", flag(b)); });
        QObject::connect(p, &P::slaveChanged, r, [=](bool b) { say("slaveChanged", flag(b)); });
        QObject::connect(p, &P::activeChanged, r, [=](bool b) { say("activeChanged", flag(b)); });
        QObject::connect(p, &P::onChanged, r, [=](bool b) { say("onChanged", flag(b)); });
        QObject::connect(p, &P::givenTimestepChanged, r, [=](double d) { say("givenTimestepChanged", real(d)); });
        QObject::connect(p, &P::maxTimestepChanged, r, [=](double d) { say("maxTimestepChanged", real(d)); });
        QObject::connect(p, &P::dtCalcModeChanged, r, [=](uint u) { say("dtCalcModeChanged", QString::number(u)); });
        QObject::connect(p, &P::dtCalcIntChanged, r, [=](uint u) { say("dtCalcIntChanged", QString::number(u)); });
        QObject::connect(p, &P::safetyFactorChanged, r, [=](double d) { say("safetyFactorChanged", real(d)); });
        QObject::connect(p, &P::energyOnChanged, r, [=](bool b) { say("energyOnChanged", flag(b)); });
        QObject::connect(p, &P::substepChanged, r, [=](uint u) { say("substepChanged", QString::number(u)); });
    }

    // The receiver of the watched signals: its connections end with the plug-in's command.
    QObject receiver_;

    static void event(kavoro3d::Parse& parse) {
        kavoro3d::SkevCallList* list = kavoro3d::SkevCallList::instance();
        if (!list) throw kavoro::Exception(QStringLiteral("There is no SKEV call list."));
        const unsigned which = parse.toKeyword(QStringLiteral("register,raise"));
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        const QString name = parse.getToken();
        parse.increment();
        if (which == 1) {
            if (parse.isToken()) parse.checkError(IParse::ExtraParameter);
            list->registerGESkevCallEvent(name);
            return;
        }
        kavoro3d::SkevCallList::GEValues values;
        while (parse.isToken()) {
            kavoro::ISkevParam* value = kavoro3d::toParam(parse, nullptr);
            if (!value) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
            values.push_back(value->toQVariant());
            value->destroy();
        }
        list->executeGeneralEvent(name, values);
    }

    kavoro3d::SkevExtra extra_;
    kavoro3d::SkevParam kept_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new ProbeCommand);
}
