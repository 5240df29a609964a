// History listings, maximum-value files, microcrack, acoustic-emission and node listings, and
// layer labels.

#include "export/resultexporter.h"

#include "driver/coordinates.h"
#include "driver/histcontainer.h"
#include "driver/iglobal.h"
#include "driver/izone.h"
#include "driver/zonegrid.h"
#include "export/exportfile.h"
#include "export/exportgather.h"
#include "facade/aevents.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "geometry/util.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "wellbore/icluster.h"
#include "ostrel005_64/orientation.h"
#include "sublattice/igrid.h"
#include "wellbore/ifboreholecontainer.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// Writes the result listings of a simulation as comma-separated or FRACMAN text. A listing checks
// that its data exist, opens an ExportFile, writes its header and rows and commits the file
// through finish, so one that stops early is not committed. In the distributed variants each
// process picks the items lying in its own box and sends them with a key; process 0 merges them in
// key order and alone writes the file. Reasons for failure collect in failures_, while progress
// goes out as kernel status. imperial() decides the units of values and headers together.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kInchesPerMetre = 39.37007874015748;
const char* const kCancelText = "THE PROCESS WAS CANCELED BY USER!";
const char* const kNoAccessText = "Canceling operation. Kernel is not accessible at this time!";
const char* const kNoFluidNetwork = "Unable to find 'Fluid Joint Container'.\nMake sure that you have Fluid Option ON.";
const char* const kNoSubLattice =
    "Unable to find 'Sub-Lattice'.\nMake sure that you have activated Sub-Lattice checkbox on "
    "Solution/Mechanical Tab.";

// Positions of the definitions of type in the description's history list.
std::vector<int> columnsOfType(const ModelData& model, History::HistType type) {
    // The result holds positions in the history list, not in a record. Histories 0 and 2 of the
    // type give {0, 2}; their values stand in entries 1 and 3 of a record, because entry 0 is the
    // time.
    std::vector<int> columns;
    for (std::size_t i = 0; i < model.histories.size(); ++i)
        if (model.histories[i].type == type) columns.push_back(static_cast<int>(i));
    return columns;
}

// Records are kept in metric units and converted only on output. With factor 1.8 and offset 32, a
// temperature of 100 becomes 212; in metric units the value passes unchanged.
double toField(double value, const HistoryColumnUnit& unit, bool imperial) {
    return imperial ? value * unit.factor + unit.offset : value;
}

} // namespace

// Gives the heading texts and the conversion for one type of history. Factor and offset apply to
// the oil-field units alone, and the metric text describes the stored value. Heading and number
// must be taken from the same entry or a column would be mislabelled.
HistoryColumnUnit historyColumnUnit(History::HistType type) {
    const auto unit = [](const char* field, const char* metric, double factor, double offset = 0.0) {
        return HistoryColumnUnit{QString::fromLatin1(field), QString::fromLatin1(metric), factor, offset};
    };
    switch (type) {
        case History::XVelocity:
        case History::YVelocity:
        case History::ZVelocity:
            return unit(" (ft/s)", " (m/s)", 3.28084);
        case History::ClusterAverageFluidVelocity:
            return unit("", "", 3.28084);
        case History::XDisplacement:
        case History::YDisplacement:
        case History::ZDisplacement:
        case History::TotalXDisp:
        case History::TotalYDisp:
        case History::TotalZDisp:
        case History::Aperture:
            // Displacements and apertures go to inches, not feet: 0.01 m is written as 0.3937.
            return unit(" (in)", " (m)", kInchesPerMetre);
        case History::FluidPressure:
        case History::ClusterPressure:
        case History::MatrixPorePressure:
        case History::ClusterPressureDrop:
            // Pressures go from Pa to psi: 1,000,000 Pa is written as about 145.04.
            return unit(" (psi)", " (Pa)", 0.0001450377438972831);
        case History::FlowRate:
        case History::TotalOutflow:
        case History::TotalInflow:
        case History::ClusterFlowRate:
            return unit(" (Bbl/min)", " (m3/s)", 377.38864623);
        case History::CalibrationForce:
            return unit(" (lbf)", " (N)", 0.2248089);
        // The one entry with an offset, which is why toField multiplies before it adds.
        case History::Temperature:
            return unit(" (F)", " (C)", 1.8, 32.0);
        case History::ShearedVolume:
        case History::TotalVolume:
        case History::ClusterVolume:
        case History::StageUnbalancedVolume:
        case History::ClusterTotalCarterLeakOff:
        case History::StageTotalCarterLeakOff:
        case History::ClusterVolumeChange:
        case History::StageVolumeChange:
        case History::StageInjectedVolume:
        case History::StageVolume:
            return unit(" (ft3)", " (m3)", 35.31466672148859);
        case History::StimulatedAreaTension:
        case History::StimulatedAreaShear:
        case History::StimulatedAreaReturn:
        case History::FractureArea:
            return unit(" (ft2)", " (m2)", 10.76391041670972);
        case History::FluidCycleTime:
        case History::MechanicalCycleTime:
            // Cycle times carry the same unit in both systems, so the factor is 1.
            return unit(" (ms)", " (ms)", 1.0);
        case History::AverageViscosity:
            return unit(" (cP)", "( Pa*s)", 1000.0);
        case History::ClusterPlacedProppant:
        case History::StageInjectedProppant:
        case History::StagePlacedProppant:
            return unit(" (lb)", " (kg)", 2.20462262);
        // A type that is not named above is written as stored, without a unit in its heading.
        default:
            return unit("", "", 1.0);
    }
}

// Takes the direction from a to b as the normal of the crack and returns its dip and dip direction
// in degrees. The points' unit does not matter, since the vector is normalised. Two equal points
// leave the zero vector undivided and so avoid a division by zero.
kavoro::DVect2 crackOrientationDegrees(const kavoro::DVect& a, const kavoro::DVect& b) {
    kavoro::DVect d = b - a;
    const double length = d.mag();
    if (length != 0.0) d = d / length;
    const kavoro::DVect2 angles = kavoro::Orientation3::getDipDDFromNorm(d);
    double dip = angles.x() * kDegreesPerRadian;
    double dipDirection = angles.y() * kDegreesPerRadian;
    // Brings a negative direction into the range from 0 up: -30 becomes 330.
    if (dipDirection < 0.0) dipDirection += 360.0;
    if (dip > 90.0) {
        dip -= 90.0;
        dipDirection += 180.0;
        if (dipDirection > 360.0) dipDirection -= 360.0;
    }
    return {dip, dipDirection};
}

// The exporter keeps a reference to the kernel and a plain pointer to the model, so both must
// outlive it. The model may be null, and so may parts of the view; the listings test what they
// need.
ResultExporter::ResultExporter(Kernel& kernel, ModelData* model, RunningModelView view)
    : kernel_(kernel), model_(model), view_(std::move(view)) {}

// Without a model the listings fall back to metric units.
bool ResultExporter::imperial() const { return model_ && model_->useFieldUnits; }

// Records the text in failures_ in any case, and passes it to the kernel as a warning only while
// reporting is on. A caller that collects the failures can therefore switch the warnings off
// without losing one.
void ResultExporter::warn(const QString& text) {
    failures_.append(text);
    if (reportsFailures_) kernel_.warning(text, 0, 0, QString());
}

void ResultExporter::status(const QString& text, int value) { emit kernel_.updateStatus(text, value); }

// Moves a point from the model frame to world coordinates. modelToWorld is given metres, so a
// point in feet is scaled before the move and scaled back after it. With apply false, or without a
// model, the point comes back as it was.
kavoro::DVect ResultExporter::toWorld(kavoro::DVect p, bool apply) const {
    if (!apply || !model_) return p;
    const double toMetres = imperial() ? units::kMetresPerFoot : 1.0;
    p = p * toMetres;
    modelToWorld(p, *model_, true);
    return p / toMetres;
}

// The common gate of a listing: it needs the running model and the lattice, and only then opens
// the file. On false, message holds the reason and the failure is already recorded, so the caller
// must not record it again.
bool ResultExporter::exportCheck(const QString& title, ExportFile& file, QString& message) {
    if (!view_.global)
        message = QStringLiteral("Unable to find 'Global Model Data'.\nDid you run a simulation?");
    else if (!view_.lattice)
        message = QStringLiteral("Unable to find 'Lattice Data'.\nDid you run a simulation?");
    else if (file.open(message))
        return true;
    // An empty title means that the caller shows the message itself: it is recorded without a
    // warning.
    if (!title.isEmpty())
        warn(title + QStringLiteral(". ") + message);
    else
        failures_.append(message);
    return false;
}

// exportCheck plus the needs of the single listing. What the caller leaves out of needs is not
// tested, so a listing that passes {} must look after its own requirements, such as the fluid
// network.
bool ResultExporter::openListing(const QString& title, ExportFile& file, const ListingNeeds& needs) {
    QString message;
    if (!exportCheck(title, file, message)) {
        status(message, 0);
        return false;
    }
    // These tests follow the opening of the file. A refusal here returns before finish, so the
    // file is not committed.
    if (needs.subLatticeAsked && (!view_.subLatticeGrid || !view_.subLattice))
        return refuse(QString::fromLatin1(kNoSubLattice));
    if (needs.fluidNetwork && !view_.fluid) return refuse(QString::fromLatin1(kNoFluidNetwork));
    if (needs.exportGrid && !view_.exportGrid)
        return refuse(QStringLiteral("Unable to find the export grid of the model."));
    return true;
}

// Ends a listing with a status text and a recorded failure, but without a kernel warning, unlike
// warn. It returns false so that a caller can write "return refuse(...)".
bool ResultExporter::refuse(const QString& text) {
    status(text, 0);
    failures_.append(text);
    return false;
}

// The one place that commits a file. A listing counts as written only after this has returned
// true; if the commit fails, its reason becomes a warning.
bool ResultExporter::finish(ExportFile& file) {
    QString reason;
    if (file.commit(reason)) return true;
    warn(reason);
    return false;
}

// The closing status is sent only after a successful commit, so "Finished" does not appear for a
// file that could not be completed.
bool ResultExporter::finishWithStatus(ExportFile& file, const QString& done, int value) {
    if (!finish(file)) return false;
    status(done, value);
    return true;
}

// A meeting point of all processes: each must call it once per listing, also with no rows of its
// own. Afterwards the merged rows are meant for process 0, and the other processes return without
// using theirs.
bool ResultExporter::gatherRows(const QString& title, const KeyedRowPack& pack, std::map<std::int64_t, QString>& rows) {
    QString reason;
    if (gatherKeyedRowsToRankZero(pack, rows, reason)) return true;
    warn(title + QStringLiteral(". ") + reason);
    return false;
}

// The map hands the rows out by ascending key, which gives the file its order. Each row already
// ends with its line break.
bool ResultExporter::writeRows(ExportFile& file, const char* header, const std::map<std::int64_t, QString>& rows) {
    QTextStream& out = file.stream();
    out << header;
    for (const auto& [key, row] : rows) out << row;
    return finish(file);
}

// Returns true when the listing must stop, not when it may go on. The events are processed first,
// because a press of the cancel button can reach the flag only through them. A null flag means
// that the listing cannot be cancelled.
bool ResultExporter::progressStep(int counter, const bool* canceled) {
    QCoreApplication::processEvents();
    status(QString(), counter);
    if (canceled && *canceled) {
        status(QString::fromLatin1(kCancelText), 0);
        failures_.append(QString::fromLatin1(kCancelText));
        return true;
    }
    return false;
}

// ---- Histories ----

bool ResultExporter::exportHistory(const QString& title, const QString& fileName, const double& startTime,
                                   bool useGlobalCoordinates, const bool* canceled) {
    // Writes the selected span of the history records with one column per history of the
    // description. The checks run from the running model to the record count, and each gives its
    // own reason.
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(QStringLiteral("Export history data"), file, message)) {
        status(message, 0);
        return false;
    }
    // The kernel may lock its data while it computes. The listing gives up rather than wait, and
    // asks again at intervals in the loop below.
    if (!view_.global->allowGuiAcess()) {
        failures_.append(QString::fromLatin1(kNoAccessText));
        return false;
    }
    if (!view_.histories || !model_ || model_->histories.empty()) {
        warn(title + QStringLiteral(". There are no history records available.\nDid you added history "
                                    "records(History Page)?"));
        return false;
    }
    // A description with histories but no records means that nothing has been run yet, hence the
    // different hint in the message.
    const qint32 count = view_.histories->getRecordCount();
    if (count <= 0) {
        warn(title + QStringLiteral(". There are no history records available.\nDid you run a simulation?"));
        return false;
    }
    const bool field = imperial();
    status(QStringLiteral("Start exporting history records..."), 0);
    emit kernel_.resetProgressBar(count);

    QTextStream& out = file.stream();
    out << "Time (sec),";
    std::vector<HistoryColumnUnit> units;
    for (std::size_t i = 0; i < model_->histories.size(); ++i) {
        const History& h = model_->histories[i];
        units.push_back(historyColumnUnit(h.type));
        // The reference point is taken to metres for modelToWorld and back to the description's
        // unit afterwards, so the label shows the coordinates in the unit the user entered.
        const double toMetres = field ? units::kMetresPerFoot : 1.0;
        kavoro::DVect point = h.referencePoint * toMetres;
        modelToWorld(point, *model_, useGlobalCoordinates);
        point = point / toMetres;
        if (i > 0) out << ",";
        // The heading is quoted because a label may contain commas; the unit text goes inside the
        // quotes.
        out << "\"" << h.label(model_, point, useGlobalCoordinates)
            << (field ? units.back().fieldText : units.back().metricText) << "\"";
    }
    out << Qt::endl;
    // Set after the heading, so the coordinates in the labels keep the default format and only the
    // records are written in scientific notation with ten decimals.
    out.setRealNumberNotation(QTextStream::ScientificNotation);
    out.setRealNumberPrecision(10);

    const qint32 size = view_.histories->getRecordSize();
    // At least one entry, so that record[0] can be read even if the container reports a size of 0.
    std::vector<double> record(static_cast<std::size_t>(std::max(size, 1)));
    // A record may hold fewer values than the description has histories, for instance after
    // histories were added since the run. With 5 histories and a record size of 4, only 3 values
    // follow the time. The inner max keeps a size of 0 from turning into a huge unsigned number.
    const std::size_t columns = std::min(units.size(), static_cast<std::size_t>(std::max(size - 1, 0)));
    for (qint32 i = 0; i < count; ++i) {
        // Progress, cancelling and the lock are looked at on entries 0, 10000, 20000 and so on,
        // which keeps their cost out of the other rows.
        if (i % 10000 == 0) {
            if (progressStep(i, canceled)) return false;
            if (!view_.global->allowGuiAcess()) {
                status(QString::fromLatin1(kNoAccessText), 0);
                failures_.append(QString::fromLatin1(kNoAccessText));
                return false;
            }
        }
        // A fresh record for every entry: a short read must not repeat the previous values.
        std::fill(record.begin(), record.end(), 0.0);
        view_.histories->getRecord(i, record.data(), size);
        // Entry 0 is the time. Records before startTime are passed over, and one exactly at
        // startTime is written.
        if (startTime > record[0]) continue;
        out << record[0];
        // Value c of the description sits in entry c + 1, behind the time, and is converted with
        // the unit of its own column.
        for (std::size_t c = 0; c < columns; ++c) out << "," << toField(record[c + 1], units[c], field);
        out << "\n";
    }
    return finishWithStatus(file, QStringLiteral("Finished exporting history records. %1 records exported.").arg(count),
                            count);
}

// Writes the histories of one type as columns. The file is opened after the other checks, so a
// request that cannot be met does not touch a file that already stands there.
bool ResultExporter::exportHistoryType(const QString& fileName, const QString& label, History::HistType type) {
    const QString prefix = QStringLiteral("Unable to export ") + label;
    // Other types are refused outright, so a new kind of file needs its type added here as well as
    // a caller.
    if (type != History::ClusterPressure && type != History::FractureArea && type != History::ClusterFlowRate &&
        type != History::ClusterPressureDrop) {
        warn(prefix + QStringLiteral(". History type not supported!"));
        return false;
    }
    if (!view_.global || !model_) {
        warn(prefix + QStringLiteral(" There are no history records available.\nDid you added history "
                                     "records(History Page)?\nDid you run a simulation?\n"));
        return false;
    }
    const std::vector<int> columns = columnsOfType(*model_, type);
    if (columns.empty()) {
        warn(prefix + QStringLiteral(". ") + QStringLiteral("You must add a %1 record (tab 'History)'.\n").arg(label));
        return false;
    }
    // Recorded as a failure without a kernel warning, unlike the missing definitions above.
    if (!view_.histories || view_.histories->getRecordCount() <= 0) {
        failures_.append(prefix + QStringLiteral(". There are no history records."));
        return false;
    }
    ExportFile file(fileName);
    QString reason;
    if (!file.open(reason)) {
        warn(prefix + QStringLiteral(". ") + reason);
        return false;
    }
    // The labels get a zero point here, since these are histories of clusters and not of a place
    // in the model.
    writeHistoryColumns(file, columns, historyColumnUnit(type), [this](const History& h) {
        return h.label(model_, kavoro::DVect(), false);
    });
    return finish(file);
}

// The counterpart of exportHistoryType for displacements, which spans three types at once and
// labels each column with its own reference point.
bool ResultExporter::exportDispHistory(const QString& title, const QString& fileName) {
    if (fileName.isEmpty() || !model_) return false;
    if (!view_.global) {
        warn(title + QStringLiteral(". There are no history records available.\nDid you added history "
                                    "records(History Page)?\nDid you run a simulation?"));
        return false;
    }
    std::vector<int> columns;
    for (std::size_t i = 0; i < model_->histories.size(); ++i) {
        const History::HistType type = model_->histories[i].type;
        // Only the three components at a point count; the TotalXDisp, TotalYDisp and TotalZDisp
        // types are left out.
        if (type == History::XDisplacement || type == History::YDisplacement || type == History::ZDisplacement)
            columns.push_back(static_cast<int>(i));
    }
    if (columns.empty()) {
        warn(title + QStringLiteral(". Unable to export displacement history. You must add a displacement history "
                                    "record (tab 'History)'.\n"));
        return false;
    }
    if (!view_.histories || view_.histories->getRecordCount() <= 0) {
        failures_.append(title + QStringLiteral(". There are no history records."));
        return false;
    }
    ExportFile file(fileName);
    QString reason;
    if (!file.open(reason)) {
        warn(QStringLiteral("Export Displacement History Error: ") + reason);
        return false;
    }
    // One unit serves all columns, because historyColumnUnit gives the three displacement types
    // the same entry.
    writeHistoryColumns(file, columns, historyColumnUnit(History::XDisplacement), [this](const History& h) {
        return QStringLiteral("Displacement for ") + h.label(model_, h.referencePoint, false);
    });
    return finish(file);
}

// Writes the heading and all records for the chosen columns, which share one unit. The caller has
// already made sure that there are histories and records, and commits the file afterwards.
void ResultExporter::writeHistoryColumns(ExportFile& file, const std::vector<int>& columns,
                                         const HistoryColumnUnit& unit,
                                         const std::function<QString(const History&)>& title) {
    const bool field = imperial();
    QTextStream& out = file.stream();
    out << "\"Time (sec.)\"";
    for (int c : columns)
        out << ",\"" << title(model_->histories[static_cast<std::size_t>(c)])
            << (field ? unit.fieldText : unit.metricText) << "\"";
    out << Qt::endl;
    const qint32 size = view_.histories->getRecordSize();
    // One entry at least, so that the time in record[0] exists whatever size the container
    // reports.
    std::vector<double> record(static_cast<std::size_t>(std::max(size, 1)));
    for (qint32 i = 0; i < view_.histories->getRecordCount(); ++i) {
        // A fresh record for every entry: a short read must not repeat the previous values.
        std::fill(record.begin(), record.end(), 0.0);
        view_.histories->getRecord(i, record.data(), size);
        out << record[0];
        // Position c of the description is entry c + 1 of the record. With a record size of 3,
        // column 1 reads entry 2, while column 2 would need entry 3 and is written as 0.
        for (int c : columns)
            out << "," << (c + 1 < size ? toField(record[static_cast<std::size_t>(c + 1)], unit, field) : 0.0);
        out << "\n";
    }
}

bool ResultExporter::createMaxValueFile(History::HistType type, const QString& label, const QString& fileName) {
    if (!model_ || !view_.global || !view_.mpiActive) return false;
    const QString prefix = QStringLiteral("Unable to create post-process file to calculate %1. ").arg(label);
    const std::vector<int> columns = columnsOfType(*model_, type);
    // This check comes before that of the records, so a description without such histories gets
    // the hint and no failure.
    if (columns.empty()) {
        // A description without histories of the type has nothing to sum up: said, not failed.
        kernel_.warning(prefix + QStringLiteral("You must add a history record(s) on 'History' tab.\n"), 0, 0,
                        QString());
        return false;
    }
    // Here the histories are defined but hold no records, which does count as a failure.
    if (!view_.histories || view_.histories->getRecordCount() <= 0) {
        failures_.append(prefix + QStringLiteral("There are no history records."));
        return false;
    }
    ExportFile file(fileName);
    QString reason;
    if (!file.open(reason)) {
        warn(prefix + reason);
        return false;
    }
    const bool field = imperial();
    // Factor and offset are applied to each value before the comparison, so the maxima are already
    // in the unit of the listing.
    const HistoryColumnUnit unit = historyColumnUnit(type);
    const qint32 size = view_.histories->getRecordSize();
    std::vector<double> record(static_cast<std::size_t>(std::max(size, 1)));
    // The running maxima start below every value, negative ones included.
    std::vector<double> maxima(columns.size(), std::numeric_limits<double>::lowest());
    for (qint32 i = 0; i < view_.histories->getRecordCount(); ++i) {
        std::fill(record.begin(), record.end(), 0.0);
        view_.histories->getRecord(i, record.data(), size);
        // Maximum k belongs to columns[k]. The two rows written below run over the same index,
        // which keeps each label above its number.
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int c = columns[k] + 1;
            if (c >= size) continue;
            maxima[k] = std::max(maxima[k], toField(record[static_cast<std::size_t>(c)], unit, field));
        }
    }
    // Two lines, labels and then maxima, with no line break at the end. createParamResults reads
    // exactly these two lines back.
    QTextStream& out = file.stream();
    for (std::size_t k = 0; k < columns.size(); ++k)
        out << (k ? "," : "")
            << model_->histories[static_cast<std::size_t>(columns[k])].label(model_, kavoro::DVect(), false);
    out << "\n";
    for (std::size_t k = 0; k < columns.size(); ++k) out << (k ? "," : "") << maxima[k];
    return finish(file);
}

// ---- Layer labels ----

QString ResultExporter::getLayer(const INode* node, bool useQuotes) const {
    // Names the rock at a node for the Layer column. The label starts as the main rock and is
    // replaced only if something more specific applies; a null node therefore gives "Main Rock".
    QString label = QStringLiteral("\"Main Rock\"");
    // Bits 40 and 43 of the flags mark casing and cement. The shift is done on a 64-bit value,
    // because a plain int is too narrow for it.
    const std::uint64_t flags = node ? node->getFlags() : 0;
    // Casing wins over cement, and both win over a layer, so a node of the wellbore that lies
    // within a seam is still listed as wellbore material.
    if (flags & (std::uint64_t(1) << 40))
        label = QStringLiteral("Casing");
    else if (flags & (std::uint64_t(1) << 43))
        label = QStringLiteral("Cement");
    else if (node && node->isInLayer() && model_ && !model_->seams.empty()) {
        // The index is checked against the seam list before use. Labels count from 1: index 0
        // gives "Layer 1-" followed by the material's name.
        const int index = node->getLayerIndex();
        if (index >= 0 && index < static_cast<int>(model_->seams.size()))
            label = QStringLiteral("\"Layer %1-%2\"")
                        .arg(index + 1)
                        .arg(QString::fromStdString(model_->seams[static_cast<std::size_t>(index)]->getMaterial()));
    }
    // Takes out each quotation mark of the label, so one inside a material name goes too.
    if (!useQuotes) label.remove(QLatin1Char('"'));
    return label;
}

// Names the rock at a position by testing it against the seams of the description, for places that
// belong to no node. Position and seams must be in the same frame and length unit, the model's.
QString ResultExporter::getLayer(const kavoro::DVect& position, bool useQuotes) const {
    QString label = QStringLiteral("\"Main Rock\"");
    if (model_) {
        const double toRadians = 1.0 / kDegreesPerRadian;
        // Counts all seams, whatever their kind, so the numbers agree with index + 1 in the
        // overload for nodes.
        int number = 0;
        for (const Seam* seam : model_->seams) {
            ++number;
            // For a seam given in world coordinates the model's azimuth is taken off the dip
            // direction: 120 degrees with an azimuth of 30 is tested as 90.
            const bool global = seam->getUsesGlobalCoordinate();
            const double dip = seam->getDip() * toRadians;
            const double dipDirection =
                seam->getDipDirection() * toRadians - (global ? model_->azimuth * toRadians : 0.0);
            // A seam given in world coordinates is tested where the lattice builds it: moved by
            // the reference point, not turned (its dip direction is).
            kavoro::DVect centre = seam->getOrigin(), p1 = seam->getPoint1(), p2 = seam->getPoint2();
            if (global)
                for (kavoro::DVect* p : {&centre, &p1, &p2}) *p -= model_->referencePoint;
            // Stays false for a seam whose type or shape is not handled below, so such a seam
            // names nothing.
            bool inside = false;
            int shape = 0;
            if (seam->getSeamType() == Seam::InfinitePlane)
                inside =
                    Util::checkInsideInfinitePlaneSeam(position, dip, dipDirection, centre, seam->getThickness() / 2.0);
            else if (seam->getSeamType() == Seam::ClosedVolume) {
                switch (seam->getShape(shape)) {
                    case Seam::Rectangular:
                        inside =
                            Util::checkInsideRectangularVolume(position, dip, dipDirection, centre, seam->getLength(),
                                                               seam->getWidth(), seam->getThickness());
                        break;
                    case Seam::Triangular:
                        inside = Util::checkInsideTriangularVolume(position, dip, dipDirection, centre, p1, p2,
                                                                   seam->getLength());
                        break;
                    // For a cylinder the width is an angle, hence the conversion to radians, and
                    // the thickness is halved as it is for the infinite plane.
                    case Seam::Cylinder:
                        inside = Util::checkInsideCylinder(position, dip, dipDirection, centre, seam->getLength(),
                                                           seam->getWidth() * toRadians, seam->getThickness() / 2.0);
                        break;
                    default:
                        break;
                }
            }
            // The loop goes on after a hit, so where seams overlap the last one in the list gives
            // the label.
            if (inside)
                label = QStringLiteral("\"Layer %1-%2\"").arg(number).arg(QString::fromStdString(seam->getMaterial()));
        }
    }
    if (!useQuotes) label.remove(QLatin1Char('"'));
    return label;
}

// ---- Microcracks ----

namespace {

const char* microcrackHeader(bool field) {
    return field ? "x(ft), y(ft), z(ft), Layer, Dip, DipDirection, Radius(ft), Counter, Pressure(psi), "
                   "Temperature(F), ProppantConcentration(lbm/ft^2), Aperture(in), Capped Aperture(in), "
                   "Conductivity(mD.ft), Time(sec), Connected, Cluster"
                 : "x(m), y(m), z(m), Layer, Dip, DipDirection, Radius(m), Counter, Pressure(Pa), "
                   "Temperature(C), ProppantConcentration(kg/m2, Aperture(m), Capped Aperture(m), "
                   "Conductivity(m3), Time(s), Connected, Cluster";
}

// The text that write puts on a stream with the default settings of a listing's stream.
template <typename Write> QString rowText(Write&& write) {
    // Formats a row into a text instead of a file, so that it can travel to process 0. Since the
    // row writers are shared with the single-process listings, the text is the same in both kinds
    // of run.
    QString text;
    {
        QTextStream out(&text);
        write(out);
    }
    return text;
}

} // namespace

// Without the view's function for it, no crack counts as connected.
bool ResultExporter::connectedCrack(const ISpring& spring) const {
    return view_.isFluidSpring && view_.isFluidSpring(spring);
}

// Decides whether a crack enters a listing and reports on the way whether it is connected.
// connected is set before the first refusal, so it is valid whatever the result.
bool ResultExporter::microcrackListed(const ISpring& spring, const MicrocrackFilter& filter, bool& connected) const {
    connected = connectedCrack(spring);
    if (filter.connectedOnly && !connected) return false;
    // Quantity 1 is the value that the row prints under Conductivity, computed with the same
    // aperture cap. Magnitudes up to 1e-6 count as unpropped.
    if (filter.proppedOnly && std::fabs(spring.getFluidQuantity(imperial(), &filter.apertureCap, 1)) <= 1e-6)
        return false;
    const double zero = 0.0;
    // A crack whose value equals the threshold is kept, since only a larger threshold excludes it.
    if (filter.applyThreshold && filter.connectivityThreshold > spring.getFluidQuantity(false, &zero, 7)) return false;
    return true;
}

// Looks up a node of the sub-lattice and returns null for an index outside it. The range test
// comes before the cast to int, so a large index cannot wrap around to a valid one.
const INode* ResultExporter::subLatticeNode(std::int64_t index) const {
    if (!view_.subLattice || index < 0 || index >= view_.subLattice->getNodeCount()) return nullptr;
    return view_.subLattice->getNode(static_cast<int>(index));
}

// Collects the broken sub-lattice springs that pass the filter, each once, in the order of the
// zones. Returns false only when cancelled. The grid is used without a test, so callers must have
// checked it.
bool ResultExporter::subLatticeMicrocracks(const MicrocrackFilter& filter, const bool* canceled,
                                           std::vector<const ISpring*>& springs) {
    springs.clear();
    const IGrid* grid = view_.subLatticeGrid;
    // A spring between two zones is held by both, as a copy in each: the pair of grid nodes it
    // joins names it.  Broken springs are few, so the set of pairs taken stays small.
    std::set<std::pair<std::int64_t, std::int64_t>> taken;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        // Looked at every 100 zones, not every 10000 as with springs, because one zone holds many
        // springs.
        if (z % 100 == 0 && progressStep(z, canceled)) return false;
        const IZone* zone = grid->getZone(z);
        if (!zone) continue;
        for (const ISpring* spring : zone->getSprings()) {
            if (!spring || !spring->isBroken()) continue;
            const std::int64_t a = spring->getNode1Index(), b = spring->getNode2Index();
            // Both ends must exist in the sub-lattice. The row writers rely on this and use the
            // two nodes without a further test.
            if (!subLatticeNode(a) || !subLatticeNode(b)) continue;
            bool connected = false;
            if (!microcrackListed(*spring, filter, connected)) continue;
            // The pair is put in ascending order, so the copies (3, 7) and (7, 3) count as one
            // spring; the first copy found is the one listed.
            if (taken.insert({std::min(a, b), std::max(a, b)}).second) springs.push_back(spring);
        }
    }
    return true;
}

// Writes one crack in the column order of microcrackHeader. Positions, orientation and fluid
// values are read in the listing's units as far as the spring offers them, and the rest is
// converted here. A change of a column must be made in both functions.
void ResultExporter::writeMicrocrackRow(QTextStream& out, const ISpring& spring, bool connected,
                                        const MicrocrackFilter& filter, bool subLattice) const {
    const bool field = imperial();
    ILattice* lattice = subLattice ? view_.subLattice : view_.lattice;
    // The density is stored in kg/m3 and turned into lb/ft3 for oil-field units: 2650 becomes
    // about 165.43.
    const double density = field ? view_.proppantDensity * 0.062427961 : view_.proppantDensity;
    const double zero = 0.0;
    const std::int64_t n1 = spring.getNode1Index(), n2 = spring.getNode2Index();
    kavoro::DVect a, b, position;
    const INode* first = nullptr;
    double radius = 0.0;
    if (subLattice) {
        // The sub-lattice's nodes live in its grid; a sub-lattice spring has no crack position
        // of its own, so it is listed at the midpoint of its ends.
        first = subLatticeNode(n1);
        a = first->getPosition(field);
        b = subLatticeNode(n2)->getPosition(field);
        position = (a + b) * 0.5;
        radius = view_.subLatticeResolution / 2.0;
    } else {
        first = lattice->getNode(static_cast<int>(n1));
        a = lattice->getNodePosition(static_cast<int>(n1), field);
        b = lattice->getNodePosition(static_cast<int>(n2), field);
        position = spring.getCrackPosition(field);
        // A crack position of exactly zero stands for "none recorded", and the midpoint of the
        // ends takes its place.
        if (position == kavoro::DVect()) position = (a + b) * 0.5;
        // Half the spring's resolution serves as the crack's radius; it is 0 when the view cannot
        // tell the resolution. It is in metres up to here and is converted below.
        radius = view_.springResolution ? view_.springResolution(spring) / 2.0 : 0.0;
    }
    position = toWorld(position, filter.useGlobalCoordinates);
    // Taken from the ends in the model frame; useGlobalCoordinates moves the position but leaves
    // these angles alone.
    const kavoro::DVect2 orientation = crackOrientationDegrees(a, b);
    const QString layer = getLayer(first, filter.useQuotes);
    if (field) radius *= kFeetPerMetre;
    const double aperture = spring.getFluidQuantity(field, &zero, 0);
    // The capped aperture is asked for in metres in both unit systems and converted by hand,
    // unlike the aperture above it.
    double capped = spring.getFluidQuantity(false, &zero, 3);
    if (field) capped *= kInchesPerMetre;
    // Mass per crack area: density times aperture times proppant fraction. The aperture is in
    // inches in oil-field units, so it goes to feet first: 165.43 lb/ft3 x 0.24/12 ft x 0.5 gives
    // about 1.65 lb/ft2.
    const double concentration =
        density * (field ? aperture / 12.0 : aperture) * spring.getFluidQuantity(false, &zero, 2);
    const QString cluster = model_->clusterDisplayName(QString::fromStdString(spring.getLabel(lattice)), 0);

    // The cluster name and the layer are written as they come; quotes around the layer depend on
    // filter.useQuotes.
    out << position.x() << ", " << position.y() << ", " << position.z() << ", " << layer << "," << orientation.x()
        << "," << orientation.y() << "," << radius << "," << spring.getCounter() << ", "
        << spring.getPorePressure(field) << ", " << spring.getTemperature(field) << ", " << concentration << ", "
        << aperture << ", " << capped << ", " << spring.getFluidQuantity(field, &filter.apertureCap, 1) << ", "
        << spring.getBreakTime() << ", " << (connected ? "Yes" : "No") << ", " << cluster << "\n";
}

bool ResultExporter::exportMicrocracksCSVSprings(bool useGlobalCoordinates, const QString& fileName, bool connectedOnly,
                                                 bool proppedOnly, const double& apertureCap, bool subLattice,
                                                 const double& connectivityThreshold, bool useQuotes,
                                                 const bool* canceled) {
    // The threshold applies to the sub-lattice's listing only.
    const MicrocrackFilter filter{useGlobalCoordinates, connectedOnly, proppedOnly, apertureCap, useQuotes,
                                  subLattice, connectivityThreshold};
    // Decided before a file is opened: in a distributed run only process 0 may open it, and only
    // after the gather. The cancel flag is not handed on, so a distributed listing runs to its
    // end.
    if (view_.mpiActive) return exportMicrocracksDistributed(fileName, filter, subLattice);
    ExportFile file(fileName);
    // A model without a fluid network lists its cracks without fluid values, as the sub-lattice
    // listing lists cracks that carry no fluid joint of their own.
    if (!openListing(QString(), file, {.subLatticeAsked = subLattice})) return false;
    ILattice* lattice = view_.lattice;
    const int springs = lattice->getSpringCount();
    status(QStringLiteral("Start exporting microcracks..."), 0);
    emit kernel_.resetProgressBar(springs);
    QTextStream& out = file.stream();
    out << microcrackHeader(imperial()) << Qt::endl;
    int rows = 0;
    if (subLattice) {
        std::vector<const ISpring*> cracks;
        // On cancel the file has its header already, but it is left uncommitted.
        if (!subLatticeMicrocracks(filter, canceled, cracks)) return false;
        // The collection keeps only the springs, so whether one is connected is worked out again
        // for its row.
        for (const ISpring* spring : cracks) writeMicrocrackRow(out, *spring, connectedCrack(*spring), filter, true);
        rows = static_cast<int>(cracks.size());
        return finishWithStatus(
            file, QStringLiteral("Finished exporting microcracks. %1 microcracks exported").arg(rows), springs);
    }
    for (int i = 0; i < springs; ++i) {
        // The first look comes at i = 9999, so a small model is listed without any progress step.
        if ((i + 1) % 10000 == 0 && progressStep(i, canceled)) return false;
        const ISpring* spring = lattice->getSpring(i);
        if (!spring || !spring->isBroken()) continue;
        // In a model with a fluid network a broken spring must carry a joint. One without it ends
        // the whole listing, because its fluid values would be missing from the row.
        if (view_.fluid && !spring->getFJoint())
            return refuse(QStringLiteral("Error: Unable to find fluid joint for spring ID = %1").arg(spring->getId()));
        bool connected = false;
        if (!microcrackListed(*spring, filter, connected)) continue;
        writeMicrocrackRow(out, *spring, connected, filter, false);
        ++rows;
    }
    return finishWithStatus(file, QStringLiteral("Finished exporting microcracks. %1 microcracks exported").arg(rows),
                            springs);
}

// The distributed microcrack listing: select by box, agree that nobody failed, gather, and write
// on process 0. It returns true on the other processes once their rows are sent, which says
// nothing about the file.
bool ResultExporter::exportMicrocracksDistributed(const QString& fileName, const MicrocrackFilter& filter,
                                                  bool subLattice) {
    // The refusals before the gather give the same answer on every process.
    if (!view_.global || !view_.lattice) return false;
    if (subLattice) return exportSubLatticeMicrocracksDistributed(fileName, filter);
    if (!view_.rankOfPoint || !view_.springGlobalId) {
        warn(QStringLiteral("Export microcracks. The MPI domain of the run cannot locate the microcracks."));
        return false;
    }
    ILattice* lattice = view_.lattice;
    const int springs = lattice->getSpringCount();
    status(QStringLiteral("Start exporting microcracks..."), 0);
    // A broken spring is sent by the process whose box holds its fluid joint (the rule of the
    // fluid-element listing), or its midpoint in a model without a fluid network, so a spring
    // across a box face is listed once; the key is the spring's index in the whole model,
    // which is the same on every process and orders the springs as the spring list of one
    // process does.
    KeyedRowPack pack;
    QString problem;
    for (int i = 0; i < springs; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!spring || !spring->isBroken()) continue;
        // A spring near the edge of a box's margin may reach this process without its joint:
        // it is an error only in the box that lists the spring.
        const IFJoint* joint = spring->getFJoint();
        const kavoro::DVect place =
            joint ? joint->getPosition(false)
                  : (lattice->getNodePosition(static_cast<int>(spring->getNode1Index()), false) +
                     lattice->getNodePosition(static_cast<int>(spring->getNode2Index()), false)) *
                        0.5;
        // Exactly one process holds the box of a given point, so this test is what keeps a shared
        // spring from being listed twice. It uses metres and the model frame.
        if (view_.rankOfPoint(place) != view_.rank) continue;
        if (!joint && view_.fluid) {
            problem = QStringLiteral("Error: Unable to find fluid joint for spring ID = %1").arg(spring->getId());
            // Leaves the loop but not the method: the fault still has to be announced to the other
            // processes.
            break;
        }
        bool connected = false;
        if (!microcrackListed(*spring, filter, connected)) continue;
        pack.add(view_.springGlobalId(i),
                 rowText([&](QTextStream& out) { writeMicrocrackRow(out, *spring, connected, filter, false); }));
    }
    // Every process learns of a fault before the gather, so that none is left waiting in it.
    if (!didodave::everyRankSucceeded(problem.isEmpty(), QStringLiteral("listing the microcracks")))
        return refuse(problem.isEmpty() ? QStringLiteral("Export microcracks. The listing failed on another process.")
                                        : problem);
    const QString title = QStringLiteral("Export microcracks");
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    // From here on only process 0 works. It opens the file this late so that a failed gather
    // leaves an existing file alone.
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    QTextStream& out = file.stream();
    out << microcrackHeader(imperial()) << "\n";
    for (const auto& [key, row] : rows) out << row;
    return finishWithStatus(
        file, QStringLiteral("Finished exporting microcracks. %1 microcracks exported").arg(rows.size()), springs);
}

// The sub-lattice counterpart of the listing above. It cannot use a spring index as the key,
// because each process numbers the nodes of its sub-lattice in its own way.
bool ResultExporter::exportSubLatticeMicrocracksDistributed(const QString& fileName, const MicrocrackFilter& filter) {
    // The refusals before the gather give the same answer on every process: each holds the
    // same model description and runs the same sub-lattice.
    if (!view_.subLatticeGrid || !view_.subLattice) return refuse(QString::fromLatin1(kNoSubLattice));
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidNetwork));
    const QString title = QStringLiteral("Export microcracks");
    if (!view_.rankOfPoint || !view_.positionId) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the microcracks of the sub-lattice."));
        return false;
    }
    // The closing status uses the spring count of the main lattice of process 0 as its progress
    // value, as the other microcrack listings do.
    const int springs = view_.lattice->getSpringCount();
    status(QStringLiteral("Start exporting microcracks..."), 0);
    // The springs of this process, each once (see subLatticeMicrocracks); a spring across a box
    // face reaches both processes and is sent by the one whose box holds its midpoint.  The
    // identifier of the midpoint is the same on every process and names the spring whichever
    // process numbered its nodes.
    std::vector<const ISpring*> cracks;
    // Without a cancel flag the collection cannot be interrupted, so no process drops out before
    // the gather.
    if (!subLatticeMicrocracks(filter, nullptr, cracks)) return false;
    KeyedRowPack pack;
    for (const ISpring* spring : cracks) {
        const kavoro::DVect mid = (subLatticeNode(spring->getNode1Index())->getPosition(false) +
                                   subLatticeNode(spring->getNode2Index())->getPosition(false)) *
                                  0.5;
        // The midpoint is formed from positions in metres, as rankOfPoint and positionId expect,
        // whatever the listing's units are.
        if (view_.rankOfPoint(mid) != view_.rank) continue;
        pack.add(view_.positionId(mid),
                 rowText([&](QTextStream& out) {
                     writeMicrocrackRow(out, *spring, connectedCrack(*spring), filter, true);
                 }));
    }
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    QTextStream& out = file.stream();
    out << microcrackHeader(imperial()) << "\n";
    // The order is that of the midpoints' identifiers, not that of the zones in which one process
    // would meet the springs.
    for (const auto& [key, row] : rows) out << row;
    return finishWithStatus(
        file, QStringLiteral("Finished exporting microcracks. %1 microcracks exported").arg(rows.size()), springs);
}

// ---- Acoustic emission ----

namespace {

const char* const kEventHeader = "X, Y, Z, Layer, Time, Type, Moment, Energy, Magnitude, Labels";

// A 64-bit pattern of a time that orders as the times do, negative ones included.
quint64 orderedBits(double value) {
    // For positive times the raw bits of a double already rise with the value, so setting the top
    // bit places them above the negative ones. Negative times rise in the wrong direction and are
    // inverted. 1.0 gives BFF0000000000000, 0 gives 8000000000000000 and -1.0 gives
    // 400FFFFFFFFFFFFF, in the right order.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

// Writes one event in the column order of kEventHeader. slip only chooses the type text; the event
// itself does not say which list it came from.
void ResultExporter::writeEventRow(QTextStream& out, const IAE& event, bool slip, bool useGlobalCoordinates) const {
    const bool field = imperial();
    kavoro::DVect position = event.getPosition(field);
    // The layer is that of the model position, before the move to world coordinates.
    const QString layer = getLayer(position, true);
    position = toWorld(position, useGlobalCoordinates);
    out << position.x() << "," << position.y() << "," << position.z() << "," << layer << "," << event.getStartTime()
        << "," << (slip ? "Split Joint," : "Broken spring,") << event.getMoment() << "," << event.getEnergy() << ","
        << event.getMagnitude() << "," << QStringLiteral("\"%1\"").arg(event.getLabels()) << "\n";
}

// Writes the slip events first and then the broken-spring events, each in the order in which the
// lattice recorded them. The distributed variant reproduces this order by sorting.
bool ResultExporter::exportAcousticEmissions(const QString& fileName, bool useGlobalCoordinates, const bool* canceled) {
    if (view_.mpiActive) return exportAcousticEmissionsDistributed(fileName, useGlobalCoordinates);
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(QStringLiteral("Export Microseismicity data"), file, message)) return false;
    if (!view_.global->allowGuiAcess()) {
        failures_.append(QString::fromLatin1(kNoAccessText));
        return false;
    }
    ILattice* lattice = view_.lattice;
    QTextStream& out = file.stream();
    out << kEventHeader << Qt::endl;
    const int slips = lattice->getJointSlipEventCount();
    const int breaks = lattice->getBrokenSpringEventCount();
    status(QStringLiteral("Start exporting microseismicity events..."), 0);
    emit kernel_.resetProgressBar(slips + breaks);
    status(QStringLiteral("Exporting slip joint events"), 0);

    // Writes one kind of event and returns false if the listing must stop. The reason is then
    // already recorded, so the callers just return.
    const auto writeEvents = [&](int count, bool slip) {
        for (int e = 0; e < count; ++e) {
            if (e % 10000 == 0 && progressStep(e, canceled)) return false;
            // Asked before each event, because processing the events in progressStep may let the
            // kernel go on and lock its data.
            if (!view_.global->allowGuiAcess()) {
                status(QString::fromLatin1(kNoAccessText), 0);
                failures_.append(QString::fromLatin1(kNoAccessText));
                return false;
            }
            const IAE* event = slip ? lattice->getJointSlipEvent(e) : lattice->getBrokenSpringEvent(e);
            // A missing event gives no row, although the closing message counts the entries of
            // both lists.
            if (event) writeEventRow(out, *event, slip, useGlobalCoordinates);
        }
        return true;
    };
    if (!writeEvents(slips, true)) return false;
    status(QStringLiteral("Exporting broken spring events"), slips);
    if (!writeEvents(breaks, false)) return false;
    // The file ends with an empty line; the distributed variant writes it too.
    out << Qt::endl;
    return finishWithStatus(
        file, QStringLiteral("Finished exporting microseismicity events. %1 records exported.").arg(slips + breaks),
        slips + breaks);
}

// Gathers the events of all boxes and puts them into the order of a single run. The rows arrive
// with a sort key in front, which is cut off before writing.
bool ResultExporter::exportAcousticEmissionsDistributed(const QString& fileName, bool useGlobalCoordinates) {
    // The refusals before the gather give the same answer on every process.
    if (!view_.global || !view_.lattice) return false;
    if (!view_.rankOfPoint) {
        warn(QStringLiteral("Export Microseismicity data. The MPI domain of the run cannot locate the events."));
        return false;
    }
    ILattice* lattice = view_.lattice;
    status(QStringLiteral("Start exporting microseismicity events..."), 0);
    // An event is sent by the process whose box holds it: a spring across a box face that
    // broke on both processes gives one row.  Process 0 writes the slip events, then the
    // broken-spring events, each kind in the order of their start times (ties by their text),
    // the order in which one process records them.  The key only keeps the rows apart; the
    // order travels at the head of each row.
    KeyedRowPack pack;
    // Gives each process a number range of its own: process 0 counts from 0, process 1 from
    // 1099511627776 (2 to the power of 40). Keys of different processes could meet only after that
    // many events.
    std::int64_t sequence = static_cast<std::int64_t>(view_.rank) << 40;
    for (bool slip : {true, false}) {
        const int count = slip ? lattice->getJointSlipEventCount() : lattice->getBrokenSpringEventCount();
        for (int e = 0; e < count; ++e) {
            const IAE* event = slip ? lattice->getJointSlipEvent(e) : lattice->getBrokenSpringEvent(e);
            if (!event || view_.rankOfPoint(event->getPosition(false)) != view_.rank) continue;
            // Seventeen characters: one digit for the kind and sixteen hexadecimal digits, filled
            // with zeros so that comparing texts compares numbers. A slip event at time 5 starts
            // with "0c014000000000000" and sorts before any broken-spring event, whose key starts
            // with "1".
            const QString order = QStringLiteral("%1%2").arg(slip ? 0 : 1).arg(orderedBits(event->getStartTime()), 16,
                                                                                16, QLatin1Char('0'));
            pack.add(sequence++, order + rowText([&](QTextStream& out) {
                                     writeEventRow(out, *event, slip, useGlobalCoordinates);
                                 }));
        }
    }
    const QString title = QStringLiteral("Export Microseismicity data");
    std::map<std::int64_t, QString> gathered;
    if (!gatherRows(title, pack, gathered)) return false;
    if (view_.rank != 0) return true;
    // Must equal the length of the key built above, one digit plus sixteen. A different value
    // would cut into the row or leave part of the key in it.
    constexpr qsizetype kOrderLength = 17;
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(gathered.size()));
    for (const auto& [key, row] : gathered) rows.append(row);
    // A plain text sort: kind first, then time, then the row's own text for events at the same
    // time.
    std::sort(rows.begin(), rows.end());
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(title, file, message)) return false;
    QTextStream& out = file.stream();
    out << kEventHeader << "\n";
    for (const QString& row : rows) out << QStringView(row).mid(kOrderLength);
    out << "\n";
    return finishWithStatus(
        file, QStringLiteral("Finished exporting microseismicity events. %1 records exported.").arg(rows.size()),
        static_cast<int>(rows.size()));
}

// ---- Nodes ----

namespace {

// The three vectors of a node in the order of the columns, already in the listing's units.
struct NodeRow {
    kavoro::DVect position, displacement, velocity;
};

const char* nodeHeader(bool field) {
    return field ? "gID, Location(ft), , ,Displacement(in), , ,Velocity(ft/s), , \ngID, x, y, z, x, y, z, x, y, z\n"
                 : "gID, Location(m), , ,Displacement(m), , ,Velocity(m/s), , \ngID, x, y, z, x, y, z, x, y, z\n";
}

// Loops over the members by address, so their order here is the order of the columns in
// nodeHeader.
void writeNodeRow(QTextStream& out, std::int64_t id, const NodeRow& row) {
    out << id;
    for (const kavoro::DVect* v : {&row.position, &row.displacement, &row.velocity})
        out << ", " << v->x() << ", " << v->y() << ", " << v->z();
    out << "\n";
}

} // namespace

// Lists the nodes by identifier. The rows go through a map first, so the file is in ascending
// order of the identifiers and not in that of the lattice.
bool ResultExporter::exportNodes(const QString& fileName) {
    if (view_.mpiActive) return exportNodesDistributed(fileName);
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(QStringLiteral("Export nodes"), file, message)) return false;
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    std::map<std::int64_t, NodeRow> rows;
    for (int i = 0; i < lattice->getNodeCount(); ++i) {
        const INode* node = lattice->getNode(i);
        if (!node) continue;
        const NodeRow row{node->getPosition(field), node->getDisplacement(field), node->getVelocity(field)};
        // The row is in feet in oil-field units, but the identifier is computed from metres.
        // Without the step back the same node would get a different identifier in each unit
        // system.
        const kavoro::DVect metres = field ? row.position * units::kMetresPerFoot : row.position;
        // Without a function for identifiers the node's index in the lattice stands in. Should two
        // nodes share an identifier, the later one replaces the earlier row.
        const std::int64_t id = view_.positionId ? view_.positionId(metres) : i;
        rows[id] = row;
    }
    QTextStream& out = file.stream();
    out << nodeHeader(field);
    for (const auto& [id, row] : rows) writeNodeRow(out, id, row);
    return finish(file);
}

// Sends each node from the process that owns its position and writes the merged rows on process 0.
// There is no fallback to the index here, because an index means something different on each
// process.
bool ResultExporter::exportNodesDistributed(const QString& fileName) {
    // Every process holds the same model description and the same kind of running model, so
    // the refusals before the gather are the same on every process and none waits in it.
    if (!view_.global || !view_.lattice) return false;
    if (!view_.rankOfPoint || !view_.positionId) {
        warn(QStringLiteral("Export nodes. The MPI domain of the run cannot locate the nodes."));
        return false;
    }
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    // A node is sent by the process whose box holds it, so a node that other processes hold
    // as a ghost or on a box face is listed once; the key is the single-process listing's.
    KeyedRowPack pack;
    for (int i = 0; i < lattice->getNodeCount(); ++i) {
        const INode* node = lattice->getNode(i);
        if (!node) continue;
        const NodeRow row{node->getPosition(field), node->getDisplacement(field), node->getVelocity(field)};
        const kavoro::DVect metres = field ? row.position * units::kMetresPerFoot : row.position;
        // Ownership is decided from the position in metres, and the identifier below is taken from
        // the same value.
        if (view_.rankOfPoint(metres) != view_.rank) continue;
        const std::int64_t id = view_.positionId(metres);
        pack.add(id, rowText([&](QTextStream& out) { writeNodeRow(out, id, row); }));
    }
    const QString title = QStringLiteral("Export nodes");
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(title, file, message)) return false;
    return writeRows(file, nodeHeader(field), rows);
}

} // namespace voduzavavedur

// ---- Fluid network ----

namespace voduzavavedur {

namespace {

const char* fluidElementHeader(bool field) {
    return field ? "Label, Cluster, x(ft), y(ft), z(ft), Layer, PEJ-MC, \"Shear Displacement(ft)\", Pressure(psi), "
                   "Temperature(F), \"Proppant Concentration(lbm/ft^2)\", Aperture(in), Capped Aperture(in), "
                   "AveLen, UniRate, Conductivity(mD.ft), Volume(ft3), Bulk Factor, Injection Rate(bbl/min), "
                   "Flow Rate(bbl/min)"
                 : "Label, Cluster, x(m), y(m), z(m), Layer, PEJ-MC, \"Shear Displacement(m)\", Pressure(Pa), "
                   "Temperature(C), \"Proppant Concentration(kg/m2)\", Aperture(m), Capped Aperture(m), AveLen, "
                   "UniRate, Conductivity(m3), Volume(m3), Bulk Factor, Injection Rate(m3/s), Flow Rate(m3/s)";
}

const char* const kNoFluidElementNetwork =
    "Unable to find 'Fluid Joint Container'.\n\tMake sure that you have Fluid Option ON.";

} // namespace

// Returns the spring of a joint that is to be listed, or null for an inactive joint or one whose
// spring broke outside the time window. Both limits belong to the window.
const ISpring* ResultExporter::fluidElementSpring(const IFJoint* joint, double lowest, double highest) const {
    if (!joint || !joint->isActive()) return nullptr;
    const ISpring* spring = joint->getSpring();
    // An active joint without a spring is a broken model, not something to skip. The exception
    // ends the listing: the single-process variant passes it to the caller, the distributed one
    // catches it first.
    if (!spring) throw kavoro::Exception(QStringLiteral("Fluid joint must be have a valid spring."));
    const double broke = spring->getBreakTime();
    return broke < lowest || broke > highest ? nullptr : spring;
}

// Writes one joint in the column order of fluidElementHeader. The spring supplies the name and the
// shear displacement, the joint the fluid values, and the layer is that of the spring's first
// node.
void ResultExporter::writeFluidElementRow(QTextStream& out, const IFJoint& joint, const ISpring& spring, bool field,
                                          double density, const double& apertureCap) const {
    ILattice* lattice = view_.lattice;
    const INode* a = lattice->getNode(static_cast<int>(spring.getNode1Index()));
    const INode* b = lattice->getNode(static_cast<int>(spring.getNode2Index()));
    const ICluster* cluster = joint.getCluster();
    // A joint in no cluster gets the kernel's fixed text instead of a quoted name.
    const QString clusterText =
        cluster ? QStringLiteral("\"%1\"").arg(model_->clusterDisplayName(cluster->getPrintableIndex(), 0))
                : Kernel::notConnectedText();
    const double aperture = joint.getAperture(field);
    // The capped aperture comes in metres in both unit systems and is converted here, while
    // getAperture converts by itself.
    const double capped = joint.getCappedAperture() * (field ? kInchesPerMetre : 1.0);
    // The same formula as in the microcrack row: in oil-field units the aperture goes from inches
    // to feet before it is multiplied by the density in lb/ft3.
    const double concentration = (field ? aperture / 12.0 : aperture) * density * joint.getProppantConcentration();
    const kavoro::DVect p = joint.getPosition(field);
    out << QStringLiteral("\"%1\"").arg(QString::fromStdString(spring.getJointName())) << ", " << clusterText << ", "
        << p.x() << ", " << p.y() << ", " << p.z() << ", " << getLayer(a, true) << ", "
        << QStringLiteral("\"%1\"").arg(QString::fromLatin1(joint.getTypeLabel())) << ", "
        << spring.getShearDisplacement(field, a, b) << ", " << joint.getPressure(field) << ", "
        << joint.getTemperature(field) << ", " << concentration << ", " << aperture << ", " << capped << ", "
        << joint.getAverageLength() << ", " << joint.getUnitRate() << ", "
        << joint.getConductivity(field, apertureCap) << ", " << joint.getVolume(field) << ", "
        << joint.getBulkFactor() << ", " << joint.getInjectionRate(field) << ", " << joint.getFlowRate(field) << "\n";
}

// Lists the active fluid joints whose springs broke within the time window. The fluid network is
// checked separately from openListing so that this listing gives its own wording of the message.
bool ResultExporter::exportFluidElementsCSV(const QString& fileName, const double& apertureCap, const double& minTime,
                                            const double& maxTime, const bool* canceled) {
    if (view_.mpiActive) return exportFluidElementsDistributed(fileName, apertureCap, minTime, maxTime);
    ExportFile file(fileName);
    if (!openListing(QStringLiteral("Export fluid elements"), file, {})) return false;
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidElementNetwork));
    const bool field = imperial();
    const double density = field ? view_.proppantDensity * 0.062427961 : view_.proppantDensity;
    // In oil-field units both limits are multiplied by 60 before they are compared with the break
    // time, so a window from 2 to 5 becomes 120 to 300.
    const double lowest = field ? minTime * 60.0 : minTime;
    const double highest = field ? maxTime * 60.0 : maxTime;
    const int springs = view_.lattice->getSpringCount();
    status(QStringLiteral("Start exporting fluid elements..."), 0);
    emit kernel_.resetProgressBar(springs);
    QTextStream& out = file.stream();
    out << fluidElementHeader(field) << Qt::endl;
    int rows = 0;
    const int count = view_.fluid->getFJointCount();
    for (int i = 0; i < count; ++i) {
        // Asked before each joint, so the listing stops soon after the kernel locks its data; the
        // file is then not committed.
        if (!view_.global->allowGuiAcess()) {
            failures_.append(QString::fromLatin1(kNoAccessText));
            return false;
        }
        const IFJoint* joint = view_.fluid->getFJoint(i);
        const ISpring* spring = fluidElementSpring(joint, lowest, highest);
        if (!spring) continue;
        // Counts written rows and not joints, so a model with few matching joints is looked at
        // less often. The first row is included, which lets a cancel take effect at the start.
        if (rows % 10000 == 0 && progressStep(rows + 1, canceled)) return false;
        writeFluidElementRow(out, *joint, *spring, field, density, apertureCap);
        ++rows;
    }
    return finishWithStatus(
        file, QStringLiteral("Finished exporting pre-existing joints. %1 fluid joints exported").arg(rows), springs);
}

// The distributed variant has to keep an exception on one process from breaking the run: the
// others would wait in the gather for a process that has left. Hence the order: build the rows,
// agree on success, then gather.
bool ResultExporter::exportFluidElementsDistributed(const QString& fileName, const double& apertureCap,
                                                    const double& minTime, const double& maxTime) {
    // The refusals before the gather give the same answer on every process (see the nodes).
    if (!view_.global || !view_.lattice) return false;
    if (!view_.rankOfPoint || !view_.fjointListingOrder) {
        warn(QStringLiteral("Export fluid elements. The MPI domain of the run cannot locate the fluid joints."));
        return false;
    }
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidElementNetwork));
    const bool field = imperial();
    const double density = field ? view_.proppantDensity * 0.062427961 : view_.proppantDensity;
    const double lowest = field ? minTime * 60.0 : minTime;
    const double highest = field ? maxTime * 60.0 : maxTime;
    const int springs = view_.lattice->getSpringCount();
    status(QStringLiteral("Start exporting fluid elements..."), 0);
    emit kernel_.resetProgressBar(springs);
    // A joint is sent by the process whose box holds it, keyed by its place in the order in
    // which one process lists the joints.  A failure of the model on one process is first made
    // known to every process, so that none is left waiting in the gather; the process that
    // failed then passes it on.
    KeyedRowPack pack;
    std::exception_ptr failure;
    try {
        const int count = view_.fluid->getFJointCount();
        for (int i = 0; i < count; ++i) {
            const IFJoint* joint = view_.fluid->getFJoint(i);
            const ISpring* spring = fluidElementSpring(joint, lowest, highest);
            if (!spring || view_.rankOfPoint(joint->getPosition(false)) != view_.rank) continue;
            pack.add(view_.fjointListingOrder(*joint), rowText([&](QTextStream& out) {
                         writeFluidElementRow(out, *joint, *spring, field, density, apertureCap);
                     }));
        }
    } catch (...) {
        // Kept for later rather than handled here, because the other processes must hear of it
        // first.
        failure = std::current_exception();
    }
    // All processes leave together if one failed. The one that failed throws its original
    // exception again, and the others warn that it happened elsewhere.
    if (!didodave::everyRankSucceeded(!failure, QStringLiteral("listing the fluid elements"))) {
        if (failure) std::rethrow_exception(failure);
        warn(QStringLiteral("Export fluid elements. The listing failed on another process."));
        return false;
    }
    const QString title = QStringLiteral("Export fluid elements");
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    if (!openListing(title, file, {})) return false;
    QTextStream& out = file.stream();
    out << fluidElementHeader(field) << Qt::endl;
    for (const auto& [key, row] : rows) out << row;
    return finishWithStatus(
        file, QStringLiteral("Finished exporting pre-existing joints. %1 fluid joints exported").arg(rows.size()),
        springs);
}

namespace {

const char* jointDisplacementHeader(bool field) {
    return field ? "\"ID\",Pressure(psi),\"Normal Displacement(in)\", Aperture(in), x(ft), y(ft), z(ft)"
                 : "\"ID\",Pressure(Pa),\"Normal Displacement(m)\", Aperture(m), x(m), y(m), z(m)";
}

const char* matrixHeader(bool field) {
    return field ? "x(ft), y(ft), z(ft), End1, End2, Pressure(psi), Temperature(F), Flow Rate(bbl/min)"
                 : "x(m), y(m), z(m), End1, End2, Pressure(Pa), Temperature(C), Flow Rate(m3/s)";
}

const char* const kNoMatrixFlow = "Fluid flow and/or Matrix Flow are not active. Flow rate data will not be exported.";

} // namespace

// Writes the opening of one joint: the part of the relative displacement of its two nodes that
// lies along the normal. Returns false, with nothing written, if a node is missing.
bool ResultExporter::writeJointDisplacementRow(QTextStream& out, const ISpring& spring, const IFJoint& joint) const {
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    const INode* a = lattice->getNode(static_cast<int>(spring.getNode1Index()));
    const INode* b = lattice->getNode(static_cast<int>(spring.getNode2Index()));
    if (!a || !b) return false;
    const kavoro::DVect pa = a->getPosition(field), pb = b->getPosition(field);
    const kavoro::DVect u = pa - pb;
    kavoro::DVect n;
    // A pre-existing joint has its own normal, which may point either way. It is turned so that it
    // points from the second node to the first, as u does; otherwise the sign of the result would
    // depend on how the joint was defined.
    if (spring.isJoint()) {
        n = spring.getJointNormal();
        if (u.dot(n) <= 0.0) n = -n;
    } else {
        // Other springs use their own direction as the normal. Coinciding nodes give a zero
        // vector, and with it a displacement of 0 instead of a division by zero.
        const double length = u.mag();
        n = length != 0.0 ? u / length : u;
    }
    // Positive when the nodes have moved apart. With the first node above the second,
    // displacements of 0.002 and -0.001 along the upward normal give 0.003.
    const double normal = n.dot(a->getDisplacement(field) - b->getDisplacement(field));
    const kavoro::DVect mid = (pa + pb) * 0.5;
    // Joint numbers are written from 1, while the model counts them from 0.
    out << spring.getJointId() + 1 << ", " << joint.getPressure(field) << ", " << normal << ", "
        << joint.getAperture(field) << ", " << mid.x() << ", " << mid.y() << ", " << mid.z() << "\n";
    return true;
}

// Tests the model, the lattice and the fluid network before it branches to the distributed
// variant, which therefore uses them without testing again. An empty file name is turned down
// without a message.
bool ResultExporter::exportJointDisplacement(const QString& fileName) {
    if (fileName.isEmpty()) return false;
    const QString prefix = QStringLiteral("Export Joint Normal Displacement: ");
    if (!view_.global) {
        warn(prefix + QStringLiteral("Unable to find 'Global Model Data'.\nDid you run a simulation?"));
        return false;
    }
    if (!view_.lattice) {
        warn(prefix + QStringLiteral("Unable to find 'Lattice Data'.\nDid you run a simulation?"));
        return false;
    }
    if (!view_.fluid) {
        warn(prefix + QString::fromLatin1(kNoFluidNetwork));
        return false;
    }
    if (view_.mpiActive) return exportJointDisplacementDistributed(fileName);
    ExportFile file(fileName);
    QString reason;
    if (!file.open(reason)) {
        warn(prefix + reason);
        return false;
    }
    QTextStream& out = file.stream();
    out << jointDisplacementHeader(imperial()) << Qt::endl;
    for (int i = 0; i < view_.fluid->getFJointCount(); ++i) {
        // A locked model ends the listing with a recorded failure and no status text.
        if (!view_.global->allowGuiAcess()) {
            failures_.append(QString::fromLatin1(kNoAccessText));
            return false;
        }
        const IFJoint* joint = view_.fluid->getFJoint(i);
        // Joints without a spring are passed over here, whereas the fluid-element listing treats
        // them as an error.
        if (!joint || !joint->isActive() || !joint->getSpring()) continue;
        writeJointDisplacementRow(out, *joint->getSpring(), *joint);
    }
    return finish(file);
}

// Relies on exportJointDisplacement for the checks of the model, the lattice and the network. The
// refusal below depends only on the kind of running model and so is the same on every process.
bool ResultExporter::exportJointDisplacementDistributed(const QString& fileName) {
    const QString prefix = QStringLiteral("Export Joint Normal Displacement: ");
    if (!view_.rankOfPoint || !view_.fjointListingOrder) {
        warn(prefix + QStringLiteral("The MPI domain of the run cannot locate the fluid joints."));
        return false;
    }
    // A joint is sent by the process whose box holds it, keyed by its place in the order in
    // which one process lists the joints, as in the fluid-element listing.
    KeyedRowPack pack;
    for (int i = 0; i < view_.fluid->getFJointCount(); ++i) {
        const IFJoint* joint = view_.fluid->getFJoint(i);
        if (!joint || !joint->isActive() || !joint->getSpring()) continue;
        if (view_.rankOfPoint(joint->getPosition(false)) != view_.rank) continue;
        QString row;
        {
            QTextStream out(&row);
            // A joint with a missing node is left out before it gets a key, so no empty row
            // travels. The inner block ends the stream before row is used.
            if (!writeJointDisplacementRow(out, *joint->getSpring(), *joint)) continue;
        }
        pack.add(view_.fjointListingOrder(*joint), row);
    }
    std::map<std::int64_t, QString> rows;
    // Cuts the ": " off the prefix, because gatherRows puts its own ". " between the title and the
    // reason.
    if (!gatherRows(prefix.chopped(2), pack, rows)) return false;
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    QString reason;
    if (!file.open(reason)) {
        warn(prefix + reason);
        return false;
    }
    QTextStream& out = file.stream();
    out << jointDisplacementHeader(imperial()) << "\n";
    for (const auto& [key, row] : rows) out << row;
    return finish(file);
}

// The ends are passed in separately from the spring: the position must be looked up with this
// process's own node indexes, while the row must show numbers that hold for the whole model.
void ResultExporter::writeMatrixRow(QTextStream& out, const ISpring& spring, std::int64_t e1, std::int64_t e2,
                                    bool withFlow) const {
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    const kavoro::DVect mid = (lattice->getNodePosition(static_cast<int>(spring.getNode1Index()), field) +
                               lattice->getNodePosition(static_cast<int>(spring.getNode2Index()), field)) *
                              0.5;
    // Without matrix flow the last column is written as 0, so the number of columns stays the
    // same.
    out << mid.x() << ", " << mid.y() << ", " << mid.z() << ", " << e1 << ", " << e2 << ", "
        << spring.getPorePressure(field) << ", " << spring.getTemperature(field) << ", "
        << (withFlow ? spring.getMatrixFlowRate(field) : 0.0) << "\n";
}

// Lists the intact springs, the complement of the microcrack listing, with their pressure,
// temperature and flow.
bool ResultExporter::exportMatrixCSVSprings(const QString& fileName, const bool* canceled) {
    if (view_.mpiActive) return exportMatrixDistributed(fileName);
    ExportFile file(fileName);
    if (!openListing(QStringLiteral("Exporting matrix flow"), file, {})) return false;
    // Flow needs both a fluid network and the option in the description. Without them the listing
    // still goes ahead with zeros and only says so as a status.
    const bool withFlow = view_.fluid && model_ && model_->matrixFlowOption;
    if (!withFlow) status(QString::fromLatin1(kNoMatrixFlow), 0);
    ILattice* lattice = view_.lattice;
    const int springs = lattice->getSpringCount();
    status(QStringLiteral("Start exporting matrix..."), 0);
    emit kernel_.resetProgressBar(springs);
    QTextStream& out = file.stream();
    out << matrixHeader(imperial()) << Qt::endl;
    int rows = 0;
    for (int i = 0; i < springs; ++i) {
        if ((i + 1) % 10000 == 0 && progressStep(i + 1, canceled)) return false;
        const ISpring* spring = lattice->getSpring(i);
        if (!spring || spring->isBroken()) continue;
        // In a single process the nodes' own indexes are already those of the whole model.
        writeMatrixRow(out, *spring, spring->getNode1Index(), spring->getNode2Index(), withFlow);
        ++rows;
    }
    return finishWithStatus(file, QStringLiteral("Finished exporting matrix. %1 intact springs exported").arg(rows),
                            springs);
}

// Sends each intact spring from the process that owns its midpoint. The title is fixed here
// because both the refusals and gatherRows build their messages from it.
bool ResultExporter::exportMatrixDistributed(const QString& fileName) {
    // The refusals before the gather give the same answer on every process.
    if (!view_.global || !view_.lattice) return false;
    const QString title = QStringLiteral("Exporting matrix flow");
    if (!view_.rankOfPoint || !view_.nodeGlobalId || !view_.springGlobalId) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the springs."));
        return false;
    }
    const bool withFlow = view_.fluid && model_ && model_->matrixFlowOption;
    if (!withFlow) status(QString::fromLatin1(kNoMatrixFlow), 0);
    ILattice* lattice = view_.lattice;
    const int springs = lattice->getSpringCount();
    status(QStringLiteral("Start exporting matrix..."), 0);
    // An intact spring is sent by the process whose box holds its midpoint, so a spring across
    // a box face is listed once.  The key is the spring's index in the whole model and the
    // ends are the nodes' indexes in it: both are the same on every process and are what one
    // process holding the whole model orders by and writes.
    KeyedRowPack pack;
    for (int i = 0; i < springs; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!spring || spring->isBroken()) continue;
        const kavoro::DVect mid = (lattice->getNodePosition(static_cast<int>(spring->getNode1Index()), false) +
                                   lattice->getNodePosition(static_cast<int>(spring->getNode2Index()), false)) *
                                  0.5;
        if (view_.rankOfPoint(mid) != view_.rank) continue;
        // The local indexes are translated before writing, since the same node has different
        // numbers on different processes.
        const std::int64_t e1 = view_.nodeGlobalId(spring->getNode1Index());
        const std::int64_t e2 = view_.nodeGlobalId(spring->getNode2Index());
        pack.add(view_.springGlobalId(i),
                 rowText([&](QTextStream& out) { writeMatrixRow(out, *spring, e1, e2, withFlow); }));
    }
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    if (view_.rank != 0) return true;
    ExportFile file(fileName);
    if (!openListing(title, file, {})) return false;
    QTextStream& out = file.stream();
    out << matrixHeader(imperial()) << "\n";
    for (const auto& [key, row] : rows) out << row;
    return finishWithStatus(
        file, QStringLiteral("Finished exporting matrix. %1 intact springs exported").arg(rows.size()), springs);
}

} // namespace voduzavavedur

// ---- FRACMAN fracture files ----

namespace voduzavavedur {

namespace {

// Lines 1 to 20 of a FRACMAN file: the format block with the length unit and the two
// properties, the property and set blocks and the opening of the fracture block.
void writeFracmanHeader(QTextStream& out, bool feet, int fractures) {
    // The number of fractures stands at the top of the file, so the caller must know it before it
    // writes the first record. The two properties are named in the order in which each record
    // gives them.
    out << "BEGIN FORMAT\n"
        << "\tFormat = Ascii\n"
        << "\tLength_Unit = " << (feet ? "FT" : "M") << "\n"
        << "\tXAxis = East\n"
        << "\tScale = 1.\n"
        << "\tNo_Fractures = " << fractures << "\n"
        << "\tNo_TessFractures = 0\n"
        << "\tNo_Nodes = 0\n"
        << "\tNo_RockBlocks = 0\n"
        << "\tNo_NodesRockBlock = 0\n"
        << "\tNo_properties = 2\n"
        << "END FORMAT\n\n"
        << "BEGIN PROPERTIES\n"
        << "\tProp1\t=\t(Real*4)\t\"Aperture\"\n"
        << "\tProp2\t=\t(Real*4)\t\"Layer\"\n"
        << "END PROPERTIES\n\n"
        << "BEGIN SETS\n"
        << "\tSet1    =    \"Discrete fractures\"\n"
        << "END SETS\n\n"
        << "BEGIN FRACTURE\n";
}

// Closes the fracture block opened by writeFracmanHeader and adds the remaining blocks, which stay
// empty. Each export must call it once, after its last record.
void writeFracmanTrailer(QTextStream& out) {
    out << "END FRACTURE\n\n"
        << "BEGIN TESSFRACTURE\n"
        << "END TESSFRACTURE\n\n"
        << "BEGIN ROCKBLOCK\n"
        << "END ROCKBLOCK\n";
}

// The status text at the end of a FRACMAN export of count records, which are things.
QString fracmanDoneText(int count, const char* things, bool feet) {
    // The apertures in the records are in inches for oil-field units although the file's length
    // unit is feet, so the closing text names the unit.
    return QStringLiteral("Finished exporting microcracks. %1 %2 exported. %3")
        .arg(count)
        .arg(QLatin1String(things))
        .arg(feet ? QStringLiteral("Aperture in inches.") : QStringLiteral("Aperture in meters"));
}

// A fracture record after its number, which a distributed export gives on process 0.
void writeFracmanRecordBody(QTextStream& out, const QVector<kavoro::DVect>& polygon, double aperture,
                            const QString& layer, const kavoro::DVect& normal) {
    // The first line gives the number of vertices, the set number 1, and the two properties,
    // aperture and layer. The vertices follow, numbered from 1, and the normal comes last, on a
    // line numbered 0. The text starts with a tab so that a number can be put in front.
    out << "\t" << polygon.size() << "\t1\t" << aperture << "\t" << layer << "\n";
    for (int v = 0; v < polygon.size(); ++v)
        out << "\t" << v + 1 << "\t" << polygon[v].x() << "\t" << polygon[v].y() << "\t" << polygon[v].z() << "\n";
    out << "\t0\t" << normal.x() << "\t" << normal.y() << "\t" << normal.z() << "\n";
}

// The number is kept apart from the body so that single and distributed exports share the same
// layout.
void writeFracmanRecord(QTextStream& out, int number, const QVector<kavoro::DVect>& polygon, double aperture,
                        const QString& layer, const kavoro::DVect& normal) {
    out << "\t" << number;
    writeFracmanRecordBody(out, polygon, aperture, layer, normal);
}

} // namespace

// Writes each selected crack as a square facing along its spring. The positions are always moved
// to world coordinates, so the first field of the filter is not consulted here.
bool ResultExporter::exportMicrocracksToFracman(const QString& fileName, bool connectedOnly, bool proppedOnly,
                                                const double& apertureCap, bool subLattice,
                                                const double& connectivityThreshold, const bool* canceled) {
    // The selection of the microcrack listing; the threshold applies to the sub-lattice only.
    const MicrocrackFilter filter{false, connectedOnly, proppedOnly, apertureCap, true, subLattice,
                                  connectivityThreshold};
    if (view_.mpiActive && subLattice) return exportSubLatticeFracmanDistributed(fileName, filter);
    ExportFile file(fileName);
    if (!openListing(QString(), file, {.subLatticeAsked = subLattice, .fluidNetwork = true})) return false;
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    // Used both for counting and for writing. The two passes must select the same springs, or the
    // number in the header would not match the records.
    const auto selected = [&](const ISpring* spring) {
        bool connected = false;
        return spring && spring->isBroken() && microcrackListed(*spring, filter, connected);
    };
    std::vector<const ISpring*> subLatticeCracks;
    int count = 0;
    if (subLattice) {
        if (!subLatticeMicrocracks(filter, canceled, subLatticeCracks)) return false;
        count = static_cast<int>(subLatticeCracks.size());
    } else {
        for (int i = 0; i < lattice->getSpringCount(); ++i)
            if (selected(lattice->getSpring(i))) ++count;
    }
    // An export without cracks is a refusal and not an empty file. It comes before the first line
    // is written.
    if (count == 0) return refuse(QStringLiteral("There are no microcracks (broken springs) in the model."));
    status(QStringLiteral("Start exporting microcracks..."), 0);
    emit kernel_.resetProgressBar(count);

    QTextStream& out = file.stream();
    writeFracmanHeader(out, field, count);
    const double zero = 0.0;
    int number = 0;
    QVector<kavoro::DVect> polygon;
    // One square of radius |p2 - p1| about centre, normal to the spring, in world coordinates.
    const auto writeSquare = [&](const ISpring& spring, const INode* first, const kavoro::DVect& p1,
                                 const kavoro::DVect& p2, const kavoro::DVect& centre) {
        // The length taken before normalising is also the size of the polygon. Coinciding ends
        // leave the normal at zero, and the square shrinks to a point.
        kavoro::DVect normal = p2 - p1;
        const double length = normal.mag();
        if (length != 0.0) normal = normal / length;
        Util::createPoligon(polygon, centre, normal, length, 4);
        // The layer is looked up from the node itself, so it is not affected by the move to world
        // coordinates.
        writeFracmanRecord(out, ++number, polygon, spring.getFluidQuantity(field, &zero, 0), getLayer(first, true),
                           normal);
    };
    if (subLattice) {
        // A sub-lattice spring has no crack position: its square is centred between its ends.
        for (const ISpring* spring : subLatticeCracks) {
            // Both nodes exist: subLatticeMicrocracks takes no spring with an end outside the
            // sub-lattice.
            const INode* first = subLatticeNode(spring->getNode1Index());
            const kavoro::DVect p1 = toWorld(first->getPosition(field), true);
            const kavoro::DVect p2 = toWorld(subLatticeNode(spring->getNode2Index())->getPosition(field), true);
            writeSquare(*spring, first, p1, p2, (p1 + p2) * 0.5);
        }
    } else {
        for (int i = 0; i < lattice->getSpringCount(); ++i) {
            if (i % 10000 == 0 && progressStep(i, canceled)) return false;
            const ISpring* spring = lattice->getSpring(i);
            if (!selected(spring)) continue;
            const int n1 = static_cast<int>(spring->getNode1Index()), n2 = static_cast<int>(spring->getNode2Index());
            const kavoro::DVect p1 = toWorld(lattice->getNodePosition(n1, field), true);
            const kavoro::DVect p2 = toWorld(lattice->getNodePosition(n2, field), true);
            const kavoro::DVect crack = spring->getCrackPosition(field);
            // As in the microcrack row, a crack position of exactly zero means none. Such a centre
            // is taken from the ends, which are already in world coordinates; a recorded one still
            // has to be moved.
            const kavoro::DVect centre = crack == kavoro::DVect() ? (p1 + p2) * 0.5 : toWorld(crack, true);
            writeSquare(*spring, lattice->getNode(n1), p1, p2, centre);
        }
    }
    writeFracmanTrailer(out);
    return finishWithStatus(file, fracmanDoneText(count, "microcracks", field), count);
}

// Builds the records without their numbers on each process, because the final position of a record
// is known only after the merge.
bool ResultExporter::exportSubLatticeFracmanDistributed(const QString& fileName, const MicrocrackFilter& filter) {
    // The refusals before the gather give the same answer on every process.
    if (!view_.global || !view_.lattice) return false;
    if (!view_.subLatticeGrid || !view_.subLattice) return refuse(QString::fromLatin1(kNoSubLattice));
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidNetwork));
    const QString title = QStringLiteral("Export microcracks");
    if (!view_.rankOfPoint || !view_.positionId) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the microcracks of the sub-lattice."));
        return false;
    }
    const bool field = imperial();
    // As the listing: each broken spring is sent by the process whose box holds its midpoint,
    // keyed by the identifier of the midpoint; its record is numbered on process 0.
    std::vector<const ISpring*> cracks;
    if (!subLatticeMicrocracks(filter, nullptr, cracks)) return false;
    const double zero = 0.0;
    QVector<kavoro::DVect> polygon;
    KeyedRowPack pack;
    for (const ISpring* spring : cracks) {
        const INode* first = subLatticeNode(spring->getNode1Index());
        const INode* second = subLatticeNode(spring->getNode2Index());
        const kavoro::DVect mid = (first->getPosition(false) + second->getPosition(false)) * 0.5;
        // Tested on the midpoint in the model frame and in metres, before the ends are moved to
        // world coordinates for the drawing.
        if (view_.rankOfPoint(mid) != view_.rank) continue;
        const kavoro::DVect p1 = toWorld(first->getPosition(field), true);
        const kavoro::DVect p2 = toWorld(second->getPosition(field), true);
        kavoro::DVect normal = p2 - p1;
        const double length = normal.mag();
        if (length != 0.0) normal = normal / length;
        Util::createPoligon(polygon, (p1 + p2) * 0.5, normal, length, 4);
        // rowText runs the writer at once, so the polygon can be reused for the next spring.
        pack.add(view_.positionId(mid), rowText([&](QTextStream& out) {
                     writeFracmanRecordBody(out, polygon, spring->getFluidQuantity(field, &zero, 0),
                                            getLayer(first, true), normal);
                 }));
    }
    std::map<std::int64_t, QString> rows;
    if (!gatherRows(title, pack, rows)) return false;
    if (view_.rank != 0) return true;
    const int count = static_cast<int>(rows.size());
    // Only process 0 knows the total. It refuses here before a file is opened, while the other
    // processes have already returned true.
    if (count == 0) return refuse(QStringLiteral("There are no microcracks (broken springs) in the model."));
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    status(QStringLiteral("Start exporting microcracks..."), 0);
    emit kernel_.resetProgressBar(count);
    QTextStream& out = file.stream();
    writeFracmanHeader(out, field, count);
    int number = 0;
    // Numbers run from 1 in key order. Each text begins with a tab and continues the line after
    // its number.
    for (const auto& [key, row] : rows) out << "\t" << ++number << row;
    writeFracmanTrailer(out);
    return finishWithStatus(file, fracmanDoneText(count, "microcracks", field), count);
}

} // namespace voduzavavedur

// ---- Statistics per grid block ----

namespace voduzavavedur {

namespace {

// The export grid's zone that holds the centre (in the description's length unit), or null.
IZoneExport* zoneAt(IGrid* grid, const kavoro::DVect& centre, bool field) {
    // The grid works in metres, so a centre in feet is scaled before the search. Null is returned
    // both for a centre outside the grid and for a zone that cannot give export statistics.
    const int index = grid->findZone(field ? centre * units::kMetresPerFoot : centre);
    if (index < 0) return nullptr;
    return dynamic_cast<IZoneExport*>(grid->getZone(index));
}

QString quotedNames(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QStringLiteral("\"%1\"").arg(n);
    return quoted.join(QLatin1Char(','));
}

} // namespace

namespace {

QString gridStatisticsHeader(bool field) {
    // The permeability unit is chosen together with the conversion in writeGridRow, and the two
    // must be changed together.
    const QString perm = field ? QStringLiteral("(mD)") : QStringLiteral("(m2)");
    QStringList names{QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("k"),
                      QStringLiteral("Fracture Porosity")};
    // All nine components are named although the tensor is symmetric, so XY and YX carry the same
    // value in a row.
    for (const char* c : {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"})
        names << QStringLiteral("Permeability %1").arg(QString::fromLatin1(c)) + perm;
    names << (field ? QStringLiteral("Pressure(psi)") : QStringLiteral("Pressure(Pa)"))
          << QStringLiteral("Fluid Saturation");
    return quotedNames(names);
}

// The statistics of a zone as a row of the grid listing writes them.
struct ZoneCrackSums {
    // Volumes and permeability are sums over the zone's cracks and are divided by the zone's
    // volume only on writing. saturation is not printed; the distributed listing compares it with
    // the threshold.
    double crackVolume = 0.0, scaledVolume = 0.0, saturation = 0.0;
    double pressure = 0.0; // as written: average in the listing's unit
    kavoro::SymTensor permeability;
};

// One row of the grid statistics of the block with indexes ijk; zeros when data is null.
// volume is the zone's in m3, the unit of the crack volumes and of the permeability sums
// (m2 times m3) in both unit systems: porosity and saturation are ratios, and the
// permeability is m2, or mD in oil-field units.
void writeGridRow(QTextStream& out, const kavoro::Vector3<int>& ijk, const ZoneCrackSums* data, double volume, bool field) {
    // Turns m2 into millidarcy: 1e-15 m2 becomes about 1.013 mD.
    const double toMilliDarcy = field ? 1.013249966e15 : 1.0;
    out << ijk.x() << "," << ijk.y() << "," << ijk.z();
    if (!data) {
        // Twelve values follow the three indexes: porosity, nine permeabilities, pressure and
        // saturation. A change in the number of columns must be made here too. volume is not used
        // on this path, so callers pass 0.
        for (int z = 0; z < 12; ++z) out << ",0";
    } else {
        const kavoro::SymTensor& t = data->permeability;
        out << "," << data->crackVolume / volume;
        // The six stored components are spread over nine columns in the order of the header: row
        // X, row Y, row Z.
        for (double v : {t.xx(), t.xy(), t.xz(), t.xy(), t.yy(), t.yz(), t.xz(), t.yz(), t.zz()})
            out << "," << v * toMilliDarcy / volume;
        // The last column is the scaled crack volume as a share of the zone: 0.02 m3 in a zone of
        // 8 m3 is written as 0.0025.
        out << "," << data->pressure << "," << data->scaledVolume / volume;
    }
    out << "\n";
}

QString gridDoneText(qsizetype total, int mapped, int missed) {
    return QStringLiteral("\tTotal points on grid: %1.\n\tPoints mapped         %2.\n\tPoints Missed:        %3.\n"
                          "Finished exporting microcracks\n")
        .arg(total)
        .arg(mapped)
        .arg(missed);
}

// What one spring adds to the statistics of a zone, as it travels to process 0.
struct CrackShare {
    // Sent as a record of fixed size and cut apart again by sizeof on process 0, so its members
    // have to stay plain numbers. A pointer or a QString would mean nothing on another process.
    std::int64_t zone = 0;   // index of the zone in the export grid
    std::int64_t spring = 0; // index of the spring in the whole model
    double crackVolume = 0.0, scaledVolume = 0.0, pressure = 0.0, saturation = 0.0;
    double permeability[6] = {};
};

} // namespace

// Writes one row of crack statistics per centre. A centre outside the grid gives no row and is
// counted as missed; a block without data, or not above the threshold, gives a row of zeros.
bool ResultExporter::exportMicrocracksCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                              bool includeNaturalFractures, const double& apertureCap, bool subLattice,
                                              const double& connectivityThreshold, bool includeOpenFractures,
                                              const bool* canceled) {
    if (view_.mpiActive)
        return exportMicrocracksGridDistributed(fileName, centroids, includeNaturalFractures, apertureCap, subLattice,
                                                connectivityThreshold, includeOpenFractures);
    ExportFile file(fileName);
    if (!openListing(QString(), file, {.subLatticeAsked = subLattice, .fluidNetwork = true, .exportGrid = true}))
        return false;
    const bool field = imperial();
    // With the sub-lattice, the zones of its own export grid count its springs.
    IGrid* grid = view_.exportGrid;
    ILattice* lattice = view_.lattice;
    if (subLattice) {
        lattice = view_.subLattice;
        // The view may have to build the export grid of the sub-lattice on this call. An error in
        // that becomes a refusal of the listing instead of leaving the method.
        try {
            grid = view_.subLatticeExportGrid ? view_.subLatticeExportGrid() : nullptr;
        } catch (const kavoro::Exception& e) {
            return refuse(e.message());
        }
        if (!grid) return refuse(QStringLiteral("Unable to find the export grid of the sub-lattice."));
    }
    status(QStringLiteral("Start exporting microcracks..."), 0);
    emit kernel_.resetProgressBar(static_cast<int>(centroids.size()));
    QTextStream& out = file.stream();
    out << gridStatisticsHeader(field) << Qt::endl;

    // The zones are brought up to date once, before the loop reads their statistics.
    grid->updateZones();
    int mapped = 0, missed = 0;
    for (qsizetype n = 0; n < centroids.size(); ++n) {
        // A cancel adds a second status text, so the user sees that the file is incomplete as well
        // as who stopped it.
        if (n % 10000 == 0 && progressStep(static_cast<int>(n), canceled)) {
            status(QStringLiteral("Error processing sub-lattice microcrack export"), 0);
            return false;
        }
        const GridCentroid& c = centroids[n];
        IZoneExport* zone = zoneAt(grid, c.first, field);
        if (!zone) {
            ++missed;
            continue;
        }
        ++mapped;
        const IZoneData* data =
            zone->computeFluidData(lattice, field ? 1 : 0, includeNaturalFractures, &apertureCap, includeOpenFractures);
        // A saturation equal to the threshold also gives zeros, so with a threshold of 0 a dry
        // block is written as zeros. In the microcrack listing, by contrast, a value equal to the
        // threshold is kept.
        if (!data || connectivityThreshold >= data->getFluidSaturation()) {
            writeGridRow(out, c.second, nullptr, 0.0, field);
            continue;
        }
        // The statistics read the pore pressures in the listing's unit already (psi in
        // oil-field units), so their mean is written as it is.
        const ZoneCrackSums sums{data->getTotalCrackVolume(), data->getTotalScaledCrackVolume(),
                                 data->getFluidSaturation(), data->getAveragePressure(false),
                                 data->getPermeabilityTensor()};
        // The volume is asked for in m3 in both unit systems, to match the crack volumes it
        // divides.
        writeGridRow(out, c.second, &sums, zone->getVolume(false), field);
    }
    return finishWithStatus(file, gridDoneText(centroids.size(), mapped, missed), static_cast<int>(centroids.size()));
}

// Each process sends what its own springs add to each zone, and process 0 forms the sums and the
// means. Sending finished zone statistics would not do, because a zone on a box boundary holds
// springs of several processes and the same spring on more than one.
bool ResultExporter::exportMicrocracksGridDistributed(const QString& fileName, const QVector<GridCentroid>& centroids,
                                                      bool includeNaturalFractures, const double& apertureCap,
                                                      bool subLattice, const double& connectivityThreshold,
                                                      bool includeOpenFractures) {
    // The refusals before the gather give the same answer on every process: each holds the
    // same model description and builds the same grids from it.
    if (!view_.global || !view_.lattice) return false;
    if (subLattice && (!view_.subLatticeGrid || !view_.subLattice)) return refuse(QString::fromLatin1(kNoSubLattice));
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidNetwork));
    if (!view_.exportGrid) return refuse(QStringLiteral("Unable to find the export grid of the model."));
    // With the sub-lattice, the zones of its own export grid count its springs.
    ILattice* lattice = subLattice ? view_.subLattice : view_.lattice;
    IGrid* grid = view_.exportGrid;
    if (subLattice) {
        try {
            grid = view_.subLatticeExportGrid ? view_.subLatticeExportGrid() : nullptr;
        } catch (const kavoro::Exception& e) {
            return refuse(e.message());
        }
        if (!grid) return refuse(QStringLiteral("Unable to find the export grid of the sub-lattice."));
    }
    const QString title = QStringLiteral("Export microcracks");
    // The single contributions of a spring come from the lattice through this interface. A lattice
    // that lacks it cannot serve the distributed listing, which is refused on every process alike.
    const auto* quantities = dynamic_cast<const ILatticeZoneQuantities*>(lattice);
    const bool located = subLattice ? static_cast<bool>(view_.positionId) : static_cast<bool>(view_.springGlobalId);
    if (!view_.rankOfPoint || !located || !quantities) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the springs of the grid blocks."));
        return false;
    }
    const bool field = imperial();
    status(QStringLiteral("Start exporting microcracks..."), 0);
    if (subLattice) grid->updateZones();
    // A zone of this process holds the springs of this process that touch it.  Every spring
    // that the statistics count is sent, for each zone that holds it, by the process whose
    // box holds its midpoint, with a key that names it on every process: its index in the
    // whole model, or for a sub-lattice spring (whose nodes each process numbers its own way)
    // the identifier of its midpoint.  Process 0 sums each zone's shares in key order; for the
    // main lattice that is the order in which one process's zone holds them.
    const auto counted = [&](const ISpring* spring) {
        // Selects the springs that enter the statistics: broken ones and those marked as initial
        // cracks, or any spring if natural fractures are included, and in each case only fluid
        // nodes.
        return spring && (spring->isBroken() || spring->isInitialCrackPropagation() || includeNaturalFractures) &&
               spring->isFluidNode();
    };
    const auto midpoint = [&](const ISpring& spring) {
        return (lattice->getNodePosition(static_cast<int>(spring.getNode1Index()), false) +
                lattice->getNodePosition(static_cast<int>(spring.getNode2Index()), false)) *
               0.5;
    };
    // The keys of the springs counted, which are few.
    std::map<const ISpring*, std::int64_t> globalIndex;
    // First pass: notes each counted spring once, however many zones hold it. A sub-lattice spring
    // gets its final key at once; one of the main lattice gets -1 until the second pass finds its
    // index.
    for (int z = 0; z < grid->getZoneCount(); ++z)
        if (const auto* zone = dynamic_cast<const IZoneExport*>(grid->getZone(z)))
            for (const ISpring* spring : zone->getSprings())
                if (counted(spring)) globalIndex[spring] = subLattice ? view_.positionId(midpoint(*spring)) : -1;
    // Zones hold pointers and springGlobalId wants an index, so the spring list is walked once to
    // connect them. If no spring is counted, the walk is saved.
    for (int i = 0; !subLattice && i < lattice->getSpringCount() && !globalIndex.empty(); ++i) {
        const auto found = globalIndex.find(lattice->getSpring(i));
        if (found != globalIndex.end()) found->second = view_.springGlobalId(i);
    }
    QByteArray local;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const auto* zone = dynamic_cast<const IZoneExport*>(grid->getZone(z));
        if (!zone) continue;
        for (ISpring* spring : zone->getSprings()) {
            if (!counted(spring)) continue;
            const auto found = globalIndex.find(spring);
            // A key still at -1 means that the spring is not in the lattice's list. It is left
            // out, since several such springs in a zone would share one key and overwrite each
            // other.
            if (found == globalIndex.end() || (!subLattice && found->second < 0)) continue;
            // The same spring may be sent several times for different zones, but for each zone by
            // one process only.
            if (view_.rankOfPoint(midpoint(*spring)) != view_.rank) continue;
            CrackShare share;
            share.zone = z;
            share.spring = found->second;
            share.crackVolume = quantities->getCrackVolume(*spring);
            share.scaledVolume = quantities->getScaledCrackVolume(*spring);
            share.pressure = spring->getPorePressure(field);
            share.saturation = quantities->getFluidSaturation(*spring);
            kavoro::SymTensor permeability;
            // The tensor starts from zero for each spring, so what is copied below is the share of
            // this spring alone.
            spring->addPermeabilityContribution(lattice, &permeability, &apertureCap, includeOpenFractures);
            for (int k = 0; k < 6; ++k) share.permeability[k] = permeability[k];
            appendRecord(local, share);
        }
    }
    QByteArray all;
    QString reason;
    // A meeting point of all processes, also for one with no counted springs, which sends an empty
    // block.
    if (!gatherRecordsToRankZero(local, static_cast<int>(sizeof(CrackShare)), all, reason)) {
        warn(title + QStringLiteral(". ") + reason);
        return false;
    }
    if (view_.rank != 0) return true;
    std::map<std::pair<std::int64_t, std::int64_t>, CrackShare> shares;
    // The pair of zone and spring is the key, so a share that arrived twice is counted once. The
    // map also sorts the shares by zone and then by spring.
    for (const CrackShare& share : recordsOf<CrackShare>(all)) shares[{share.zone, share.spring}] = share;
    // The zones' sums, each from zero and in the order of the springs, as one process adds.
    struct Sums {
        int count = 0;
        double crackVolume = 0.0, scaledVolume = 0.0, pressure = 0.0, saturation = 0.0;
        kavoro::SymTensor permeability;
    };
    std::map<std::int64_t, Sums> zones;
    // Adding in key order matters because floating-point sums depend on the order: the result does
    // not change with the order in which the processes' records arrive.
    for (const auto& [key, share] : shares) {
        Sums& sums = zones[key.first];
        ++sums.count;
        sums.crackVolume += share.crackVolume;
        sums.scaledVolume += share.scaledVolume;
        sums.pressure += share.pressure;
        sums.saturation += share.saturation;
        for (int k = 0; k < 6; ++k) sums.permeability[k] += share.permeability[k];
    }
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    QTextStream& out = file.stream();
    out << gridStatisticsHeader(field) << "\n";
    int mapped = 0, missed = 0;
    for (const GridCentroid& c : centroids) {
        const IZoneExport* zone = zoneAt(grid, c.first, field);
        if (!zone) {
            ++missed;
            continue;
        }
        ++mapped;
        // The sums are stored by zone index and not by pointer, so the index is looked up again
        // with the same conversion to metres as in zoneAt.
        const auto found = zones.find(grid->findZone(field ? c.first * units::kMetresPerFoot : c.first));
        // A zone that no spring touches keeps zeros throughout.
        ZoneCrackSums row;
        if (found != zones.end()) {
            // The count is at least 1 for a zone in the map. Pressure and saturation become means
            // and the volumes stay sums: two cracks at 2 and 4 MPa with 0.01 m3 each give 3 MPa
            // and 0.02 m3.
            const Sums& sums = found->second;
            // The shares carry the pore pressures in the listing's unit already.
            row = ZoneCrackSums{sums.crackVolume, sums.scaledVolume, sums.saturation / sums.count,
                                sums.pressure / sums.count, sums.permeability};
        }
        // The same test as in the single-process listing, applied to the mean saturation.
        if (connectivityThreshold >= row.saturation)
            writeGridRow(out, c.second, nullptr, 0.0, field);
        else
            writeGridRow(out, c.second, &row, zone->getVolume(false), field);
    }
    return finishWithStatus(file, gridDoneText(centroids.size(), mapped, missed), static_cast<int>(centroids.size()));
}

namespace {

QString matrixGridHeader(bool field) {
    const QString unit = field ? QStringLiteral("(bbl/min)") : QStringLiteral("(m3/s)");
    return quotedNames({QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("k"),
                        QStringLiteral("Flow Rate Magnitude") + unit, QStringLiteral("Flow Rate X") + unit,
                        QStringLiteral("Flow Rate Y") + unit, QStringLiteral("Flow Rate Z") + unit});
}

// A row of the matrix grid: the flow rates (m3/s, bbl/min in oil-field units) through the
// block's three mid-planes, as the header names them.  The zone's matrix flow vector is per m2
// of block face; the rates are that vector times the faces' areas.
void writeMatrixGridRow(QTextStream& out, const kavoro::Vector3<int>& ijk, const kavoro::Cube<double>& block,
                        const kavoro::DVect& flowPerArea) {
    // The first rate column is the length of the vector whose components follow, so it is not the
    // sum of the three.
    const kavoro::DVect f = planeCrossingThroughFaces(block, flowPerArea);
    out << ijk.x() << "," << ijk.y() << "," << ijk.z() << "," << f.mag() << "," << f.x() << "," << f.y() << ","
        << f.z() << "\n";
}

// The numbers are written with group separators, as the L in the place markers asks.
QString matrixGridDoneText(qsizetype total, int mapped, int missed) {
    return QStringLiteral("\tTotal points on grid: %L1.\n\tPoints mapped         %L2.\n\tPoints Missed:        %L3.\n"
                          "Finished exporting matrix\n")
        .arg(total)
        .arg(mapped)
        .arg(missed);
}

// What one spring adds to the matrix flow of a zone, before the division by the face areas,
// as it travels to process 0.
struct MatrixShare {
    // Travels as raw bytes like CrackShare, so the same rule holds: plain numbers of fixed size
    // only.
    std::int64_t zone = 0;   // index of the zone in the export grid
    std::int64_t spring = 0; // index of the spring in the whole model
    double flow[3] = {};
};

} // namespace

// Writes the matrix flow of each block that contains a centre. Centres outside the grid give no
// row and are counted. There is no threshold here, so each block found gets its values.
bool ResultExporter::exportMatrixCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                         const bool* canceled) {
    if (view_.mpiActive) return exportMatrixGridDistributed(fileName, centroids);
    ExportFile file(fileName);
    if (!openListing(QString(), file, {.fluidNetwork = true, .exportGrid = true})) return false;
    const bool field = imperial();
    status(QStringLiteral("Start expoting matrix data..."), 0);
    emit kernel_.resetProgressBar(static_cast<int>(centroids.size()));
    QTextStream& out = file.stream();
    out << matrixGridHeader(field) << Qt::endl;
    int rows = 0, missed = 0;
    for (qsizetype n = 0; n < centroids.size(); ++n) {
        if (n % 10000 == 0 && progressStep(static_cast<int>(n), canceled)) return false;
        const GridCentroid& c = centroids[n];
        IZoneExport* zone = zoneAt(view_.exportGrid, c.first, field);
        if (!zone) {
            ++missed;
            continue;
        }
        // The zone returns its flow per face area, and the row writer turns it into rates through
        // the faces, using the same extent.
        writeMatrixGridRow(out, c.second, zone->getExtent(), zone->getMatrixFlowVector(view_.lattice, field));
        ++rows;
    }
    return finishWithStatus(file, matrixGridDoneText(centroids.size(), rows, missed),
                            static_cast<int>(centroids.size()));
}

// Collects for each zone the share of each spring before the division by the face areas. Such
// shares can simply be added on process 0, which divides once at the end.
bool ResultExporter::exportMatrixGridDistributed(const QString& fileName, const QVector<GridCentroid>& centroids) {
    // The refusals before the gather give the same answer on every process.
    if (!view_.global || !view_.lattice) return false;
    if (!view_.fluid) return refuse(QString::fromLatin1(kNoFluidNetwork));
    if (!view_.exportGrid) return refuse(QStringLiteral("Unable to find the export grid of the model."));
    const QString title = QStringLiteral("Export matrix");
    if (!view_.rankOfPoint || !view_.springGlobalId) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the springs of the grid blocks."));
        return false;
    }
    const bool field = imperial();
    ILattice* lattice = view_.lattice;
    status(QStringLiteral("Start expoting matrix data..."), 0);
    // A zone of this process holds the springs of this process that touch it, ghosts included.
    // Every spring is sent, for each zone that holds it, by the process whose box holds its
    // midpoint, with its index in the whole model; process 0 adds each zone's shares in that
    // order, as one process's zone holds them, and writes the rates as the single process does.
    std::unordered_map<const ISpring*, std::int64_t> owned;
    for (int i = 0; i < lattice->getSpringCount(); ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!spring) continue;
        const kavoro::DVect mid = (lattice->getNodePosition(static_cast<int>(spring->getEnd1()), false) +
                                   lattice->getNodePosition(static_cast<int>(spring->getEnd2()), false)) *
                                  0.5;
        if (view_.rankOfPoint(mid) == view_.rank) owned.emplace(spring, view_.springGlobalId(i));
    }
    IGrid* grid = view_.exportGrid;
    QByteArray local;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const IZone* zone = grid->getZone(z);
        if (!zone) continue;
        const kavoro::Cube<double> extent = zone->getExtent();
        for (const ISpring* spring : zone->getSprings()) {
            // A spring that is missing from the map belongs to another process, which sends it for
            // the same zone.
            const auto found = spring ? owned.find(spring) : owned.end();
            if (found == owned.end()) continue;
            // The share is computed from positions in metres, while the flow rate is already in
            // the listing's unit, so no conversion follows on process 0.
            const kavoro::DVect share =
                planeCrossingShare(extent, lattice->getNodePosition(static_cast<int>(spring->getEnd1()), false),
                                   lattice->getNodePosition(static_cast<int>(spring->getEnd2()), false),
                                   spring->getMatrixFlowRate(field));
            MatrixShare record;
            record.zone = z;
            record.spring = found->second;
            for (int k = 0; k < 3; ++k) record.flow[k] = share[k];
            appendRecord(local, record);
        }
    }
    QByteArray all;
    QString reason;
    if (!gatherRecordsToRankZero(local, static_cast<int>(sizeof(MatrixShare)), all, reason)) {
        warn(title + QStringLiteral(". ") + reason);
        return false;
    }
    if (view_.rank != 0) return true;
    std::map<std::pair<std::int64_t, std::int64_t>, MatrixShare> shares;
    // Keyed by zone and spring, so a repeated share replaces itself instead of being added twice.
    for (const MatrixShare& share : recordsOf<MatrixShare>(all)) shares[{share.zone, share.spring}] = share;
    std::map<std::int64_t, kavoro::DVect> sums;
    // Runs through the springs of a zone in ascending index, which makes the rounding of the sums
    // independent of the number of processes. A zone's sum starts as a zero vector.
    for (const auto& [key, share] : shares)
        sums[key.first] += kavoro::DVect(share.flow[0], share.flow[1], share.flow[2]);
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    QTextStream& out = file.stream();
    out << matrixGridHeader(field) << "\n";
    int rows = 0, missed = 0;
    for (const GridCentroid& c : centroids) {
        const IZoneExport* zone = zoneAt(grid, c.first, field);
        if (!zone) {
            ++missed;
            continue;
        }
        const auto found = sums.find(grid->findZone(field ? c.first * units::kMetresPerFoot : c.first));
        // A block in the grid without any spring gets a row of zero rates.
        const kavoro::DVect summed = found != sums.end() ? found->second : kavoro::DVect();
        // Divides the sum by the face areas, which writeMatrixGridRow multiplies in again. This
        // detour lets the distributed and the single listing share one row writer.
        writeMatrixGridRow(out, c.second, zone->getExtent(), planeCrossingPerArea(zone->getExtent(), summed));
        ++rows;
    }
    return finishWithStatus(file, matrixGridDoneText(centroids.size(), rows, missed),
                            static_cast<int>(centroids.size()));
}

} // namespace voduzavavedur

// ---- Pipes ----

namespace voduzavavedur {

namespace {

// One pipe of a distributed listing, as it travels to process 0.
struct PipeRecord {
    // The two identifiers name the pipe on every process, whichever way round it holds the ends.
    // They serve for ownership and for the key and are not printed.
    std::int64_t first = 0, second = 0; // global identifiers of the end fluid joints
    double x = 0.0, y = 0.0, z = 0.0;   // midpoint (display units)
    double flow = 0.0, aperture = 0.0;
    // A fixed array instead of a text, so that the record can be sent as bytes. It starts filled
    // with zeros, which supplies the terminator for shorter names.
    char cluster[24] = {}; // zero-terminated, at most 23 characters
};

// Shared by both variants, so the columns are the same whether the values come from a pipe or from
// a record.
void writePipeRow(QTextStream& out, const QString& cluster, const kavoro::DVect& mid, double flow, double aperture) {
    out << cluster << ", " << mid.x() << ", " << mid.y() << ", " << mid.z() << ", " << flow << ", " << aperture << "\n";
}

} // namespace

// Lists the active pipes whose two joints exist, each at the midpoint of its joints. The
// single-process part comes first and returns; what follows it runs only in a distributed run.
bool ResultExporter::exportPipes(const QString& fileName) {
    const bool distributed = view_.mpiActive;
    if (distributed && (!view_.rankOfPoint || !view_.fjointGlobalId)) {
        warn(QStringLiteral("Export pipes: the MPI domain of the run cannot locate the fluid joints."));
        return false;
    }
    const bool field = imperial();
    const char* header = field ? "cluster,x(ft), y(ft), z(ft), Flow Rate(bbl/min), Aperture(in)"
                               : "cluster,x(m), y(m), z(m), Flow Rate(m3/sec), Aperture(m)";
    const auto clusterText = [&](const IPipe& pipe) {
        const ICluster* cluster = pipe.getCluster();
        return cluster ? QStringLiteral("\"%1\"").arg(model_->clusterDisplayName(cluster->getPrintableIndex(), 0))
                       : QString();
    };
    const auto noFluid = [&] {
        warn(
            QStringLiteral("Export pipes: Unable to find 'Fluid Joint Container'.\nMake sure that you have Fluid "
                           "Option ON."));
        return false;
    };

    if (!distributed) {
        ExportFile file(fileName);
        QString message;
        if (!exportCheck(QStringLiteral("Export fluid elements"), file, message)) return false;
        // In a single process the file is open by now, but it is not committed when the network is
        // missing.
        if (!view_.fluid) return noFluid();
        QTextStream& out = file.stream();
        out << header << Qt::endl;
        for (int i = 0; i < view_.fluid->getPipeCount(); ++i) {
            const IPipe* pipe = view_.fluid->getPipe(i);
            if (!pipe || !pipe->isActive() || !pipe->getFJoint1() || !pipe->getFJoint2()) continue;
            const kavoro::DVect mid =
                (pipe->getFJoint1()->getPosition(field) + pipe->getFJoint2()->getPosition(field)) * 0.5;
            writePipeRow(out, clusterText(*pipe), mid, pipe->getFlowRate(field), pipe->getAperture(field));
        }
        return finish(file);
    }

    // Every process holds the same model, so these answers agree on every process.
    if (!view_.global || !view_.lattice) return false;
    if (!view_.fluid) return noFluid();
    // A pipe belongs to the process whose box holds its end of the smaller global identifier,
    // so a pipe whose ends lie in two boxes is sent by exactly one process.
    QByteArray local;
    for (int i = 0; i < view_.fluid->getPipeCount(); ++i) {
        const IPipe* pipe = view_.fluid->getPipe(i);
        if (!pipe || !pipe->isActive() || !pipe->getFJoint1() || !pipe->getFJoint2()) continue;
        const IFJoint* a = pipe->getFJoint1();
        const IFJoint* b = pipe->getFJoint2();
        PipeRecord record;
        // Identifiers of the whole model are needed here, because a joint's own id is translated
        // from this process's numbering.
        record.first = view_.fjointGlobalId(a->getId());
        record.second = view_.fjointGlobalId(b->getId());
        // With the identifiers 12 and 7, the second joint owns the pipe and its box decides who
        // sends it. Each process that holds the pipe reaches the same answer without asking the
        // others.
        const IFJoint* owner = record.first <= record.second ? a : b;
        if (view_.rankOfPoint(owner->getPosition(false)) != view_.rank) continue;
        const kavoro::DVect mid = (a->getPosition(field) + b->getPosition(field)) * 0.5;
        record.x = mid.x();
        record.y = mid.y();
        record.z = mid.z();
        record.flow = pipe->getFlowRate(field);
        record.aperture = pipe->getAperture(field);
        // A name is cut to 23 Latin-1 characters, its quotation marks included, to leave the last
        // byte of the array for the terminator.
        const QByteArray text = clusterText(*pipe).toLatin1().left(23);
        std::memcpy(record.cluster, text.constData(), static_cast<std::size_t>(text.size()));
        appendRecord(local, record);
    }
    QByteArray all;
    QString reason;
    if (!gatherRecordsToRankZero(local, static_cast<int>(sizeof(PipeRecord)), all, reason)) {
        warn(QStringLiteral("Export pipes: ") + reason);
        return false;
    }
    if (view_.rank != 0) return true;
    std::map<std::pair<std::int64_t, std::int64_t>, PipeRecord> rows;
    for (PipeRecord record : recordsOf<PipeRecord>(all)) {
        // Makes certain of a terminator before the array is read as text.
        record.cluster[23] = '\0';
        // The smaller identifier comes first in the key, so the same pipe held the other way round
        // falls on the same row. The file is ordered by these pairs.
        rows[{std::min(record.first, record.second), std::max(record.first, record.second)}] = record;
    }
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(QStringLiteral("Export fluid elements"), file, message)) return false;
    QTextStream& out = file.stream();
    out << header << Qt::endl;
    for (const auto& [key, r] : rows)
        writePipeRow(out, QString::fromLatin1(r.cluster), kavoro::DVect(r.x, r.y, r.z), r.flow, r.aperture);
    return finishWithStatus(file, QStringLiteral("Finished exporting pipes. %1 pipes exported").arg(rows.size()),
                            view_.lattice->getSpringCount());
}

// Writes the nodes of the boreholes and then one row per cluster. In a distributed run the shares
// of the processes are added first; in a single process shares stays empty and the clusters print
// their own values.
bool ResultExporter::exportClusters(const QString& fileName) {
    const bool distributed = view_.mpiActive;
    if (distributed && !view_.rankOfPoint) {
        warn(QStringLiteral("Export clusters. The MPI domain of the run cannot locate the springs."));
        return false;
    }
    // Every process holds every cluster, in one order, with the values that the run keeps the
    // same on every process.  Its share holds what a process keeps for its own part only: the
    // joints it owns (inside, on the surface, on the first path), the springs, the leak-off of
    // its joints and the pressure drops of its boundary pipes (each divided by the cluster's
    // whole pipe count), which process 0 adds up.  The joint and pipe counts that the model
    // took when it was built are the whole cluster's on every process: process 0's stand.
    std::vector<ClusterListingShare> shares;
    if (distributed) {
        if (!view_.global || !view_.lattice) return false;
        ILattice* lattice = view_.lattice;
        // A spring (a process keeps those across its faces too) counts on the process whose
        // box holds its midpoint, as in the matrix listing.
        const auto ownSprings = [&](const QVector<ISpring*>& springs) {
            // Counts the springs of the list whose midpoint lies in this process's box, so the
            // counts of all processes add up to the cluster's number without double counting.
            std::int64_t own = 0;
            for (const ISpring* spring : springs) {
                if (!spring) continue;
                const kavoro::DVect mid =
                    (lattice->getNodePosition(static_cast<int>(spring->getNode1Index()), false) +
                     lattice->getNodePosition(static_cast<int>(spring->getNode2Index()), false)) *
                    0.5;
                if (view_.rankOfPoint(mid) == view_.rank) ++own;
            }
            return own;
        };
        QByteArray local;
        for (const ICluster* cluster : lattice->getClusters()) {
            if (!cluster) continue;
            // The cluster fills in its own share; the two spring counts are then set from the
            // midpoint rule.
            ClusterListingShare share = cluster->listingShare();
            share.springsInside = ownSprings(cluster->getSpringsInside());
            share.springsIntersecting = ownSprings(cluster->getSpringsIntersecting());
            appendRecord(local, share);
        }
        QByteArray all;
        QString reason;
        if (!gatherRecordsToRankZero(local, static_cast<int>(sizeof(ClusterListingShare)), all, reason)) {
            warn(QStringLiteral("Export clusters. ") + reason);
            return false;
        }
        if (view_.rank != 0) return true;
        // Process by process, process 0 first; each process's records in cluster order.
        const std::vector<ClusterListingShare> records = recordsOf<ClusterListingShare>(all);
        std::size_t clusters = 0;
        // Counts the clusters exactly as they were sent, without null entries. The same rule of
        // skipping them applies again when the rows are printed, so the positions stay in step.
        for (const ICluster* cluster : lattice->getClusters())
            if (cluster) ++clusters;
        // Each process must have sent one record per cluster, so the total is a multiple of their
        // number. Any remainder means that the records cannot be assigned.
        if (clusters != 0 && records.size() % clusters != 0) {
            warn(QStringLiteral("Export clusters. The processes of the run hold different clusters."));
            return false;
        }
        shares.assign(clusters, ClusterListingShare{});
        for (std::size_t c = 0; c < clusters; ++c) {
            // The first records are those of process 0. Its joint and pipe counts are copied and
            // not added, because each process already holds the full number.
            shares[c].fluidJoints = records[c].fluidJoints;
            shares[c].pipes = records[c].pipes;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ClusterListingShare& part = records[i];
            // With 3 clusters and 2 processes there are 6 records, and record 4 belongs to cluster
            // 1 (4 % 3), sent by process 1. This depends on all processes sending their clusters
            // in the same order.
            ClusterListingShare& sum = shares[i % clusters];
            sum.springsInside += part.springsInside;
            sum.springsIntersecting += part.springsIntersecting;
            sum.fJointsInside += part.fJointsInside;
            sum.fJointsInOut += part.fJointsInOut;
            sum.pathOneFJoints += part.pathOneFJoints;
            sum.totalCarterLeakoff += part.totalCarterLeakoff;
            sum.pressureDrop += part.pressureDrop;
        }
    }

    // In a distributed run only process 0 gets this far, as the others returned after sending
    // their shares.
    ExportFile file(fileName);
    QString message;
    if (!exportCheck(QStringLiteral("Export clusters"), file, message)) return false;
    const bool field = imperial();
    QTextStream& out = file.stream();
    // The wellbore's nodes hold the pressures and rates summed over the processes.
    if (const IFBoreholeContainer* wellbore = view_.wellbore) {
        out << "Borehole logic:\n"
            << (field ? "Borehole, x(ft), y(ft), z(ft), Pressure(psi), Injection Rate(bbl/min)"
                      : "Borehole, x(m), y(m), z(m), Pressure(Pa), Injection Rate(m3/s)")
            << "\n";
        for (int b = 0; b < wellbore->getBoreholeCount(); ++b) {
            // The borehole's number stands only before its first node. Further nodes begin with a
            // comma, which leaves that column empty in their rows.
            out << b + 1;
            // The wellhead node feeds no cluster and is not listed.
            const IFluidBorehole* borehole = wellbore->getBorehole(b);
            // A missing borehole or one without nodes gives a null head; the loop is then skipped
            // and the block holds just its number.
            const IFluidBHNode* head = borehole ? borehole->getFirstNode() : nullptr;
            bool listed = false;
            for (const IFluidBHNode* node = head ? head->getNext() : nullptr; node; node = node->getNext()) {
                const kavoro::DVect p = node->getPosition(field);
                out << ", " << p.x() << ", " << p.y() << ", " << p.z() << ", " << node->getPressure(field) << ", "
                    << node->getFlowRate(field) << "\n";
                listed = true;
            }
            // Every block ends with an empty line, also one that lists no node.
            if (!listed) out << "\n";
            out << "\n";
        }
    }
    out << "Lattice clusters:\n";
    bool first = true;
    std::size_t index = 0;
    for (const ICluster* cluster : view_.lattice->getClusters()) {
        if (!cluster) continue;
        // The header is printed by the first cluster found, so a lattice without clusters gets the
        // section title alone.
        if (first) cluster->printCsvHeader(field, out);
        first = false;
        // The position in shares advances only for clusters that are printed, matching the count
        // taken above.
        if (distributed)
            cluster->printCsvRow(field, shares[index++], out);
        else
            cluster->printCsvRow(field, out);
        out << "\n";
    }
    return finish(file);
}

} // namespace voduzavavedur

namespace voduzavavedur {

// Writes the joint sets of the description as FRACMAN fractures. They come from the input and not
// from the running fluid network; openListing still asks for a running model and its lattice.
bool ResultExporter::exportFluidElementsToFracman(const QString& fileName, bool useGlobalCoordinates,
                                                  const bool* canceled) {
    ExportFile file(fileName);
    if (!openListing(QString(), file, {})) return false;
    const bool field = imperial();
    // A statistical set stands for one drawn fracture, while the FRACMAN and rectangle sets bring
    // a list of their own. Sets of other kinds add nothing, as they write no record below.
    int count = 0;
    for (const JointSet* set : model_->jointSets) {
        if (dynamic_cast<const JointSetStat*>(set))
            ++count;
        else if (const auto* f = dynamic_cast<const JointSetFracman*>(set))
            count += static_cast<int>(f->fractures.size());
        else if (const auto* r = dynamic_cast<const JointSetRect*>(set))
            count += static_cast<int>(r->fractures.size());
    }
    status(QStringLiteral("Start exporting pre-existing joints..."), 0);
    emit kernel_.resetProgressBar(count);
    const double toRadians = 1.0 / kDegreesPerRadian;
    // The azimuth is added to the dip direction when world coordinates are asked for: a direction
    // of 90 with an azimuth of 30 is drawn at 120 degrees.
    const double turn = useGlobalCoordinates ? model_->azimuth * toRadians : 0.0;
    QTextStream& out = file.stream();
    writeFracmanHeader(out, field, count);
    QVector<kavoro::DVect> polygon;
    int number = 0;
    // Writes the polygons of a set with their vertices as they stand in the description;
    // useGlobalCoordinates does not move them. The layer is the same for the whole set.
    const auto writeFractures = [&](const QVector<FracturePolygon>& fractures, const QString& layer) {
        for (const FracturePolygon& f : fractures) {
            if (f.vertices.isEmpty()) continue;
            kavoro::DVect normal;
            // The first three vertices define the plane. The normal is their cross product and is
            // not scaled to length 1; with fewer than three vertices it stays zero.
            if (f.vertices.size() >= 3) {
                const kavoro::DVect &a = f.vertices[0], &b = f.vertices[1], &c = f.vertices[2];
                normal = (b - a).cross(b - c);
            }
            // The aperture of these fractures is converted from metres to inches for oil-field
            // units, whereas that of a statistical set below is written as drawn.
            writeFracmanRecord(out, number, f.vertices, field ? f.aperture * kInchesPerMetre : f.aperture, layer,
                               normal);
            ++number;
        }
    };
    for (std::size_t i = 0; i < model_->jointSets.size(); ++i) {
        if (i % 10000 == 0 && progressStep(static_cast<int>(i), canceled)) return false;
        const JointSet* set = model_->jointSets[i];
        ++number;
        // The layer is that of the set's centre in the model frame.
        const QString layer = getLayer(set->referencePoint, true);
        const kavoro::DVect centre = toWorld(set->referencePoint, useGlobalCoordinates);
        if (const auto* stat = dynamic_cast<const JointSetStat*>(set)) {
            const double dip = stat->dipAngle.val() * toRadians;
            const double dipDirection = stat->dipDirection.val() * toRadians + turn;
            const kavoro::DVect normal = kavoro::Orientation3::getNormFromDipDD(dip, dipDirection);
            // Sizes and apertures are drawn in the description's units, the units of the file.
            double size = stat->radius.ranValue();
            // A radius of 0 stands for a joint that cuts through the whole model. One and a half
            // times the largest dimension covers it: a model of 100 by 60 by 40 gives 150.
            if (size == 0.0) size = 1.5 * std::max({model_->length, model_->height, model_->width});
            // Sixteen corners approximate a disc here, whereas the microcrack exports draw squares
            // with four.
            Util::createPoligon(polygon, centre, normal, size, 16);
            writeFracmanRecord(out, number, polygon, stat->getAperture().ranValue(), layer, normal);
        } else if (const auto* fracman = dynamic_cast<const JointSetFracman*>(set)) {
            writeFractures(fracman->fractures, layer);
        } else if (const auto* rect = dynamic_cast<const JointSetRect*>(set)) {
            writeFractures(rect->fractures, layer);
        } else if (dynamic_cast<const JointSetDFN*>(set)) {
            status(QStringLiteral("DFN joint is not supported!"), static_cast<int>(i));
        } else if (dynamic_cast<const JointSetDXF*>(set)) {
            status(QStringLiteral("DXF joint is not implemeted in ZV!"), static_cast<int>(i));
        }
    }
    writeFracmanTrailer(out);
    return finishWithStatus(file, fracmanDoneText(count, "fluid elements", field), count);
}

} // namespace voduzavavedur
