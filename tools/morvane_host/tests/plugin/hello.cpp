// A command plug-in for the host's tests: "hello" prints its parameters after "Hello", and its
// sub-command "hello count [n]" keeps a number in the model state (shows it, or sets it).
#include "command/commandplugin.h"
#include "parse/parse.h"
#include "pelmar005_64/iarchive.h"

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

class HelloCommand : public kavoro3d::CommandPlugin {
public:
    HelloCommand() { getList().add(new CountCommand, false); }
    QString getName() const override { return QStringLiteral("Hello"); }
    QString getKeyword() const override { return QStringLiteral("hello"); }
    // Every line but one for a sub-command is printed.
    bool processCommandKeyword(kavoro3d::Parse& parse) override {
        if (parse.isToken() && kavoro::match(QStringLiteral("count"), parse.getToken())) return false;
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
