// Fuzz target of range phrases as a command reads them: each line of one input is a command
// whose "range" phrase, anywhere in it, is found, read through the element registry (with the
// group element) into a range, cut out of the line and kept under its name when it has one;
// the range then tests a few objects with group memberships, prints itself and goes through
// the state archive, which must give back the bytes it was given.  The first byte chooses
// the case rule and whether the phrase may be followed by more words.
#include "core/ident.h"
#include "core/settings.h"
#include "core/thingdata.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/rangeelementgroup.h"
#include "range/rangeelementregistry.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/statearchive.h"
#include "pelmar005_64/textstream.h"
#include "discardoutput.h"
#include "fuzzsupport.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

// The program the group element asks for the group list.
class Program : public kavoro::IProgram {
public:
    kavoro::IEngineKernel* kernel() override { return nullptr; }
    const kavoro::IEngineKernel* kernel() const override { return nullptr; }
    void* findInterface(const QString& typeName) const override {
        const auto it = table.find(typeName);
        return it == table.end() ? nullptr : it->second;
    }
    void registerInterface(const QString& typeName, void* object) override { table[typeName] = object; }
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
    std::map<QString, void*> table;
};

class Sample : public kavoro3d::ThingData {
public:
    explicit Sample(quint64 id) : ThingData(id) {}
    QString getTypeName() const override { return QStringLiteral("Sample"); }
};

// The interpreter's objects and a few objects in groups, made once for the process.
struct Interpreter {
    Interpreter() : terminal(&sink, &screen, nullptr) {
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
        program.offer<kavoro::IGroupList>(&groups);
        registry.add(new kavoro3d::RangeElementGroup(&program, nullptr));
        const char* names[] = {"a", "B", "rock", "Rock", "None"};
        for (quint64 id = 1; id <= 6; ++id) {
            samples.push_back(std::make_unique<Sample>(id));
            for (unsigned slot = 0; slot < id % 4; ++slot)
                samples.back()->addGroup(QString::fromLatin1(names[(id + slot) % 5]), slot * 2);
        }
    }
    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
    Program program;
    kavoro3d::GroupList groups;
    kavoro3d::RangeElementRegistry registry;
    kavoro3d::RangeListNamed named;
    std::vector<std::unique_ptr<Sample>> samples;
};

QByteArray saved(kavoro3d::Range& range) {
    kavoro::StateArchive archive;
    range.archive(archive);
    return archive.bytes();
}

void readPhrase(Interpreter& in, kavoro3d::Parse& parse, bool allowTrailing) {
    kavoro3d::Range range;
    if (!in.named.findAndParse(&range, parse, QStringLiteral("model,cmodel"), nullptr, allowTrailing)) return;
    for (const auto& s : in.samples) range.isIn(s.get());
    kavoro::TextStream& out = parse;
    range.print(out, 2);
    range.getCommandSwitches();

    // The range's record reads back into a new range that writes the same record.
    const QByteArray first = saved(range);
    kavoro::StateArchive writer;
    range.archive(writer);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    writer.finish(file);
    QBuffer back;
    back.setData(file.data());
    back.open(QIODevice::ReadOnly);
    kavoro::StateArchive reader(back);
    kavoro3d::Range copy;
    copy.archive(reader);
    reader.remap();
    copy.archive(reader);
    reader.endRemap();
    if (saved(copy) != first) fraxofuzz::fail("a restored range saved other bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Interpreter interpreter;
    if (size == 0) return 0;
    interpreter.settings.setCaseSensitivity(data[0] & 1);
    const bool allowTrailing = data[0] & 2;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kavoro3d::Parse parse(new kavoro3d::InputStack(&interpreter.terminal));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        parse.clear();
        try {
            if (parse.addTokens(line, nullptr)) continue;
            readPhrase(interpreter, parse, allowTrailing);
        } catch (const kavoro::Exception&) {
            // A refused phrase: its message is the answer.
        }
    }
    return 0;
}
