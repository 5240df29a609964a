// Simulation sequences (the resource table, the page and the shared group writer) and the
// histories page of the dataset writer.

#include "datafile/datasetkeys.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"

#include <utility>

namespace voduzavavedur {

namespace {

// The resource table stores its switches as the words "yes" and "no". The page writers further
// down use setElementBool instead, so this helper serves the table only.
QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

// Builds the table from the model's simSequenceTable without any prototype: groups and items are
// created one after another, so the order of the calls below is the order in the document. This is
// a different list from simSequences, which the page writer uses.
bool ZvData2File::writeSimulationSequenceTable() {
    QDomElement table = clearTable("simulation sequence table",
                                   "Invalid config file. Unable to retrieve 'simulation sequence' root from XML config file");
    // A null element means the table's root was not found; the text handed to clearTable above
    // describes that case.
    if (table.isNull())
        return false;
    for (const SimSequence& s : model_->simSequenceTable) {
        // The group carries the sequence's description as its name, whereas the page numbers its
        // groups and keeps the description as an item inside them.
        QDomNode group = appendGroup(table, s.description);
        // Both helpers capture the group of the current sequence by reference, so they have to be
        // created anew inside the loop. They differ in the value they pass: flag sends a word made
        // by yesNo, number sends the double itself.
        auto flag = [&](const char* name, bool value) { appendNamedItem(group, "item", QString::fromLatin1(name), yesNo(value)); };
        auto number = [&](const char* name, const double& value) {
            appendNamedItem(group, "item", QString::fromLatin1(name), value);
        };
        // The item names are the keys by which a value is found again, so they are matched letter
        // for letter. Note the mixed forms "phase2" and "phase 2": they are part of the keys and
        // cannot be unified on one side alone.
        flag("resolution group active", s.resolutionGroupActive);
        number("fluid nodes search factor", s.fluidNodesSearchFactor);
        number("relaxation grid factor", s.relaxationGridFactor);
        flag("relaxation grid factor active", s.relaxationGridFactorActive);
        flag("increment crack counter", s.incrementCrackCounter);
        flag("save state phase 1", s.saveStatePhase1);
        flag("save state using project name phase 1", s.saveStateProjectNamePhase1);
        flag("save state results file phase 1", s.saveStateResultsFilePhase1);
        flag("equilibrate model active", s.equilibrateActive);
        flag("elastic mode phase 2", s.elasticModePhase2);
        number("equilibrate model simulation time", s.equilibrateTime);
        flag("reset node displacement", s.resetNodeDisplacement);
        flag("save state phase 2", s.saveStatePhase2);
        flag("save state using project name phase 2", s.saveStateProjectNamePhase2);
        flag("save state results file phase 2", s.saveStateResultsFilePhase2);
        flag("reset sub-grid flag phase2", s.resetSubGridPhase2);
        flag("reset sub-grid flag", s.resetSubGrid);
        flag("save state phase 3", s.saveStatePhase3);
        flag("save state using project name phase 3", s.saveStateProjectNamePhase3);
        flag("save state results file phase 3", s.saveStateResultsFilePhase3);
        flag("equilibrate model active phase4", s.equilibrateActivePhase4);
        flag("elastic mode phase 4", s.elasticModePhase4);
        number("equilibrate model simulation time phase4", s.equilibrateTimePhase4);
        flag("reset node displacement phase4", s.resetNodeDisplacementPhase4);
        flag("reset pressure", s.resetPressure);
        number("uniform pressure value", s.uniformPressure);
        flag("save state phase 4", s.saveStatePhase4);
        flag("save state using project name phase 4", s.saveStateProjectNamePhase4);
        flag("save state results file phase 4", s.saveStateResultsFilePhase4);
        flag("allow aperture change", s.allowApertureChange);
        flag("reset sub-grid flag phase4", s.resetSubGridPhase4);
        // Restarts at 1 for each sequence, so a sequence with two phases always gets "injection
        // phase group 1" and "injection phase group 2" whatever the sequences before it held.
        int k = 1;
        for (const InjectionSequence& phase : s.phases) {
            // Phase groups are nested in the sequence's group, and their items must go to
            // phaseGroup. The flag and number helpers cannot be used here because they append to
            // the outer group.
            QDomNode phaseGroup = appendGroup(group, QStringLiteral("injection phase group %1").arg(k++));
            appendNamedItem(phaseGroup, "item", QStringLiteral("pumping schedule"), phase.pumpingSchedule);
            appendNamedItem(phaseGroup, "item", QStringLiteral("start time"), phase.startTime);
            appendNamedItem(phaseGroup, "item", QStringLiteral("pumping time"), phase.pumpingTime);
            appendNamedItem(phaseGroup, "item", QStringLiteral("Fluid Type"), phase.fluidType);
            appendNamedItem(phaseGroup, "item", QStringLiteral("fluid time step factor"), phase.fluidTimeStepFactor);
            appendNamedItem(phaseGroup, "item", QStringLiteral("simplified toughness dominated regime flag"),
                            yesNo(phase.toughnessDominatedRegime));
            appendNamedItem(phaseGroup, "item",
                            QStringLiteral("simplified toughness dominated regime approximate pressure gradient"),
                            yesNo(phase.approximatePressureGradient));
            appendNamedItem(phaseGroup, "item", QStringLiteral("add cluster plugging balls"), yesNo(phase.addPluggingBalls));
            // The count is turned into text first, unlike the start and pumping times above, which
            // are passed on as numbers.
            appendNamedItem(phaseGroup, "item", QStringLiteral("cluster plugging balls number"),
                            QString::number(phase.pluggingBallCount));
        }
    }
    return true;
}

// Writes the model's simSequences to their page. With no sequences the page is left untouched and
// the call succeeds, so a missing page or prototype matters only when there is something to write.
bool ZvData2File::writeSimulationSequencePage() {
    if (model_->simSequences.isEmpty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, "simulation sequence page"))
        return false;
    // The prototype must be the first child and carry exactly this name. The check comes before
    // any copy is made, because writeSimulationSequence takes the prototype as given and does not
    // test it.
    if (nameOf(properties.firstChild()) != QLatin1String("simulation sequence")) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'Simulation Sequence Page'.");
        return false;
    }
    // The same page serves as source of the prototype and as parent of the copies. The copies are
    // appended, so the prototype remains in front of them.
    return writeSimulationSequence(model_->simSequences, properties.firstChild(), properties);
}

// Fills a phase group that was already copied from the prototype; the caller numbers it and
// attaches it afterwards. Items with a name not matched here stay as copied.
void ZvData2File::writeInjectionPhase(QDomElement& phaseGroup, const InjectionSequence& phase) {
    for (QDomNode item = phaseGroup.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        if (name == QLatin1String("pumping schedule")) setElementText(item, phase.pumpingSchedule);
        else if (name == QLatin1String("start time")) setElementDouble(item, phase.startTime);
        else if (name == QLatin1String("pumping time")) setElementDouble(item, phase.pumpingTime);
        else if (name == QLatin1String("Fluid Type")) setElementText(item, phase.fluidType);
        else if (name == QLatin1String("fluid time step factor")) setElementDouble(item, phase.fluidTimeStepFactor);
        else if (name == QLatin1String("simplified toughness dominated regime flag"))
            setElementBool(item, phase.toughnessDominatedRegime);
        else if (name == QLatin1String("simplified toughness dominated regime approximate pressure gradient"))
            setElementBool(item, phase.approximatePressureGradient);
        else if (name == QLatin1String("add cluster plugging balls")) setElementBool(item, phase.addPluggingBalls);
        else if (name == QLatin1String("cluster plugging balls number")) setElementInt(item, phase.pluggingBallCount);
        else if (name == QLatin1String("well-stage group")) {
            // This item is itself the prototype for the well and stage pairs, and the copies are
            // appended to the very group being walked. The outer loop therefore reaches them
            // later, but their numbered names no longer equal "well-stage group" and are passed
            // over. Giving a copy the bare name would make the loop copy without end.
            int k = 1;
            for (const auto& [well, stage] : phase.wellStages) {
                // For two pairs the group ends up with the prototype followed by "well-stage group
                // 1" and "well-stage group 2". With no pairs only the prototype remains.
                QDomElement pair = copyPrototype(item, QStringLiteral("well-stage group %1").arg(k++));
                for (QDomNode w = pair.firstChild(); !w.isNull(); w = w.nextSibling()) {
                    if (nameOf(w) == QLatin1String("well"))
                        setElementText(w, well);
                    else if (nameOf(w) == QLatin1String("stage"))
                        setElementText(w, stage);
                }
                // Appending to the phase group, not to the item, makes the pairs siblings of their
                // prototype.
                phaseGroup.appendChild(pair);
            }
        }
    }
}

// Shared by the simulation sequence page and by the pumping schedule units of a parametric study,
// which is why prototype and parent come in separately. It returns false with errorText_ set when
// a nested prototype is missing. Sequences before the failing one are then already attached, so a
// caller must not save the document after a false.
bool ZvData2File::writeSimulationSequence(const QVector<SimSequence>& sequences, const QDomNode& prototype,
                                          QDomNode& parent) {
    int i = 1;
    for (const SimSequence& s : sequences) {
        // The copies are numbered from 1 per call, so each study unit has its own "simulation
        // sequence 1" under its own parent.
        QDomElement group = copyPrototype(prototype, QStringLiteral("simulation sequence %1").arg(i++));
        // The chain below follows the template's items and not the order of the struct's fields; a
        // flag whose item the prototype lacks is left out without an error.
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = nameOf(child);
            if (name == QLatin1String("description")) setElementText(child, s.description);
            else if (name == QLatin1String("equilibrate model active")) setElementBool(child, s.equilibrateActive);
            else if (name == QLatin1String("elastic mode phase 2")) setElementBool(child, s.elasticModePhase2);
            else if (name == QLatin1String("equilibrate model simulation time")) setElementDouble(child, s.equilibrateTime);
            else if (name == QLatin1String("reset node displacement")) setElementBool(child, s.resetNodeDisplacement);
            else if (name == QLatin1String("save state phase 2")) setElementBool(child, s.saveStatePhase2);
            else if (name == QLatin1String("reset sub-grid flag phase2")) setElementBool(child, s.resetSubGridPhase2);
            else if (name == QLatin1String("save state using project name phase 2")) setElementBool(child, s.saveStateProjectNamePhase2);
            else if (name == QLatin1String("save state results file phase 2")) setElementBool(child, s.saveStateResultsFilePhase2);
            else if (name == QLatin1String("equilibrate model active phase4")) setElementBool(child, s.equilibrateActivePhase4);
            else if (name == QLatin1String("elastic mode phase 4")) setElementBool(child, s.elasticModePhase4);
            else if (name == QLatin1String("equilibrate model simulation time phase4")) setElementDouble(child, s.equilibrateTimePhase4);
            else if (name == QLatin1String("reset node displacement phase4")) setElementBool(child, s.resetNodeDisplacementPhase4);
            else if (name == QLatin1String("reset sub-grid flag phase4")) setElementBool(child, s.resetSubGridPhase4);
            else if (name == QLatin1String("reset pressure")) setElementBool(child, s.resetPressure);
            else if (name == QLatin1String("uniform pressure value")) setElementDouble(child, s.uniformPressure);
            else if (name == QLatin1String("save state phase 4")) setElementBool(child, s.saveStatePhase4);
            else if (name == QLatin1String("save state using project name phase 4")) setElementBool(child, s.saveStateProjectNamePhase4);
            else if (name == QLatin1String("save state results file phase 4")) setElementBool(child, s.saveStateResultsFilePhase4);
            else if (name == QLatin1String("allow aperture change")) setElementBool(child, s.allowApertureChange);
            else if (name == QLatin1String("reset sub-grid flag")) setElementBool(child, s.resetSubGrid);
            else if (name == QLatin1String("save state phase 3")) setElementBool(child, s.saveStatePhase3);
            else if (name == QLatin1String("save state using project name phase 3")) setElementBool(child, s.saveStateProjectNamePhase3);
            else if (name == QLatin1String("save state results file phase 3")) setElementBool(child, s.saveStateResultsFilePhase3);
            else if (name == QLatin1String("increment crack counter")) setElementBool(child, s.incrementCrackCounter);
            else if (name == QLatin1String("save state phase 1")) setElementBool(child, s.saveStatePhase1);
            else if (name == QLatin1String("save state using project name phase 1")) setElementBool(child, s.saveStateProjectNamePhase1);
            else if (name == QLatin1String("save state results file phase 1")) setElementBool(child, s.saveStateResultsFilePhase1);
            else if (name == QLatin1String("resolution group active")) setElementBool(child, s.resolutionGroupActive);
            else if (name == QLatin1String("relaxation grid factor active")) setElementBool(child, s.relaxationGridFactorActive);
            else if (name == QLatin1String("relaxation grid factor")) setElementDouble(child, s.relaxationGridFactor);
            else if (name == QLatin1String("fluid nodes search factor")) setElementDouble(child, s.fluidNodesSearchFactor);
            else if (name == QLatin1String("injection phase group")) {
                // The nested prototype is demanded even if the sequence has no phases. A template
                // without it is thus noticed with the first sequence and not just once phases are
                // used.
                if (nameOf(child.firstChild()) != QLatin1String("injection phase")) {
                    errorText_ = QStringLiteral(
                        "Invalid config file. Unable to retrieve prototype node from 'Simulation Sequence\\injection Phase'.");
                    return false;
                }
                // Held outside the loop because the copies are appended to the same node; the
                // handle keeps pointing at the prototype while the list of children grows.
                const QDomNode phasePrototype = child.firstChild();
                int j = 1;
                for (const InjectionSequence& phase : s.phases) {
                    // Here the phases are named "injection phase 1", "injection phase 2" and so on
                    // inside one "injection phase group", while the resource table numbers the
                    // groups themselves.
                    QDomElement phaseGroup = copyPrototype(phasePrototype, QStringLiteral("injection phase %1").arg(j++));
                    writeInjectionPhase(phaseGroup, phase);
                    // The phases hang one level below the node that the outer loop is walking, so
                    // that loop does not visit them.
                    child.appendChild(phaseGroup);
                }
            } else if (name == QLatin1String(datasetkeys::kResolutionList)) {
                // The list's own writer looks for its prototype and uses the given text if there
                // is none. Its failure ends the whole call, and the current sequence is not
                // attached.
                if (!writeResolutionList(child, s.resolutionSpecifications,
                                         "Invalid config file. Unable to retrieve prototype node from "
                                         "'Simulation Sequence\\Resloution Spec'."))
                    return false;
            }
        }
        // Attached only after all its items were filled, so a sequence that fails halfway never
        // appears in the document.
        parent.appendChild(group);
    }
    return true;
}

// ---- Histories ----

QString ZvData2File::historyTypeName(const History& history) {
    // Pairs each history type code with the text written to the file. The codes are not
    // continuous: 14, 15, 18, 24, 45 and 46 have no entry. The code is therefore stored next to
    // its text and searched for, since using it as an index would shift the names, for example
    // from 16, "matrix pore pressure", onward.
    static const std::pair<int, const char*> kNames[] = {
        {1, "x-velocity"}, {2, "y-velocity"}, {3, "z-velocity"}, {4, "x-displacement"}, {5, "y-displacement"},
        {6, "z-displacement"}, {7, "fluid pressure"}, {8, "flow rate"}, {9, "total outflow"}, {10, "total inflow"},
        {11, "calibration force"}, {12, "cracks"}, {13, "cluster pressure"}, {16, "matrix pore pressure"},
        {17, "temperature"}, {19, "sheared volume"}, {20, "stimulated area tension"}, {21, "stimulated area shear"},
        {22, "stimulated area return"}, {23, "fracture area"}, {25, "fluid time step"}, {26, "cluster flow rate"},
        {27, "total x-disp"}, {28, "total y-disp"}, {29, "total z-disp"}, {30, "total volume"}, {31, "cluster volume"},
        {32, "stage unbalanced volume"}, {33, "stage relative unbalanced volume"}, {34, "cluster average fluid velocity"},
        {35, "cluster total carter leak-off"}, {36, "stage total carter leak-off"}, {37, "fluid sub-step count"},
        {38, "fluid cycle time"}, {39, "mechanical cycle time"}, {40, "average viscosity"}, {41, "cluster pressure drop"},
        {42, "aperture"}, {43, "cluster volume change"}, {44, "stage volume change"}, {47, "cluster placed proppant"},
        {48, "stage injected volume"}, {49, "stage injected proppant"}, {50, "stage placed proppant"}, {51, "stage volume"},
    };
    // A plain search from the start, so the order of the table has no effect and a new type can be
    // added anywhere as long as its code is used once.
    for (const auto& [code, text] : kNames) {
        if (code == static_cast<int>(history.type))
            return QString::fromLatin1(text);
    }
    // An unlisted code, such as 14, does not stop the save; this text is written as the history's
    // type instead.
    return QStringLiteral("Invalid History type");
}

// Writes one numbered group per history, following the pattern of the sequence page: nothing to do
// for an empty list, otherwise the page and its prototype must be present.
bool ZvData2File::writeHistoryPage() {
    const std::vector<History>& histories = model_->histories;
    if (histories.empty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, "histories"))
        return false;
    // The prototype has to be the first child of the page. Testing its name before the loop keeps
    // a wrong template from being copied once per history.
    if (nameOf(properties.firstChild()) != QLatin1String("history")) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'History'.");
        return false;
    }
    // Taken once before copies are added; they go to the end of the page, and this handle stays on
    // the prototype.
    const QDomNode prototype = properties.firstChild();
    int i = 1;
    for (const History& h : histories) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("history %1").arg(i++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            // The type is stored as its text, not as its code, so the wording in historyTypeName
            // is part of the file format. The stimulated area type further down is, in contrast,
            // written as a number.
            if (name == QLatin1String("type")) setElementText(item, historyTypeName(h));
            else if (name == QLatin1String("name")) setElementText(item, h.name);
            else if (name == QLatin1String("reference point east")) setElementDouble(item, h.referencePoint.x());
            else if (name == QLatin1String("reference point north")) setElementDouble(item, h.referencePoint.y());
            else if (name == QLatin1String("reference point up")) setElementDouble(item, h.referencePoint.z());
            else if (name == QLatin1String("cluster index")) setElementText(item, h.clusterIndex);
            else if (name == QLatin1String("stage name")) setElementText(item, h.stageName);
            else if (name == QLatin1String("stimulated area type")) setElementInt(item, h.stimulatedAreaType);
            else if (name == QLatin1String("accumulate stimulated area by layer")) setElementBool(item, h.accumulateByLayer);
            else if (name == QLatin1String("stimulated area layer")) setElementInt(item, h.stimulatedAreaLayer);
            else if (name == QLatin1String("include pre-existing joints")) setElementBool(item, h.includePreExistingJoints);
            else if (name == QLatin1String("macrocrack area method")) setElementBool(item, h.macrocrackAreaMethod);
            else if (name == QLatin1String("from well trajectory build")) setElementBool(item, h.fromWellTrajectory);
        }
        // Appending in list order keeps the number in the name equal to the history's place in the
        // model, counted from 1.
        properties.appendChild(group);
    }
    return true;
}

} // namespace voduzavavedur
