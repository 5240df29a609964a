// A command plug-in for the host's tests: "hello" prints its parameters after "Hello", its
// sub-command "hello count [n]" keeps a number in the model state (shows it, or sets it), and
// "hello keep [remove] [name ...]" keeps named groups in a group list of the model state (adds
// or removes them, then lists them with their ids and the list's next id).
// "hello model ..." stands for the model parts that keep the globals and the domain:
//   hello model timestep <t> | gravity <x> <y> <z> | processors <n> | orient <on|off>
//   hello model box <x1> <x2> <y1> <y2> <z1> <z2> | condition <dof> <stop|reflect|destroy|periodic>
//   hello model show
// Every change signal of the globals and the domain is printed, but that of the processors,
// whose reset value is the machine's.  Each "hello model" line but
// "show" tags the notice "Model", and every notification is printed.
#include "command/commandplugin.h"
#include "core/domain.h"
#include "core/globals.h"
#include "core/noticemanager.h"
#include "parse/parse.h"
#include "parse/terminal.h"
#include "pelmar005_64/iarchive.h"
#include "range/grouplist.h"

#include "ostrel005_64/strings.h"

namespace {

QString real(double v) { return QString::number(v, 'g', 6); }
QString vector(const kavoro::DVect& v) {
    return QStringLiteral("(%1,%2,%3)").arg(real(v.x()), real(v.y()), real(v.z()));
}
QString box(const kavoro3d::DExtent& e) {
    QStringList bounds;
    for (int i = 0; i < 6; ++i) bounds << real(e[i]);
    return bounds.join(QLatin1Char(' '));
}
void say(const QString& text) { kavoro3d::Terminal::instance().information(text); }

quint32 modelNotice = 0;

class CountCommand : public kavoro3d::Command {
public:
    QString getName() const override { return QStringLiteral("Count"); }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("count"), nullptr) != kavoro::IParse::Ok) return NotProcessed;
        if (parse.isToken()) {
            count_ = parse.toInt();
            if (parse.isToken()) parse.checkError(kavoro::IParse::ExtraParameter);
        }
        parse.information(QStringLiteral("Count is %1."), count_);
        return Processed;
    }
    void resetModel() override { count_ = 0; }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Count");
        archive & count_;
        Command::archiveModel(archive);
    }

private:
    qint32 count_ = 0;
};

class ModelCommand : public kavoro3d::Command {
public:
    ModelCommand() {
        using kavoro3d::Domain;
        using kavoro3d::Globals;
        const Globals* g = Globals::instance();
        QObject::connect(g, &Globals::timestepChanged, &listener_, [](double t) { say("Timestep changed to " + real(t) + "."); });
        QObject::connect(g, &Globals::totalCyclesChanged, &listener_,
                         [](quint64 n) { say(QStringLiteral("Total cycles changed to %1.").arg(n)); });
        QObject::connect(g, &Globals::gravityChanged, &listener_,
                         [](const kavoro::DVect& v) { say("Gravity changed to " + vector(v) + "."); });
        QObject::connect(g, &Globals::orientTrackingChanged, &listener_,
                         [](bool b) { say(QStringLiteral("Orientation tracking changed to %1.").arg(b ? "on" : "off")); });
        const Domain* d = Domain::instance();
        QObject::connect(d, &Domain::domainExtentChanged, &listener_,
                         [](const kavoro3d::DExtent& e) { say("Domain changed to " + box(e) + "."); });
        QObject::connect(d, &Domain::conditionChanged, &listener_, [d](quint8 dof, qint32 c) {
            say(QStringLiteral("Condition %1 changed to %2.").arg(dof).arg(d->getConditionNames().value(c)));
        });
        QObject::connect(&kavoro3d::NoticeManager::instance(), &kavoro3d::NoticeManager::notification, &listener_,
                         [](uint level, const quint64& mask) {
                             say(QStringLiteral("Notice level %1 mask %2.").arg(level).arg(mask));
                         });
    }
    QString getName() const override { return QStringLiteral("Model"); }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("model"), nullptr) != kavoro::IParse::Ok) return NotProcessed;
        kavoro3d::Globals& g = *kavoro3d::Globals::instance();
        kavoro3d::Domain& d = *kavoro3d::Domain::instance();
        const unsigned which = parse.toKeyword(QStringLiteral("timestep,gravity,processors,orient,box,condition,show"));
        switch (which) {
        case 1:
            g.setTimestep(parse.toDouble());
            break;
        case 2: {
            const double x = parse.toDouble();
            const double y = parse.toDouble();
            g.setGravity(kavoro::DVect(x, y, parse.toDouble()));
            break;
        }
        case 3:
            g.setProcessors(uint(parse.toInt(nullptr, 0)));
            break;
        case 4:
            g.setOrientTracking(parse.toBool());
            break;
        case 5: {
            kavoro3d::DExtent e;
            for (int i = 0; i < 6; ++i) e[i] = parse.toDouble();
            d.setDomainExtent(e);
            break;
        }
        case 6: {
            const int dof = parse.toInt(nullptr, 0, 2);
            d.setCondition(quint8(dof), qint32(parse.toKeyword(QStringLiteral("stop,reflect,destroy,periodic")) - 1));
            break;
        }
        case 7:
            say(QStringLiteral("Timestep %1, cycles %2, gravity %3, processors %4, orientation tracking %5.")
                    .arg(real(g.timestep()))
                    .arg(g.totalCycles())
                    .arg(vector(g.gravity()))
                    .arg(g.processors())
                    .arg(g.orientTracking() ? "on" : "off"));
            say(QStringLiteral("Domain %1, conditions %2 %3 %4.")
                    .arg(box(d.extent()))
                    .arg(d.getConditionNames().value(d.getCondition(0)))
                    .arg(d.getConditionNames().value(d.getCondition(1)))
                    .arg(d.getConditionNames().value(d.getCondition(2))));
            break;
        }
        if (parse.isToken()) parse.checkError(kavoro::IParse::ExtraParameter);
        if (which != 7) kavoro3d::NoticeManager::instance().tag(kavoro3d::NoticeManager::get("Model", &modelNotice));
        return Processed;
    }

private:
    // Owns the connections: they end with the command, before the library's objects go.
    QObject listener_;
};

class KeepCommand : public kavoro3d::Command {
public:
    QString getName() const override { return QStringLiteral("Keep"); }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("keep"), nullptr) != kavoro::IParse::Ok) return NotProcessed;
        const bool remove = parse.isKeyword(QStringLiteral("remove"), nullptr) == kavoro::IParse::Ok;
        while (parse.isToken()) {
            const QString name = parse.toString();
            if (!remove) {
                groups_.push_back(new kavoro3d::Group(name));
            } else if (kavoro3d::Group* group = groups_.findWithName(name, Qt::CaseSensitive)) {
                groups_.erase(group);
            }
        }
        QStringList kept;
        for (auto it = groups_.begin(); it != groups_.end(); ++it)
            kept << QStringLiteral("%1 %2").arg(it->name()).arg(it->getID());
        parse.information(QStringLiteral("Kept: %1; next id %2."), kept.join(QStringLiteral(", ")),
                          groups_.getNextID());
        return Processed;
    }
    void resetModel() override { groups_.clear(); }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Keep");
        groups_.archive(archive);
        Command::archiveModel(archive);
    }

private:
    // A plain container of groups: the group list of the model is the one the host made.
    kavoro::Container<kavoro3d::Group> groups_;
};

class HelloCommand : public kavoro3d::CommandPlugin {
public:
    HelloCommand() {
        getList().add(new CountCommand, false);
        getList().add(new ModelCommand, false);
        getList().add(new KeepCommand, false);
    }
    QString getName() const override { return QStringLiteral("Hello"); }
    QString getKeyword() const override { return QStringLiteral("hello"); }
    // Every line but one for a sub-command is printed.
    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        if (parse.isToken() && (kavoro::match(QStringLiteral("count"), parse.getToken()) ||
                                kavoro::match(QStringLiteral("model"), parse.getToken()) ||
                                kavoro::match(QStringLiteral("keep"), parse.getToken())))
            return false;
        QStringList words{QStringLiteral("Hello")};
        while (parse.isToken()) words << parse.toString();
        parse.information(words.join(QLatin1Char(' ')));
        return true;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new HelloCommand);
}
