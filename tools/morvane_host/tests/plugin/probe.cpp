// A command plug-in for the host's tests: "probe <kind> [<min> <max>] <parameter>" reads the
// parameter with the typed reader of that kind and prints what it got, so that a command file
// shows how each reader takes a Skev value.
//   probe int|long|uint|ulong <min> <max> <p>   probe real <min> <max> <p>
//   probe bool|string|vect2|vect3|param <p>
// "probe keep <i> <p>" keeps the parameter in the model state, as extra value i and as the
// one kept value; "probe kept" lists them.  "probe ask" asks the user "Go on?" with the
// answers Yes and No and prints the number of the answer; "probe title" prints the job title.
#include "command/commandplugin.h"
#include "core/settings.h"
#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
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
        if (parse.isKeyword(QStringLiteral("title"), nullptr) == IParse::Ok) {
            parse.information(QStringLiteral("title %1"), kavoro3d::Settings::instance().getJobTitle());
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
    kavoro3d::SkevExtra extra_;
    kavoro3d::SkevParam kept_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new ProbeCommand);
}
