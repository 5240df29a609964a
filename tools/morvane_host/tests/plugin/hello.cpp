// A command plug-in for the host's tests: "hello" prints its parameters after "Hello".
#include "command/command.h"
#include "parse/parse.h"

namespace {

class HelloCommand : public kavoro3d::Command {
public:
    QString getName() const override { return QStringLiteral("Hello"); }
    ProcessCode processCommand(kavoro3d::Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("hello"), nullptr) != kavoro::IParse::Ok) return NotProcessed;
        QStringList words{QStringLiteral("Hello")};
        while (parse.isToken()) words << parse.toString();
        parse.information(words.join(QLatin1Char(' ')));
        return Processed;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_command(unsigned major, unsigned,
                                                                              const char*) {
    if (major != kavoro3d::Command::getMajorVersion()) return nullptr;
    return static_cast<kavoro3d::Command*>(new HelloCommand);
}
