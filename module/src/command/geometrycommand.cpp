/*
 * Executes the lines of the geometry command and undoes changes to the list of sets when a line is
 * refused. A line may first pick a set with "set", after which processGeometryCommand matches the
 * action and calls its handler. Both levels note the current set and the next ID beforehand, so
 * that a set made on the way can be destroyed and its ID given out again. The command also keeps
 * the names of registered containers and archives the sets in a block whose layout depends on its
 * version.
 */
#include "geometrycommand.h"

#include "geometrysupport.h"

#include "parse/parse.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/thing.h"

namespace didodave {

namespace gs = geometrysupport;

GeometryCommand* GeometryCommand::global_ = nullptr;

GeometryCommand::GeometryCommand() : containerNames_(new QMap<kavoro::IContainer*, QString>) { global_ = this; }

GeometryCommand::~GeometryCommand() {
    delete containerNames_;
    containerNames_ = nullptr;
    // A later instance may have taken over the pointer, which then has to stay.
    if (global_ == this) global_ = nullptr;
}

kavoro3d::GeomSet* GeometryCommand::current() { return gs::currentSet(); }

const kavoro3d::GeomSet* GeometryCommand::current() const { return gs::currentSet(); }

using kavoro3d::GeomSet;

bool GeometryCommand::processCommandKeyword(kavoro3d::Parse& parse) {
    if (!gs::list()) return false;
    if (parse.isKeyword(QStringLiteral("set"), nullptr) == kavoro::IParse::Ok) {
        const QString name = parse.toString();
        // With nothing after the name, the choice of set is the whole command and lasts beyond
        // this line.
        if (!parse.isToken()) {
            gs::list()->setCurrent(gs::findOrMakeSet(name));
            return true;
        }
        // The set is current for the rest of the line; a line refused there leaves the
        // current set as it was, and takes back a set it made.
        kavoro3d::Geometry* list = gs::list();
        // Read through the const overload because the other one makes a default set when there is
        // none; previous may therefore be null.
        GeomSet* previous = const_cast<GeomSet*>(std::as_const(*list).current());
        GeomSet* found = gs::findSet(name);
        // Taken before a set can be made, since takeBack rewinds to this value.
        const quint64 nextId = list->getNextID();
        GeomSet* set = found ? found : gs::findOrMakeSet(name);
        list->setCurrent(set);
        auto takeBack = [&] {
            // A set that existed before the line is kept. The second lookup makes sure that the
            // handler has not already removed the new one.
            if (!found && gs::findSet(name) == set) {
                gs::destroySet(set);
                list->rewindNextID(nextId);
            }
            list->setCurrent(previous);
        };
        try {
            if (processGeometryCommand(parse)) return true;
        } catch (...) {
            takeBack();
            throw;
        }
        // No action keyword matched, so the choice of set is undone just as after an exception.
        takeBack();
        return false;
    }
    return processGeometryCommand(parse);
}

bool GeometryCommand::processGeometryCommand(kavoro3d::Parse& parse) {
    // Receives the position of the matched keyword counted from 1: "edge" is third and gives 3,
    // and "list" gives 9 and falls to the default case. The order of keywords and cases must stay
    // in step.
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("copy  ,node  ,edge ,polygon,remove,import,export,group,list"), &which) !=
        kavoro::IParse::Ok)
        return false;
    // The handlers work on the current set, which the list makes ("Default") when it has
    // none; a line refused after that leaves the list without it again.
    kavoro3d::Geometry* list = gs::list();
    const bool hadCurrent = std::as_const(*list).current() != nullptr;
    const quint64 nextId = list->getNextID();
    try {
        switch (which) {
        case 1: copyCommand(parse); break;
        case 2: nodeCommand(parse); break;
        case 3: edgeCommand(parse); break;
        case 4: polygonCommand(parse); break;
        case 5: removeCommand(parse); break;
        case 6: importCommand(parse); break;
        case 7: exportCommand(parse); break;
        case 8: groupCommand(parse); break;
        // The listing without its own keyword, which the list command's line carries.
        default: printListing(parse); break;
        }
    } catch (...) {
        // After a "set" phrase there is a current set already, so this part is skipped and the
        // caller's takeBack does the work.
        if (!hadCurrent) {
            GeomSet* made = const_cast<GeomSet*>(std::as_const(*list).current());
            // Detached first, so that the list does not point to a destroyed set.
            list->setCurrent(nullptr);
            // The ID tells a new set from one merely chosen: with nextId 7, a set with ID 7 was
            // made during this line, while one with ID 6 was there before and survives.
            if (made && made->getID() >= nextId) {
                gs::destroySet(made);
                list->rewindNextID(nextId);
            }
        }
        throw;
    }
    return true;
}

void GeometryCommand::registerContainer(const QString& name, kavoro::IContainer* container) {
    if (!container) return;
    // The container is the key, so registering it again replaces its name.
    containerNames_->insert(container, name);
    using Signal = kavoro::IContainer::ChangeSignal;
    using Receiver = kavoro::AutoSlot2<GeometryCommand, &GeometryCommand::onContainerDestroy, Signal>;
    kavoro::connectNamed(*container->getDestroySignal(),
                         static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(
                             new Receiver(this)));
    // Before addDocumentation has run, the name just waits in the map, from which that method
    // documents it; later names are documented here at once.
    if (documented_) addContainerDoc(name);
}

void GeometryCommand::onContainerDestroy(const kavoro::IThing*, const kavoro::IContainer* container) {
    // The pointer serves merely as a key and the container is not accessed, which matters while it
    // is being destroyed.
    containerNames_->remove(const_cast<kavoro::IContainer*>(container));
}

void GeometryCommand::addDocumentation() const {
    Command::addDoc(QStringLiteral(":/module/doc/cmd_geometry.txt"));
    for (auto it = containerNames_->cbegin(); it != containerNames_->cend(); ++it) addContainerDoc(it.value());
    documented_ = true;
}

void GeometryCommand::addContainerDoc(const QString& name) const {
    // The name "block" gives the document "GeometryCommandGroupblock" with the line "[DEFINE]
    // (geometrygroup) = block".
    Command::addDoc(QStringLiteral("GeometryCommandGroup") + name,
                    QStringList{QStringLiteral("[DEFINE] (geometrygroup) = ") + name});
}

void GeometryCommand::resetModel() {
    if (gs::list()) gs::list()->clear();
}

void GeometryCommand::archiveModel(kavoro::IArchive& archive) {
    const unsigned version = archive.version(version_, "GeometryCommand");
    // Blocks from version 2 on hold the sub-commands; older ones do not, so just the remap flag is
    // updated for them and nothing is read in their place.
    if (version >= 2)
        CommandPlugin::archiveModel(archive);
    else
        Command::archiveModel(archive);
    if (gs::list()) gs::list()->archive(archive);
    if (version != 0 || archive.isSave()) return;
    // The oldest blocks end with the index of a set pointer that is no longer used: it is
    // read, and checked when the pointers are resolved.
    if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        archive.getDataStream() >> oldSetIndex_;
        kavoro::checkRestore(archive);
    } else if (archive.isRemap()) {
        // Index 0 stands for no set and is not looked up. The value is kept in a member because
        // restore and remap are separate calls.
        if (oldSetIndex_ != 0 && !archive.lookupIndex(oldSetIndex_))
            throw kavoro::Exception(QStringLiteral("Failed pointer index lookup!"));
        oldSetIndex_ = 0;
    }
}

} // namespace didodave
