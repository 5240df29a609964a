// Simulation sequences (the table of named templates, the page of the model's own sequences,
// and the record reader they share with the study pages and merge files) and the items of a
// resolution domain.

#include "datafile/datasetkeys.h"
#include "datafile/database.h"
#include "datafile/itemtable.h"

#include "modeldata/modeldata.h"

namespace voduzavavedur {

namespace {

using datasetkeys::kPrototype;

// The sequence items common to the table and to the sequence groups.
const ItemTable<SimSequence>& simSequenceItems() {
    using S = SimSequence;
    // Built once, on the first call, and shared by every later reader. The strings are the names
    // looked for in the data, so uneven spellings such as "reset sub-grid flag phase2" beside
    // "save state phase 2" must stay as they are: a tidied name would no longer match its item,
    // and the field would keep its default.
    static const ItemTable<S> table{
        {"resolution group active", item::flag(&S::resolutionGroupActive)},
        {"fluid nodes search factor", item::number(&S::fluidNodesSearchFactor)},
        {"relaxation grid factor", item::number(&S::relaxationGridFactor)},
        {"relaxation grid factor active", item::flag(&S::relaxationGridFactorActive)},
        {"increment crack counter", item::flag(&S::incrementCrackCounter)},
        {"save state phase 1", item::flag(&S::saveStatePhase1)},
        {"save state using project name phase 1", item::flag(&S::saveStateProjectNamePhase1)},
        {"save state results file phase 1", item::flag(&S::saveStateResultsFilePhase1)},
        {"equilibrate model active", item::flag(&S::equilibrateActive)},
        {"elastic mode phase 2", item::flag(&S::elasticModePhase2)},
        {"equilibrate model simulation time", item::number(&S::equilibrateTime)},
        {"reset node displacement", item::flag(&S::resetNodeDisplacement)},
        {"save state phase 2", item::flag(&S::saveStatePhase2)},
        {"save state using project name phase 2", item::flag(&S::saveStateProjectNamePhase2)},
        {"save state results file phase 2", item::flag(&S::saveStateResultsFilePhase2)},
        {"reset sub-grid flag phase2", item::flag(&S::resetSubGridPhase2)},
        {"reset sub-grid flag", item::flag(&S::resetSubGrid)},
        {"save state phase 3", item::flag(&S::saveStatePhase3)},
        {"save state using project name phase 3", item::flag(&S::saveStateProjectNamePhase3)},
        {"save state results file phase 3", item::flag(&S::saveStateResultsFilePhase3)},
        {"equilibrate model active phase4", item::flag(&S::equilibrateActivePhase4)},
        {"elastic mode phase 4", item::flag(&S::elasticModePhase4)},
        {"equilibrate model simulation time phase4", item::number(&S::equilibrateTimePhase4)},
        {"reset node displacement phase4", item::flag(&S::resetNodeDisplacementPhase4)},
        {"reset pressure", item::flag(&S::resetPressure)},
        {"uniform pressure value", item::number(&S::uniformPressure)},
        {"save state phase 4", item::flag(&S::saveStatePhase4)},
        {"save state using project name phase 4", item::flag(&S::saveStateProjectNamePhase4)},
        {"save state results file phase 4", item::flag(&S::saveStateResultsFilePhase4)},
        {"allow aperture change", item::flag(&S::allowApertureChange)},
        {"reset sub-grid flag phase4", item::flag(&S::resetSubGridPhase4)},
    };
    return table;
}

// Items of a single injection phase, used for table sequences and page sequences alike. The well,
// stage and well-stage subgroups are left out on purpose: they depend on what came before them in
// the phase, so readSimSequence handles them by hand.
const ItemTable<InjectionSequence>& injectionPhaseItems() {
    using I = InjectionSequence;
    static const ItemTable<I> table{
        {"pumping schedule", item::text(&I::pumpingSchedule)},
        {"start time", item::number(&I::startTime)},
        {"pumping time", item::number(&I::pumpingTime)},
        {"Fluid Type", item::text(&I::fluidType)},
        {"fluid time step factor", item::number(&I::fluidTimeStepFactor)},
        {"simplified toughness dominated regime flag", item::flag(&I::toughnessDominatedRegime)},
        {"simplified toughness dominated regime approximate pressure gradient",
         item::flag(&I::approximatePressureGradient)},
        {"add cluster plugging balls", item::flag(&I::addPluggingBalls)},
        {"cluster plugging balls number", item::whole(&I::pluggingBallCount)},
    };
    return table;
}

// Compares exactly and with case. "Retangular" is the spelling looked for in the data and must not
// be corrected here. Any other text, "Rectangular", "cylinder" or an empty value included, falls
// through to Rectangular, so an unknown shape is not reported.
int shapeFromText(const QString& text) {
    if (text == QLatin1String("Retangular")) return ResolutionSpecification::Rectangular;
    if (text == QLatin1String("Cylinder")) return ResolutionSpecification::Cylinder;
    if (text == QLatin1String("Triangular")) return ResolutionSpecification::Triangular;
    return ResolutionSpecification::Rectangular;
}

const ItemTable<ResolutionSpecification>& resolutionItems() {
    using R = ResolutionSpecification;
    // Shape and seam type need lambdas because their stored form differs from the plain item
    // kinds: the shape is text turned into a code, the seam type a short. The other entries write
    // straight into the member they point to.
    static const ItemTable<R> table{
        {"origin east", item::number(&R::originEast)},
        {"origin north", item::number(&R::originNorth)},
        {"origin up", item::number(&R::originUp)},
        {"dip", item::number(&R::dip)},
        {"dip direction", item::number(&R::dipDirection)},
        {"thickness", item::number(&R::thickness)},
        {"shape", [](DataBase&, const Data& d, R& r) { r.shape = shapeFromText(d.value.text()); }},
        {"length", item::number(&R::length)},
        {"width", item::number(&R::width)},
        {"seam type", [](DataBase& db, const Data& d, R& r) { r.seamType = db.toShort(d); }},
        {"point1 X", item::number(&R::point1X)},
        {"point1 Y", item::number(&R::point1Y)},
        {"point1 Z", item::number(&R::point1Z)},
        {"point2 X", item::number(&R::point2X)},
        {"point2 Y", item::number(&R::point2Y)},
        {"point2 Z", item::number(&R::point2Z)},
        {"local resolution (cm)", item::number(&R::localResolution)},
        {"uses global coordinate", item::flag(&R::usesGlobalCoordinate)},
        {"uses flat joint model", item::flag(&R::usesFlatJointModel)},
        {"flat joint model disk radius multiplier", item::number(&R::flatJointRadiusMultiplier)},
        {"flat joint model number of contact points", item::whole(&R::flatJointContactPoints)},
        {"resolution name", item::text(&R::name)},
        {"from well trajectory build", item::flag(&R::fromWellTrajectory)},
    };
    return table;
}

} // namespace

// Appends to what the vector already holds and keeps file order and duplicates; a caller that
// wants a fresh list must empty it first. Only records count as domains, and each starts from a
// new object, so an item left out of one domain does not inherit the value of the one before.
void DataBase::readResolutionList(const Data& list, std::vector<ResolutionSpecification>& domains) {
    for (const Data& group : list.children) {
        if (!group.isRecord()) continue;
        ResolutionSpecification domain;
        for (const Data& d : group.children) readResolutionSpecificationItem(d, domain);
        domains.push_back(domain);
    }
}

// Handles one child at a time, so a caller can mix these items with its own. The result of apply
// is dropped: the caller cannot learn from here whether the name was recognised.
void DataBase::readResolutionSpecificationItem(const Data& child, ResolutionSpecification& domain) {
    resolutionItems().apply(*this, child, domain);
}

// Rebuilds the table from nothing, so it has to run before readSimSequencePage, which inserts the
// page's sequences into the same table; run afterwards, the clear would throw those away.
void DataBase::readSimSequenceTable(const Data& table, ModelData& model) {
    model.simSequenceTable.clear();
    const ItemTable<SimSequence>& items = simSequenceItems();
    const ItemTable<InjectionSequence>& phaseItems = injectionPhaseItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        SimSequence sequence;
        // The group's own name is both description and key. A "description" child is not looked at
        // here, unlike in readSimSequence, so it cannot rename a table sequence.
        sequence.description = group.name;
        for (const Data& child : group.children) {
            if (items.apply(*this, child, sequence)) continue;
            // A table sequence holds its phases directly, without well stages.
            if (child.name.contains(QLatin1String("injection phase group"))) {
                // The name test is a contains, so "injection phase group 1" and "injection phase
                // group 2" each give one phase. On the page the name must match exactly, and that
                // one group holds a list of phases instead.
                InjectionSequence phase;
                for (const Data& p : child.children) phaseItems.apply(*this, p, phase);
                sequence.phases.append(phase);
            }
        }
        model.simSequenceTable.insert(sequence.description, sequence);
    }
}

// Fills the caller's sequence from one group and returns false once it meets the template marker.
// Items ahead of the marker have been stored by then, so after false the sequence is half filled
// and must be discarded. Phases and resolution domains are appended, which is why callers pass a
// new object.
bool DataBase::readSimSequence(SimSequence& sequence, const Data& group) {
    const ItemTable<SimSequence>& items = simSequenceItems();
    const ItemTable<InjectionSequence>& phaseItems = injectionPhaseItems();
    // The sequence's own fluid fills the empty fluid of the phases that follow it.
    QString sequenceFluidType;

    for (const Data& child : group.children) {
        const QString& n = child.name;
        if (n == kPrototype) return false;
        if (items.apply(*this, child, sequence)) continue;
        if (n == QLatin1String("description")) {
            sequence.description = child.value.text();
        } else if (n == QLatin1String("Fluid Type")) {
            // Takes effect only for phases read after it. If "Fluid Type" comes behind the phase
            // group in the file, those phases have already been stored with whatever fluid they
            // had.
            sequenceFluidType = child.value.text();
        } else if (n == QLatin1String("injection phase group")) {
            for (const Data& phaseGroup : child.children) {
                if (phaseGroup.isAttribute()) continue;
                InjectionSequence phase;
                QString well, stage;  // carried over from one well-stage subgroup to the next
                // The marker is found inside the inner loop, where a continue would only move on
                // to the next item. The flag carries the finding out, so that the whole phase is
                // skipped below.
                bool templatePhase = false;
                for (const Data& p : phaseGroup.children) {
                    if (p.name == kPrototype) {
                        templatePhase = true;
                        break;
                    }
                    if (p.name == QLatin1String("well")) {
                        well = p.value.text();
                    } else if (p.name == QLatin1String("stage")) {
                        stage = p.value.text();
                    } else if (!phaseItems.apply(*this, p, phase) &&
                               p.name.contains(QLatin1String("well-stage group"))) {
                        // Reached only when the phase table did not take the item: the apply in
                        // the condition above stores a known item as a side effect, so its place
                        // before the name test matters. templatePair works like templatePhase, but
                        // drops just this one pair.
                        bool templatePair = false;
                        for (const Data& w : p.children) {
                            if (w.name == kPrototype) {
                                templatePair = true;
                                break;
                            }
                            if (w.name == QLatin1String("well"))
                                well = w.value.text();
                            else if (w.name == QLatin1String("stage"))
                                stage = w.value.text();
                        }
                        if (templatePair) continue;
                        if (phase.fluidType.isEmpty()) phase.fluidType = sequenceFluidType;
                        // Uses the values as they stand after this subgroup. With a first subgroup
                        // giving well "A" and stage "1" and a second giving only stage "2", the
                        // pairs are (A, 1) and (A, 2).
                        phase.wellStages.append(qMakePair(well, stage));
                    }
                }
                if (templatePhase) continue;
                // A phase may name its well and stage directly instead of in subgroups.
                if (phase.wellStages.isEmpty() && !well.isEmpty() && !stage.isEmpty())
                    phase.wellStages.append(qMakePair(well, stage));
                // A phase is kept even without a pair: one that names a well but no stage, and has
                // no subgroups, is stored with an empty wellStages list.
                sequence.phases.append(phase);
            }
        } else if (n == QLatin1String(datasetkeys::kResolutionList)) {
            readResolutionList(child, sequence.resolutionSpecifications);
        }
    }
    return true;
}

// Expects the cursor on the parent of the page and leaves it there on each return: one goParent
// undoes the first goChild when "properties" is missing, two undo both after success. A failed
// goChild is taken not to have moved the cursor. An empty list means success; otherwise it holds
// the message.
QStringList DataBase::readSimSequencePage(ModelData& model) {
    if (!goChild(QStringLiteral("simulation sequence page")))
        return {QStringLiteral("Unable to find 'Simulation Sequence Page' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Simulation Sequence/properties' node in XML data")};
    }
    for (const Data& group : current().children) {
        if (group.isAttribute()) continue;
        SimSequence sequence;
        // The sequence is local to this pass, so a template that was partly read vanishes here and
        // reaches neither the list nor the table.
        if (!readSimSequence(sequence, group)) continue;
        // The list is only appended to, so two page sequences of one description both stay in it,
        // while in the table the later one takes the place of the earlier.
        model.simSequences.append(sequence);
        // A page sequence replaces a table sequence of the same name.
        model.simSequenceTable.insert(sequence.description, sequence);
    }
    goParent();
    goParent();
    return {};
}

} // namespace voduzavavedur
