// Fuzz target of the module library's state files: one input is restored, as the host's
// "restore" does, into the settings, the macros, the globals, the domain, a command list that
// holds a plug-in command with a sub-command, the list of ranges (an identified container),
// the groups with the interned memberships, a few objects holding memberships and the named
// ranges, which a restore merges into the present ones.  A refused input is undone from the state saved before it, and must leave
// exactly that state; an accepted one must save and restore to the same bytes.
// An input that begins as a state file does is taken whole, so that its header is checked;
// any other is a flag byte (bit 0: written by a 64-bit program) and a payload, which gets a
// correct header and checksum, so that mutations reach the blocks' readers instead of
// stopping at the checksum.
#include "command/commandlist.h"
#include "command/commandplugin.h"
#include "core/domain.h"
#include "core/globals.h"
#include "core/ident.h"
#include "core/settings.h"
#include "core/thingdata.h"
#include "parse/macro.h"
#include "range/grouplist.h"
#include "range/groupobject.h"
#include "range/rangelist.h"
#include "pelmar005_64/statearchive.h"

#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"
#include "modulestatefuzz.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

class Count : public kavoro3d::Command {
public:
    QString getName() const override { return QStringLiteral("Count"); }
    void archiveModel(kavoro::IArchive& archive) override {
        archive.version(0, "Count");
        archive & count_;
        Command::archiveModel(archive);
    }

private:
    qint32 count_ = 7;
};

class Hello : public kavoro3d::CommandPlugin {
public:
    Hello() { getList().add(new Count, false); }
    QString getName() const override { return QStringLiteral("Hello"); }
    QString getKeyword() const override { return QStringLiteral("hello"); }
};

class Sample : public kavoro3d::ThingData {
public:
    QString getTypeName() const override { return QStringLiteral("Sample"); }
};

struct Model {
    Model() {
        ident.initName(QStringLiteral("Morvane"));
        ident.initTotalVersion(500, 1, 0, false);
        commands.add(new Hello, false);
        macros.add(QStringLiteral("m"), {QStringLiteral("hello"), QStringLiteral("1")}, {"", " ", ""});
        auto* range = new kavoro3d::Range;
        range->setName(QStringLiteral("r"));
        ranges.push_back(range);
        groups.push_back(new kavoro3d::Group(QStringLiteral("a")));
        groups.erase(groups.push_back(new kavoro3d::Group(QStringLiteral("gone"))));
        groups.push_back(new kavoro3d::Group(QStringLiteral("b")));
        for (int i = 0; i < 3; ++i) samples.push_back(std::make_unique<Sample>());
        samples[0]->addGroup(QStringLiteral("a"), 0);
        samples[0]->addGroup(QStringLiteral("b"), 2);
        samples[1]->copyGroups(samples[0].get());
        samples[2]->addGroup(QStringLiteral("b"), kavoro::IThing::anySlot);
        auto* kept = new kavoro3d::Range;
        kept->setName(QStringLiteral("kept"));
        named.push_back(kept);
    }
    void archive(kavoro::IArchive& a) {
        settings.archive(a);
        macros.archive(a);
        globals.archive(a);
        domain.archive(a);
        commands.archiveModel(a);
        ranges.archive(a);
        kavoro3d::GroupObject::archiveAll(a);
        for (auto& sample : samples) sample->archive(a);
        named.modelArchive(a);
    }
    QByteArray save() {
        kavoro::StateArchive a;
        archive(a);
        return a.bytes();
    }
    void restore(const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        kavoro::StateArchive a(buffer);
        // Named ranges merge into the present ones: restored into an empty list, a state
        // comes back as it was saved.
        named.clear();
        archive(a);
        a.remap();
        archive(a);
        a.endRemap();
    }

    kavoro3d::Ident ident;
    didodave::Settings settings;
    didodave::Macro macros;
    didodave::Globals globals;
    didodave::Domain domain;
    kavoro3d::CommandList commands;
    kavoro3d::RangeList ranges;
    kavoro3d::GroupList groups;
    std::vector<std::unique_ptr<Sample>> samples;
    kavoro3d::RangeListNamed named;
};

Model* model = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    // A restored log file opens only inside the current folder: keep it in the scratch folder.
    QDir::setCurrent(QFileInfo(fraxofuzz::scratchFile(QStringLiteral("state"))).absolutePath());
    model = new Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size);
}
