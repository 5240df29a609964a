#include "modelcommands.h"

#include "enginecommands.h"

#include "hostengine.h"
#include "hostcontacts.h"
#include "hostextensions.h"
#include "hostthermal.h"
#include "hostpieceobjects.h"
#include "hostpieces.h"
#include "hostmodel.h"
#include "storecommands.h"

#include "contact/cmat.h"
#include "contact/contactdata.h"
#include "contactmodel/contactmodellist.h"
#include "geometry/geometry.h"
#include "geometry/geomset.h"
#include "geometry/sphere.h"

#include "command/commandlist.h"
#include "contact/modelvalue.h"
#include "core/domain.h"
#include "core/globals.h"
#include "cycling/cyclelist.h"
#include "cycling/process.h"
#include "cycling/processlist.h"
#include "core/thingdata.h"
#include "parse/initializedata.h"
#include "parse/parse.h"
#include "parse/terminal.h"

#include "ostrel005_64/exception.h"

#include <QTextStream>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace morvanehost {

namespace {

using kavoro::IParse;
using kavoro3d::Command;
using kavoro3d::Parse;

constexpr double dmax = std::numeric_limits<double>::max();

QString full(double value) { return QString::number(value, 'g', 17); }

// A process as code outside the library reaches it: its interface, found by its meta-object.
kavoro3d::IProcess& interfaceOf(kavoro3d::Process& process) {
    auto* found = qobject_cast<kavoro3d::IProcess*>(&process);
    if (!found) throw kavoro::Exception(QStringLiteral("Process %1 offers no process interface."), process.getName());
    return *found;
}

// An extra Skev value as the value initialisation reads it: vectors as the parser's vector
// types, integers that fit as Int.  Pointers and indices have no row in its table: they are
// offered as an unsigned 64-bit value, which it refuses.
QVariant skevToVariant(const kavoro::ISkevParam* p) {
    if (!p) return QVariant();
    if (p->isVect2()) return QVariant::fromValue(p->toDVect2());
    if (p->isVect3()) return QVariant::fromValue(p->toDVect3());
    if (p->isInt()) {
        const qint64 i = p->toInt();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? QVariant(int(i))
                                                                                          : QVariant(qlonglong(i));
    }
    if (p->isReal() || p->isString() || p->isBool()) return p->toQVariant();
    const QString kind = p->getName();
    if (kind == QLatin1String("Null")) return QVariant();
    return QVariant(QMetaType::fromType<qulonglong>());
}

// A result of the value initialisation into an extra Skev value; an angular vector becomes a
// plain 3-vector, the interpreter having no angular kind.
void variantToSkev(kavoro::ISkevParam* p, const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<kavoro::DVect2>()) p->setDVect2(v.value<kavoro::DVect2>());
    else if (v.metaType() == QMetaType::fromType<kavoro::DVect>()) p->setDVect3(v.value<kavoro::DVect>());
    else if (v.metaType() == QMetaType::fromType<kavoro::DAVect>()) p->setDVect3(v.value<kavoro::DAVect>());
    else p->setQVariant(v);
}

// A command on the host's model: its state travels with the model's own block.
class ModelCommand : public EngineCommand {
public:
    using EngineCommand::EngineCommand;

protected:
    HostModel& model() { return kernel_.model(); }
};

// "cycle <n>": n passes of the cycle list.
class CycleCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        const int n = parse.toInt(nullptr, 0, std::numeric_limits<int>::max());
        noMore(parse);
        model().cycle(quint64(n), parse.getTerm(), parse.getStack());
    }
};

// "solve [<solve-limit keywords>]": sets the limits given, then cycles until they are met.
class SolveCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        // A solve that could not start leaves the limits as they were.
        model().checkSolvable();
        model().processes().setAllTargetSolveLimits(parse, [&parse] { noMore(parse); });
        for (const QString& message : model().solve(parse.getTerm(), parse.getStack())) parse.information(message);
    }
};

// "process configure|energy|timestep|solve|list ...": to the process list's handlers;
// "process use ..." switches a process into cycling.
class ProcessCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        kavoro3d::ProcessList& list = model().processes();
        // The process list's handlers set each value as they read it: a line they or the
        // end-of-line check refuse leaves the processes as they were before it.
        const auto readingWhileSetting = [&](const std::function<void()>& handler) {
            kernel_.putBackOnFailure([&] {
                handler();
                noMore(parse);
            });
        };
        switch (parse.toKeyword(QStringLiteral("configure,energy,timestep,solve,list,use,slave"))) {
        case 1: readingWhileSetting([&] { list.processConfigureCommand(parse); }); break;
        case 2: readingWhileSetting([&] { list.processEnergyCommand(parse); }); break;
        case 3: readingWhileSetting([&] { list.processTimestepCommand(parse); }); break;
        case 4: list.setAllTargetSolveLimits(parse, [&parse] { noMore(parse); }); break;
        case 5: list.outputAllTargetSolveLimits(parse.getTerm()); break;
        case 6: use(list, parse); break;
        case 7: slave(list, parse); break;
        }
        noMore(parse);
    }

private:
    // "use <process> [<bool>]": the process takes part in cycling (active and on), or no
    // longer; its cycle entries follow.
    static void use(kavoro3d::ProcessList& list, Parse& parse) {
        kavoro3d::Process* process = list.findProcess(parse);
        if (!process) parse.checkError(IParse::BadConversion);
        const bool value = parse.toBool(nullptr, false);
        noMore(parse);
        process->setActive(value);
        process->setOn(value);
        const unsigned index = list.extensionIndex(process->getName());
        if (value) list.activateProcess(index);
        else list.deactivateProcess(index);
    }
    // "slave <process> <bool>": a slave process is left out of the solve-limit test; a model
    // whose processes are all slaves is refused when it cycles.  The host sets the flag as
    // outside code does, through the process's interface.
    static void slave(kavoro3d::ProcessList& list, Parse& parse) {
        kavoro3d::Process* process = list.findProcess(parse);
        if (!process) parse.checkError(IParse::BadConversion);
        const bool value = parse.toBool(nullptr, false);
        noMore(parse);
        interfaceOf(*process).setSlave(value);
    }
};

// "piece mass <m> [displacement <d>] [velocity <v>] [temperature <t>] [capacity <c>]
// [radius <r>] [yvelocity <w>]": a piece at x = d from the rest position of its spring,
// moving along x at v and across at w; with a radius it makes contacts with other pieces.
class PieceCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        if (parse.isKeyword(QStringLiteral("initialize"), nullptr) == IParse::Ok) {
            initialize(parse);
            return;
        }
        if (parse.isKeyword(QStringLiteral("property"), nullptr) == IParse::Ok) {
            property(parse);
            return;
        }
        if (parse.isKeyword(QStringLiteral("extension"), nullptr) == IParse::Ok) {
            extension(parse);
            return;
        }
        PieceStore::Piece piece;
        double displacement = 0.0;
        unsigned which = 0;
        while (parse.isKeyword(QStringLiteral("mass,displacement,velocity,temperature,capacity,radius,yvelocity"),
                               &which) == IParse::Ok) {
            switch (which) {
            case 1: piece.mass = parse.toDouble(nullptr, std::numeric_limits<double>::min(), dmax); break;
            case 2: displacement = parse.toDouble(nullptr, -dmax, dmax); break;
            case 3: piece.velocity[0] = parse.toDouble(nullptr, -dmax, dmax); break;
            case 4: piece.temperature = parse.toDouble(nullptr, -dmax, dmax); break;
            case 5: piece.heatCapacity = parse.toDouble(nullptr, 0.0, dmax); break;
            case 6: piece.radius = parse.toDouble(nullptr, 0.0, dmax); break;
            case 7: piece.velocity[1] = parse.toDouble(nullptr, -dmax, dmax); break;
            }
        }
        noMore(parse);
        piece.position[0] = displacement;
        model().addPiece(piece, displacement);
    }

private:
    // "piece property <n> <name> <value>": a property of piece n's model object (a piece with a
    // radius), which the models of its contacts inherit from.
    void property(Parse& parse) {
        PieceStore& pieces = model().pieces();
        const unsigned n = parse.toUInt(nullptr, 1, unsigned(std::max<std::size_t>(pieces.size(), 1)));
        const QString name = parse.toString();
        const QVariant value = parse.toVariant();
        noMore(parse);
        // The contacts' models inherit the value: it must be a finite number, as a value set
        // on them is.
        kavoro3d::requireFiniteValue(value, QStringLiteral("Property ") + name);
        HostPiece* object = n <= pieces.size() ? pieces.object(n - 1) : nullptr;
        if (!object) throw kavoro::Exception(QStringLiteral("Piece %1 has no surface to carry properties."), n);
        object->setProperty(name, value);
    }

    // "piece extension <n> label|tag <value>": piece n's extension of that type (a label is a
    // text, a tag an integer), in place of the one it had.
    void extension(Parse& parse) {
        PieceStore& pieces = model().pieces();
        const unsigned n = parse.toUInt(nullptr, 1, unsigned(std::max<std::size_t>(pieces.size(), 1)));
        const QStringList& types = kernel_.pieceExtensions();
        const QString type = types[qsizetype(parse.toKeyword(types.join(QLatin1Char(',')))) - 1];
        const kavoro3d::ExtensionRegistry& registry = *kavoro3d::ExtensionRegistry::instance();
        const auto dispose = [](kavoro3d::IExtension* e) {
            if (e) e->destroy();
        };
        std::unique_ptr<kavoro3d::IExtension, decltype(dispose)> made(registry.createByName(type), dispose);
        auto* extension = dynamic_cast<PieceExtension*>(made.get());
        if (!extension) throw kavoro::Exception(QStringLiteral("Extension %1 cannot be set from a command."), type);
        extension->read(parse);
        noMore(parse);
        if (n > pieces.size()) throw kavoro::Exception(QStringLiteral("There is no piece %1."), n);
        const QByteArray name = type.toLatin1();
        dispose(pieces.extensions(n - 1).set(unsigned(registry.offsetByName(type)), made.release(), name.constData()));
    }

    // "piece initialize temperature|velocity|extra <index> <request>": the property of every
    // piece set from its current value by the request (replace, add or multiply, with
    // gradients) at the piece's position.  Every result is made before any is stored, so a
    // refused one changes nothing.
    void initialize(Parse& parse) {
        const unsigned which = parse.toKeyword(QStringLiteral("temperature,velocity,extra"));
        const unsigned index = which == 3 ? parse.toUInt(nullptr, 1, kavoro3d::ThingData::extraLimit_) - 1 : 0;
        kavoro3d::InitializeData request;
        switch (which) {
        case 1: request.parseScalar(parse); break;
        case 2: request.parseVector(parse); break;
        default: request.parseData(parse); break;
        }
        noMore(parse);
        PieceStore& pieces = model().pieces();
        const auto at = [&](std::size_t i) {
            const PieceStore::Piece p = pieces.piece(i);
            return kavoro::DVect(p.position[0], p.position[1], p.position[2]);
        };
        const std::size_t n = pieces.size();
        if (which == 1) {
            for (std::size_t i = 0; i < n; ++i) pieces.setTemperature(i, request.apply(pieces.piece(i).temperature, at(i)));
        } else if (which == 2) {
            for (std::size_t i = 0; i < n; ++i) {
                const PieceStore::Piece p = pieces.piece(i);
                pieces.setVelocity(i, request.apply(kavoro::DVect(p.velocity[0], p.velocity[1], p.velocity[2]), at(i)));
            }
        } else {
            std::vector<QVariant> results;
            results.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                results.push_back(request.apply(skevToVariant(pieces.extra(i).value(index)), at(i)));
            for (std::size_t i = 0; i < n; ++i) variantToSkev(pieces.extra(i).getOrCreate(index), results[i]);
        }
    }
};

// "spring [stiffness <k>] [minimum <dt>]": the stiffness of every piece's spring, and the
// smallest timestep its motion accepts.
class SpringCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        OscillatorEntry& oscillator = model().oscillator();
        unsigned which = 0;
        if (!parse.isToken()) parse.checkError(IParse::Missing);
        // Read to the line's end before anything is set: a refused line changes nothing.
        std::optional<double> stiffness, minimum;
        while (parse.isKeyword(QStringLiteral("stiffness,minimum"), &which) == IParse::Ok)
            (which == 1 ? stiffness : minimum) = parse.toDouble(nullptr, 0.0, dmax);
        noMore(parse);
        if (stiffness) oscillator.setStiffness(*stiffness);
        if (minimum) oscillator.minimumStepRef() = *minimum;
    }
};

// "domain extent <xmin> <xmax> <ymin> <ymax> <zmin> <zmax>" sets the box the model lives in;
// "domain condition <x|y|z> <stop|reflect|destroy|periodic> ..." the boundary condition of
// each direction named; "domain group <name> [slot <n>]" puts the domain, a model object of
// its own, into the group in the slot (numbered from 1; 1 when none is given).
class DomainCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        kavoro3d::Domain& domain = *kavoro3d::Domain::instance();
        switch (parse.toKeyword(QStringLiteral("extent,condition,group"))) {
        case 1: {
            double bounds[6];
            for (double& b : bounds) b = parse.toDouble(nullptr, -dmax, dmax);
            noMore(parse);
            for (int axis = 0; axis < 3; ++axis)
                if (bounds[2 * axis] > bounds[2 * axis + 1])
                    throw kavoro::Exception(QStringLiteral("The domain's %1 extent runs from %2 down to %3: its "
                                                           "lower bound must not exceed its upper bound."),
                                            QString(QLatin1Char(char('x' + axis))), bounds[2 * axis],
                                            bounds[2 * axis + 1]);
            domain.setDomainExtent(kavoro3d::DExtent(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]));
            break;
        }
        case 2: {
            // Every pair is read before any is set, so that a refused line changes nothing.
            std::vector<std::pair<quint8, qint32>> conditions;
            do {
                const quint8 dof = quint8(parse.toKeyword(QStringLiteral("x,y,z")) - 1);
                conditions.emplace_back(dof, qint32(parse.toKeyword(QStringLiteral("stop,reflect,destroy,periodic")) - 1));
            } while (parse.isToken());
            for (const auto& [dof, condition] : conditions) domain.setCondition(dof, condition);
            break;
        }
        default: {
            const QString name = parse.toString();
            unsigned slot = 1;
            if (parse.isKeyword(QStringLiteral("slot"), nullptr) == IParse::Ok)
                slot = parse.toUInt(nullptr, 1, kavoro3d::GroupObject::slotLimit);
            noMore(parse);
            domain.addGroup(name, slot - 1);
            break;
        }
        }
    }
};

// "list timestep|process|pieces|energy|cycle|limits|contact|cmodels|information|thermal|stress|
// volume|values|piecegroups|domain|geomgroups|extensions": what the model holds, in full precision; cmodels names the contact
// models of the host's contacts, information prints every command's information block, thermal
// lists the thermal contacts and the pieces' temperatures; stress and volume (below) ask a
// piece's model object; values gives each piece's position, temperature, velocity and extra
// values, piecegroups the groups of each piece's object, domain the domain's box, conditions
// and groups, geomgroups (below) the groups of a geometric node or edge, extensions each piece's
// extensions.  Any other list line (and "contact"
// followed by more words) goes to the list forms of the commands (such as "list geometry ...").
class ListCommand : public ModelCommand {
public:
    using ModelCommand::ModelCommand;
    void run(Parse& parse) override {
        if (!isOwnListing(parse)) {
            for (const auto& entry : kavoro3d::CommandList::instance()->entries()) {
                if (entry.object == this || !entry.object->printCommand(parse)) continue;
                noMore(parse);
                return;
            }
        }
        const Listing& listing = listings[parse.toKeyword(ownWords()) - 1];
        if (!listing.readsArguments) noMore(parse);
        (this->*listing.handler)(parse);
    }

private:
    // One of the host's own listings: its word, whether it reads words of its own after it
    // (else nothing may follow), whether it is the host's only when nothing follows it (else
    // the line goes to the list forms of the commands), and what prints it.
    struct Listing {
        const char* word;
        bool readsArguments;
        bool aloneOnly;
        void (ListCommand::*handler)(Parse&);
    };
    static const Listing listings[];

    // The words of the listings, in their order, as the parser's keyword list.
    static const QString& ownWords();

    void listTimestep(Parse& parse) {
        parse.information("Timestep %1", full(kavoro3d::Globals::instance()->timestep()));
    }
    void listProcesses(Parse& parse) {
        for (kavoro3d::Process* p : model().processes().allProcesses(false))
            parse.information(QStringLiteral("Process %1: cycles %2, age %3, in use %4, slave %5")
                                  .arg(p->getName())
                                  .arg(p->cycles())
                                  .arg(full(p->age()), QLatin1String(p->inUse() ? "yes" : "no"),
                                       QLatin1String(interfaceOf(*p).getSlave() ? "yes" : "no")));
    }
    void listPieces(Parse& parse) {
        const PieceStore& pieces = model().pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const PieceStore::Piece p = pieces.piece(i);
            if (p.radius > 0.0)
                parse.information(QStringLiteral("Piece %1: displacement %2, velocity %3, y %4, yvelocity %5")
                                      .arg(i + 1)
                                      .arg(full(p.position[0] - pieces.restX(i)), full(p.velocity[0]),
                                           full(p.position[1]), full(p.velocity[1])));
            else
                parse.information("Piece %1: displacement %2, velocity %3", QVariant::fromValue<qulonglong>(i + 1),
                                  full(p.position[0] - pieces.restX(i)), full(p.velocity[0]));
        }
    }
    void listEnergies(Parse& parse) {
        for (kavoro3d::Process* p : model().processes().allProcesses(false))
            if (p->inUse()) p->printEnergies(parse.getTerm());
    }
    void listCycle(Parse& parse) {
        for (const QString& line :
             model().cycles().cycleInfo(QStringLiteral("motion"), Qt::CaseSensitive) +
                 model().cycles().cycleInfo(QStringLiteral("incrementTime"), Qt::CaseSensitive))
            parse.information(line);
    }
    void listLimits(Parse& parse) {
        for (kavoro3d::Process* p : model().processes().allProcesses(false))
            if (p->inUse()) p->printSolveLimits(parse.getTerm());
    }
    void listContacts(Parse& parse) {
        const HostContacts& contacts = model().contacts();
        for (std::size_t i = 0; i < contacts.count(); ++i) {
            const HostContact& c = *contacts.at(i);
            const cmodels3d::ContactModelMechanical* m = c.mechanicalModel();
            parse.information(QStringLiteral("Contact %1: pieces %2-%3, model %4, overlap %5, force %6 %7, sliding %8")
                                  .arg(c.getID())
                                  .arg(c.end1() + 1)
                                  .arg(c.end2() + 1)
                                  .arg(m->getName(), full(c.getOverlap()), full(c.getForce().x()),
                                       full(c.getForce().y()),
                                       m->isSliding() ? QStringLiteral("yes") : QStringLiteral("no")));
        }
    }
    void listContactModels(Parse& parse) {
        parse.information("Contact models: %1", kavoro3d::ContactData::instance()
                                                    ->cmlist(QStringLiteral("mechanical"))
                                                    ->allModels()
                                                    .join(QStringLiteral(", ")));
    }
    void listInformation(Parse& parse) {
        kavoro3d::Terminal& term = parse.getTerm();
        for (const auto& entry : kavoro3d::CommandList::instance()->entries()) entry.object->printInformation(term);
        term.flush();
    }
    void listThermal(Parse& parse) {
        const HostThermalContacts& contacts = model().thermalContacts();
        for (std::size_t i = 0; i < contacts.count(); ++i) {
            HostThermalContact& c = *contacts.at(i);
            parse.information(QStringLiteral("Thermal contact %1: pieces %2-%3, model %4, length %5, power %6")
                                  .arg(c.getID())
                                  .arg(c.end1() + 1)
                                  .arg(c.end2() + 1)
                                  .arg(c.getThermalModel()->getName(), full(c.state().length), full(c.state().power)));
        }
        const PieceStore& pieces = model().pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i)
            parse.information("Piece %1: temperature %2, capacity %3", QVariant::fromValue<qulonglong>(i + 1),
                              full(pieces.temperature(i)), full(pieces.heatCapacity(i)));
    }
    void listStress(Parse& parse) { bodyListing(parse, true); }
    void listVolume(Parse& parse) { bodyListing(parse, false); }
    // The groups of each piece's object, slot by slot ("None" for an empty slot).
    void listPieceGroups(Parse& parse) {
        const kavoro::Container<PieceObject>& objects = kernel_.pieceObjects().container();
        for (const PieceObject& o : objects) {
            QStringList names;
            for (unsigned slot = 0; slot < o.getGroupSize(); ++slot) names << o.getGroupName(slot);
            parse.information(QStringLiteral("Piece %1: %2"), o.getID(), names.join(QLatin1Char(' ')));
        }
    }

    // "list geomgroups <set> node|edge <id> [slot <n>]": the groups of a geometric node (with
    // those of its edges and of their polygons) or edge (with those of its polygons), in the
    // slot given (numbered from 1) or in every slot, sorted by name.
    void listGeometryGroups(Parse& parse) {
        const QString setName = parse.toString();
        const unsigned kind = parse.toKeyword(QStringLiteral("node,edge"));
        const quint64 id = parse.toUPtr(nullptr, 1, std::numeric_limits<quint64>::max());
        unsigned slot = ~0u;
        if (parse.isKeyword(QStringLiteral("slot"), nullptr) == IParse::Ok)
            slot = parse.toUInt(nullptr, 1, kavoro3d::GroupObject::slotLimit) - 1;
        noMore(parse);
        const kavoro3d::Geometry& geometry = *kavoro3d::Geometry::instance();
        const kavoro3d::GeomSet* set = geometry.lookupWithName(setName);
        if (!set) throw kavoro::Exception(QStringLiteral("No geometric set %1."), setName);
        QStringList names;
        if (kind == 1) {
            const kavoro3d::IGeomPoint* node = set->findNodeWithID(id);
            if (!node) throw kavoro::Exception(QStringLiteral("Set %1 has no node %2."), setName, id);
            for (unsigned i = 0; i < geometry.getNumberOfPointGroups(node, slot); ++i)
                names << geometry.getPointGroup(node, i, slot);
        } else {
            const kavoro3d::IGeomEdge* edge = set->findEdgeWithID(id);
            if (!edge) throw kavoro::Exception(QStringLiteral("Set %1 has no edge %2."), setName, id);
            for (unsigned i = 0; i < geometry.getNumberOfEdgeGroups(edge, slot); ++i)
                names << geometry.getEdgeGroup(edge, i, slot);
        }
        names.sort();
        parse.information(QStringLiteral("%1 %2 of %3: %4"), kind == 1 ? "Node" : "Edge",
                          QVariant::fromValue<qulonglong>(id), setName,
                          names.isEmpty() ? QStringLiteral("no groups") : names.join(QLatin1Char(' ')));
    }

    void listDomain(Parse& parse) {
        const kavoro3d::Domain& domain = *kavoro3d::Domain::instance();
        const kavoro3d::DExtent& e = domain.extent();
        parse.information(QStringLiteral("Domain x %1 to %2, y %3 to %4, z %5 to %6")
                              .arg(full(e.x1()), full(e.x2()), full(e.y1()), full(e.y2()), full(e.z1()), full(e.z2())));
        const QStringList names = domain.getConditionNames();
        QStringList conditions;
        for (quint8 dof = 0; dof < 3; ++dof) {
            const qint32 c = domain.getCondition(dof);
            conditions << QStringLiteral("%1 %2").arg(QChar(u'x' + dof)).arg(c >= 0 && c < names.size() ? names[c] : QString::number(c));
        }
        parse.information(QStringLiteral("Conditions %1"), conditions.join(QStringLiteral(", ")));
        QStringList groups;
        for (unsigned slot = 0; slot < domain.getGroupSize(); ++slot)
            if (domain.getGroup(slot))
                groups << QStringLiteral("%1 (slot %2)").arg(domain.getGroupName(slot)).arg(slot + 1);
        parse.information(QStringLiteral("Groups %1"), groups.isEmpty() ? QStringLiteral("none") : groups.join(QLatin1Char(' ')));
    }

    // Each piece's extensions in the order of their offsets, or "no extensions".
    void listExtensions(Parse& parse) {
        const PieceStore& pieces = model().pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const kavoro3d::ExtensionArray& extensions = pieces.extensions(i);
            QStringList shown;
            for (unsigned k = 0; k < extensions.count(); ++k) {
                const kavoro3d::IExtension* e = extensions.get(k, nullptr);
                if (!e) continue;
                const auto* own = dynamic_cast<const PieceExtension*>(e);
                shown << (own ? e->getName() + QLatin1Char(' ') + own->text() : e->getName());
            }
            parse.information(QStringLiteral("Piece %1: %2"), QVariant::fromValue<qulonglong>(i + 1),
                              shown.isEmpty() ? QStringLiteral("no extensions") : shown.join(QStringLiteral(", ")));
        }
    }

    void listValues(Parse& parse) {
        const PieceStore& pieces = model().pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const PieceStore::Piece p = pieces.piece(i);
            QString line = QStringLiteral("Piece %1 at (%2,%3,%4): temperature %5, velocity (%6,%7,%8)")
                               .arg(i + 1)
                               .arg(full(p.position[0]), full(p.position[1]), full(p.position[2]), full(p.temperature),
                                    full(p.velocity[0]), full(p.velocity[1]), full(p.velocity[2]));
            const kavoro3d::SkevExtra& extra = pieces.extra(i);
            for (unsigned k = 0; k < extra.size(); ++k) {
                const kavoro::ISkevParam* value = extra.value(k);
                if (!value || value->getName() == QLatin1String("Null")) continue;
                QString text;
                QTextStream stream(&text);
                value->print(stream, true);
                stream.flush();
                line += QStringLiteral(", extra %1 %2").arg(k + 1).arg(text);
            }
            parse.information(line);
        }
    }

    void bodyListing(Parse& parse, bool stress);
    // The host's own listing: one of its words, and nothing after a word that must stand alone.
    static bool isOwnListing(const Parse& parse) {
        kavoro::IParse::IMark* probe = parse.createMarkCopy();
        unsigned which = 0;
        const bool found = parse.isKeyword(ownWords(), &which, probe) == IParse::Ok &&
                           !(listings[which - 1].aloneOnly && parse.isToken(probe));
        probe->destroy();
        return found;
    }
};

const ListCommand::Listing ListCommand::listings[] = {
    {"timestep", false, false, &ListCommand::listTimestep},
    {"process", false, false, &ListCommand::listProcesses},
    {"pieces", false, false, &ListCommand::listPieces},
    {"energy", false, false, &ListCommand::listEnergies},
    {"cycle", false, false, &ListCommand::listCycle},
    {"limits", false, false, &ListCommand::listLimits},
    {"contact", false, true, &ListCommand::listContacts},
    {"cmodels", false, false, &ListCommand::listContactModels},
    {"information", false, false, &ListCommand::listInformation},
    {"thermal", false, false, &ListCommand::listThermal},
    {"stress", true, false, &ListCommand::listStress},
    {"volume", true, false, &ListCommand::listVolume},
    {"values", false, false, &ListCommand::listValues},
    {"piecegroups", false, false, &ListCommand::listPieceGroups},
    {"domain", false, false, &ListCommand::listDomain},
    {"geomgroups", true, false, &ListCommand::listGeometryGroups},
    {"extensions", false, false, &ListCommand::listExtensions},
};

const QString& ListCommand::ownWords() {
    static const QString words = [] {
        QStringList list;
        for (const Listing& l : listings) list << QString::fromLatin1(l.word);
        return list.join(QLatin1Char(','));
    }();
    return words;
}

// "list stress <piece>": the sum over the piece's active mechanical contacts of (contact
// position - piece centre)_i times the force on the piece_j, not divided by a volume.
// "list volume <piece> <x> <y> <z> <radius> [<tolerance>]": the volume of the piece's ball
// inside the sphere, by the octree walk of bodies (relative tolerance 1e-3 unless given).
void ListCommand::bodyListing(Parse& parse, bool stress) {
    const PieceStore& pieces = model().pieces();
    const int n = parse.toInt(nullptr, 1, std::numeric_limits<int>::max());
    if (std::size_t(n) > pieces.size() || !pieces.object(std::size_t(n - 1)))
        throw kavoro::Exception(QStringLiteral("Piece %1 has no contacts: it does not exist or has no radius."), n);
    const HostPiece& piece = *pieces.object(std::size_t(n - 1));
    if (stress) {
        noMore(parse);
        const kavoro::DMatrix<3, 3> m = piece.getUnscaledStress(piece.centre());
        QStringList values;
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) values << full(m(i, j));
        parse.information("Stress of piece %1: %2", n, values.join(QLatin1Char(' ')));
        return;
    }
    kavoro::DVect centre;
    for (std::size_t k = 0; k < 3; ++k) centre[k] = parse.toDouble(nullptr, -dmax, dmax);
    const double radius = parse.toDouble(nullptr, 0.0, dmax);
    double tolerance = 1e-3;
    if (parse.isToken()) tolerance = parse.toDouble(nullptr, std::numeric_limits<double>::min(), dmax);
    noMore(parse);
    const double volume = piece.calcVolumeInSphere(kavoro3d::Sphere(centre, radius), tolerance);
    parse.information("Volume of piece %1 in the sphere: %2", n, full(volume));
}

} // namespace

void addModelCommands(kavoro3d::CommandList& list, HostKernel& kernel) {
    list.add(new CycleCommand(kernel, "Cycle", "cycle"), false);
    list.add(new SolveCommand(kernel, "Solve", "solve"), false);
    list.add(new ProcessCommand(kernel, "Process", "process"), false);
    list.add(new PieceCommand(kernel, "Piece", "piece"), false);
    list.add(new SpringCommand(kernel, "Spring", "spring"), false);
    list.add(new ListCommand(kernel, "List", "list"), false);
    list.add(new DomainCommand(kernel, "Domain", "domain"), false);
    addStoreCommands(list, kernel);
}

} // namespace morvanehost
