// A command plug-in for the host's tests: "hello" prints its parameters after "Hello", its
// sub-command "hello count [n]" keeps a number in the model state (shows it, or sets it), and
// "hello keep [remove] [name ...]" keeps named groups in a group list of the model state (adds
// or removes them, then lists them with their ids and the list's next id).
#include "command/commandplugin.h"
#include "parse/parse.h"
#include "pelmar005_64/iarchive.h"
#include "range/grouplist.h"

#include "ostrel005_64/strings.h"

namespace {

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
    kavoro3d::GroupList groups_;
};

class HelloCommand : public kavoro3d::CommandPlugin {
public:
    HelloCommand() {
        getList().add(new CountCommand, false);
        getList().add(new KeepCommand, false);
    }
    QString getName() const override { return QStringLiteral("Hello"); }
    QString getKeyword() const override { return QStringLiteral("hello"); }
    // Every line but one for a sub-command is printed.
    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        if (parse.isToken() && (kavoro::match(QStringLiteral("count"), parse.getToken()) ||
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
