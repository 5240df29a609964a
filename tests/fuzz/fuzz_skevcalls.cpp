// Fuzz target of the Skev call list's block of the model state: one input is restored into a
// call list with callbacks at cycle points, on a container event and on contact-model and
// general events, and its callbacks are bound again to the interpreter's functions.  A refused
// input is undone from the state saved before it, and must leave exactly that state; an
// accepted one must save and restore to the same bytes.
// An input that begins as a state file does is taken whole; any other is a flag byte and a
// payload, which gets a correct header and checksum, so that mutations reach the block's reader.
#include "core/ident.h"
#include "core/settings.h"
#include "cycling/cyclelist.h"
#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "parse/terminal.h"
#include "skev/skevcalllist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include "discardoutput.h"
#include "fuzzsupport.h"
#include "modulestatefuzz.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSettings>

#include <cstddef>
#include <cstdint>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

struct Model {
    Model() : terminal(&sink, &screen, nullptr) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fraxofuzz::scratchFile("settings"));
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        proxy = std::make_unique<kavoro3d::SkevProxy>();
        cycles = std::make_unique<kavoro3d::CycleList>();
        calls = std::make_unique<kavoro3d::SkevCallList>();
        kavoro3d::ParseSkev parse(new kavoro3d::InputStack(&terminal));
        kavoro::ISkevSymbol* f = define(parse, "f", {"p"});
        kavoro::ISkevSymbol* g = define(parse, "g", {});
        calls->registerSkevCallEvent(&added, QStringLiteral("added"), &removed, QStringLiteral("removed"));
        calls->registerCMSkevCallEvent(QStringLiteral("linear"), QStringLiteral("slide_change"), 0);
        calls->registerGESkevCallEvent(QStringLiteral("poke"));
        calls->registerGESkevCallEvent(QStringLiteral("quiet"));
        calls->addSkevCallCycle(QStringLiteral("35"), g);
        calls->addSkevCallCycle(QStringLiteral("abc"), f);
        calls->addSkevCallEvent(0, f);
        calls->addSkevCallEvent(1, g);
        calls->addSkevCallEvent(2, f);
        calls->addSkevCallEvent(3, g);
    }
    ~Model() { calls->reset(); }

    kavoro::ISkevSymbol* define(kavoro3d::ParseSkev& parse, const char* name, const QStringList& arguments) {
        kavoro3d::TempSkevIO io(parse, {QStringLiteral("x = 1"), QStringLiteral("end")});
        return kavoro3d::SkevProxy::instance()->defineFunction(QString::fromLatin1(name), arguments, &io, nullptr);
    }
    QByteArray save() {
        kavoro::StateArchive a;
        calls->archive(a);
        return a.bytes();
    }
    // As the host restores: the callbacks are replaced, then bound once the blocks are read.
    void restore(const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        kavoro::StateArchive a(buffer);
        calls->reset();
        calls->clearPending();
        calls->archive(a);
        a.remap();
        calls->archive(a);
        a.endRemap();
        calls->reinstateSkevCalls();
    }

    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
    std::unique_ptr<kavoro3d::SkevProxy> proxy;
    std::unique_ptr<kavoro3d::CycleList> cycles;
    kavoro::IContainer::ChangeSignal added, removed;
    std::unique_ptr<kavoro3d::SkevCallList> calls;
};

Model* model = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size);
}
