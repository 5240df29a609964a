/*
 * Edits one history of the model, or makes a new one, by way of one radio button per history type.
 * The table from typeButtons ties each button to its type codes and its category; loading, storing
 * and the enabling of the group boxes all read that table. The constructor fills the cluster,
 * stage and layer lists first, then loads the record, which selects entries in them, and connects
 * the change marks last. Save builds a complete record from the widgets and appends it or
 * overwrites the row it came from.
 */
#include "historydlg.h"

#include "injectionsequenceitems.h"
#include "ui_historydlg.h"
#include "datasetchanges.h"

#include "modeldata/modeldata.h"

#include <QDoubleValidator>

#include <algorithm>
#include <cmath>
#include <vector>

using voduzavavedur::History;

// The kinds of history type, which the dialog's type buttons carry (a namespace of its own, not the
// file's anonymous one, since a member of the dialog's class holds them).
namespace historytypes {
// The category says which further choices a type needs: showGroups enables the group boxes by it,
// and loadRecord and storeRecord use it to decide whether axis, cluster or stage apply.
enum class Category { PointVector, Point, Whole, StimulatedArea, FractureArea, Cluster, Stage };
} // namespace historytypes

namespace {

using historytypes::Category;

// The whole-model types of which the model may hold one history each.
constexpr int kOnceOnly[] = {9, 10, 12, 19, 25, 30, 37, 38, 39};

// A perforation segment lists at most this many tunnels, so that a segment with an absurd
// tunnel density cannot stall the dialog.
constexpr int kMaxTunnels = 100000;

// Scientific notation has to be accepted because loadRecord writes the coordinates in that form.
// The validator is a child of the edit and is deleted with it.
void attachValidator(QLineEdit* edit) {
    auto* validator = new QDoubleValidator(-1e15, 1e15, 14, edit);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    edit->setValidator(validator);
}

// Eight decimals after the leading digit give nine significant digits: 1234.5 becomes
// 1.23450000e+03.
QString exponent(double value) { return QStringLiteral("%1").arg(value, 0, 'e', 8); }

} // namespace

// One row of the type table. The codes of a point-vector type must stand in X, Y, Z order, because
// the position in the list is taken as the axis number.
struct HistoryDlg::TypeButton {
    QRadioButton* button;
    std::vector<int> codes;  // one code, or the X, Y and Z codes of a point-vector type
    Category category;
};

// The list is built anew on each call and points at the buttons of the form. Each code belongs to
// one button only, so a record's type leads back to a single button. A new type needs a row here
// and a toggled slot that calls showGroups, or the group boxes would not follow its button.
std::vector<HistoryDlg::TypeButton> HistoryDlg::typeButtons() const {
    return {
        {ui_->historyApertureRbt, {42}, Category::Point},
        {ui_->historyCalibrationForceRbt, {11}, Category::Whole},
        {ui_->historyClustAvgFluidVelocityRbt, {34}, Category::Cluster},
        {ui_->historyClusterFlowRateRbt, {26}, Category::Cluster},
        {ui_->historyMacrocrackAreaRbt, {23}, Category::FractureArea},
        {ui_->historyClusterPlacedProppantRbt, {47}, Category::Cluster},
        {ui_->historyClusterPressureRbt, {13}, Category::Cluster},
        {ui_->historyClusterPressureDropRbt, {41}, Category::Cluster},
        {ui_->historyClusterVolumeRbt, {31}, Category::Cluster},
        {ui_->historyClusterVolumeChangeRbt, {43}, Category::Cluster},
        {ui_->historyCracksRbt, {12}, Category::Whole},
        {ui_->historyDisplacementRbt, {4, 5, 6}, Category::PointVector},
        {ui_->historyFlowRateRbt, {8}, Category::Point},
        {ui_->historyFluidPressureRbt, {7}, Category::Point},
        {ui_->historyFluidSubStepCountRbt, {37}, Category::Whole},
        {ui_->historyFluidTimeStepRbt, {25}, Category::Whole},
        {ui_->historyMatrixPorePressureRbt, {16}, Category::Point},
        {ui_->historyShearVolumeRbt, {19}, Category::Whole},
        {ui_->historyStageInjectedVolumeRbt, {48}, Category::Stage},
        {ui_->historyStageInjectedProppantRbt, {49}, Category::Stage},
        {ui_->historyStagePlacedProppantRbt, {50}, Category::Stage},
        {ui_->historyStageRelUbalVolRbt, {33}, Category::Stage},
        {ui_->historyStageUbalVolRbt, {32}, Category::Stage},
        {ui_->historyStageVolumeRbt, {51}, Category::Stage},
        {ui_->historyStageFeVolumeChangeRbt, {44}, Category::Stage},
        {ui_->historystimulatedAreaTensionRbt, {20}, Category::StimulatedArea},
        {ui_->historystimulatedAreaShearRbt, {21}, Category::StimulatedArea},
        {ui_->historystimulatedAreaTotalRbt, {22}, Category::StimulatedArea},
        {ui_->historyTemperatureRbt, {17}, Category::Point},
        {ui_->historyTimeFluidCycleRbt, {38}, Category::Whole},
        {ui_->historyTimeMechanicalCycleRbt, {39}, Category::Whole},
        {ui_->historyTotalCarterLeakoffClusterRbt, {35}, Category::Cluster},
        {ui_->historyTotalCarterLeakoffStageRbt, {36}, Category::Stage},
        {ui_->historyTotalDisplacementRbt, {27, 28, 29}, Category::PointVector},
        {ui_->historyInflowRbt, {10}, Category::Whole},
        {ui_->historyOutflowRbt, {9}, Category::Whole},
        {ui_->historyTotalVolumeRbt, {30}, Category::Whole},
        {ui_->historyVelocityRbt, {1, 2, 3}, Category::PointVector},
    };
}

HistoryDlg::HistoryDlg(bool editable, voduzavavedur::ModelData* model, int row, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::HistoryDlgClass>()), model_(model), row_(row) {
    ui_->setupUi(this);
    ui_->historySaveBt->setEnabled(editable);
    for (QLineEdit* edit : {ui_->historyRefEastEdt, ui_->historyRefNorthEdt, ui_->historyRefUpEdt}) attachValidator(edit);
    // The lists must be filled before loadRecord, which looks up the record's cluster, stage and
    // layer in them.
    buildClusterAndStageLists();
    buildLayerList();
    const bool known = row >= 0 && static_cast<std::size_t>(row) < model->histories.size();
    if (!known) {
        // A row outside the list counts as a new history. Setting row_ to -1 makes Save append
        // instead of writing to an index that does not exist.
        row_ = -1;
        ui_->historyVelocityRbt->setChecked(true);
        ui_->historyXDirectionRbt->setChecked(true);
    } else {
        loadRecord(model->histories[static_cast<std::size_t>(row)]);
    }
    // A once-only type that some history already uses cannot be chosen again. This includes the
    // record being edited: its button is disabled but stays checked, so Save still keeps the type.
    // Code 11 also concerns the whole model but is not in the list, so it may occur repeatedly.
    for (const History& h : model->histories) {
        if (std::find(std::begin(kOnceOnly), std::end(kOnceOnly), int(h.type)) == std::end(kOnceOnly)) continue;
        for (const TypeButton& t : typeButtons())
            if (t.codes.front() == int(h.type)) t.button->setEnabled(false);
    }
    // Every change of type, axis, name or point marks the dataset as modified at once.
    const auto changed = [] { DatasetChanges::markChanged(); };
    // The connections come after loading because textChanged also fires when code sets a text, and
    // merely opening a record would then mark the dataset. The buttons use clicked, which
    // setChecked does not trigger.
    for (const TypeButton& t : typeButtons()) connect(t.button, &QAbstractButton::clicked, this, changed);
    for (QRadioButton* axis : {ui_->historyXDirectionRbt, ui_->historyYDirectionRbt, ui_->historyZDirectionRbt})
        connect(axis, &QAbstractButton::clicked, this, changed);
    for (QLineEdit* edit : {ui_->historyNameTxt, ui_->historyRefEastEdt, ui_->historyRefNorthEdt, ui_->historyRefUpEdt})
        connect(edit, &QLineEdit::textChanged, this, changed);
    // The toggled slots run only when a state really changes, so a button that was already checked
    // in the form would leave the groups unset. The same goes for the layer list below.
    showGroups();
    ui_->saLayersCb->setEnabled(ui_->saByLayerChb->isChecked());
}

HistoryDlg::~HistoryDlg() = default;

// Fills both combo boxes from the boreholes. The text is for the user and the item data is a key
// of borehole, segment and cluster or tunnel number, all counted from 1: the third cluster in the
// first segment of the second borehole is 2-1-3. loadRecord and storeRecord rely on this format
// staying equal to the saved clusterIndex.
void HistoryDlg::buildClusterAndStageLists() {
    QComboBox* clusters = ui_->clusterIndexCb;
    QComboBox* stages = ui_->stagesCb;
    const auto addStage = [stages](const QString& text, const QString& key) {
        // A stage can span several clusters or segments but is listed once, with the key of the
        // first place it was found.
        if (stages->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) stages->addItem(text, key);
    };
    const auto addCluster = [this, clusters](const QString& key) {
        clusters->addItem(model_->clusterDisplayName(key, 0), key);
    };
    int boreholeNumber = 0;
    for (const voduzavavedur::ZvBorehole& borehole : model_->boreholes) {
        // Both counters advance for every borehole and segment, even one that adds no entries, so
        // that the numbers in a key remain true positions in the model.
        ++boreholeNumber;
        int segmentNumber = 0;
        for (const voduzavavedur::Segment& segment : borehole.segments) {
            ++segmentNumber;
            const auto key = [&](int third) {
                return QStringLiteral("%1-%2-%3").arg(boreholeNumber).arg(segmentNumber).arg(third);
            };
            const QString tunnelStage = QStringLiteral("%1-%2").arg(boreholeNumber).arg(segment.stageName);
            switch (segment.type) {
            case voduzavavedur::Segment::NoCompletion:
                for (int c = 1; c <= static_cast<int>(segment.clusters.size()); ++c) addCluster(key(c));
                break;
            case voduzavavedur::Segment::OpenHole:
                // An open hole counts as a single cluster, so its third number is 1.
                addCluster(key(1));
                addStage(tunnelStage, key(1));
                break;
            case voduzavavedur::Segment::PerforationTunnels: {
                // A segment without a positive tunnel density has no tunnels.
                if (!(segment.tunnelsPerLength > 0.0) || !std::isfinite(segment.tunnelsPerLength)) break;
                const double spacing = 1.0 / segment.tunnelsPerLength;
                const double length = (segment.end() - segment.start()).mag();
                int tunnel = 1;
                // Tunnels sit in the middle of equal spacings. A density of 2 over a length of 1.8
                // gives a spacing of 0.5 and positions 0.25, 0.75, 1.25 and 1.75, so four tunnels.
                for (double position = spacing / 2.0; position < length && tunnel <= kMaxTunnels; position += spacing) {
                    addCluster(key(tunnel));
                    addStage(tunnelStage, key(tunnel));
                    ++tunnel;
                }
                break;
            }
            default:
                break;
            }
            // This part runs for every completion type. The stage text begins with the borehole's
            // name, or with its number if it has none: stage S1 in the second borehole reads 2-S1
            // when unnamed. That is the form of tunnelStage too, so addStage then keeps a single
            // entry for both.
            int clusterNumber = 0;
            for (const voduzavavedur::Cluster& cluster : segment.clusters) {
                ++clusterNumber;
                const QString text = borehole.name.isEmpty()
                                         ? QStringLiteral("%1-%2").arg(boreholeNumber).arg(cluster.stageName)
                                         : borehole.name + QLatin1Char('-') + cluster.stageName;
                addStage(text, key(clusterNumber));
            }
        }
    }
}

// The item data is the seam's index in the model, with -1 for the main rock, while the text counts
// from 1: seam 0 is shown with number 1.
void HistoryDlg::buildLayerList() {
    ui_->saLayersCb->addItem(QStringLiteral("(0 - Main Rock)"), -1);
    for (std::size_t i = 0; i < model_->seams.size(); ++i) {
        // A seam has no name of its own: its rock material names it.
        const QString name = QString::fromStdString(model_->seams[i]->getMaterial());
        ui_->saLayersCb->addItem(QStringLiteral("%1 - %2").arg(i + 1).arg(name), static_cast<int>(i));
    }
}

// With no button checked the category stays Whole, which enables none of the groups. That is the
// state loadRecord leaves for a type without a button.
void HistoryDlg::showGroups() {
    Category category = Category::Whole;
    for (const TypeButton& t : typeButtons())
        if (t.button->isChecked()) category = t.category;
    ui_->axisDirectionGb->setEnabled(category == Category::PointVector);
    ui_->referencePointGb->setEnabled(category == Category::PointVector || category == Category::Point);
    ui_->stumulatedAreaGb->setEnabled(category == Category::StimulatedArea);
    ui_->layersGb->setEnabled(category == Category::StimulatedArea || category == Category::FractureArea);
    ui_->clusterIndexGb->setEnabled(category == Category::FractureArea || category == Category::Cluster);
    ui_->microcrackAreaGb->setEnabled(category == Category::FractureArea);
    ui_->stageGb->setEnabled(category == Category::Stage);
}

void HistoryDlg::loadRecord(const History& r) {
    ui_->historyNameTxt->setText(r.name);
    ui_->historyRefEastEdt->setText(exponent(r.referencePoint.x()));
    ui_->historyRefNorthEdt->setText(exponent(r.referencePoint.y()));
    ui_->historyRefUpEdt->setText(exponent(r.referencePoint.z()));
    // The one code covers two choices: 0 is connected only, 1 propped only, 2 both. storeRecord
    // reverses this.
    ui_->saConnInjectionPointsRbt->setChecked(r.stimulatedAreaType == 0 || r.stimulatedAreaType == 2);
    ui_->saProppedRbt->setChecked(r.stimulatedAreaType == 1 || r.stimulatedAreaType == 2);
    ui_->saByLayerChb->setChecked(r.accumulateByLayer);
    // findData gives -1 for a layer that is not in the list; the entry for the main rock at index
    // 0 is then selected.
    ui_->saLayersCb->setCurrentIndex(std::max(0, ui_->saLayersCb->findData(r.stimulatedAreaLayer)));
    ui_->includePreExistingJointsCkb->setChecked(r.includePreExistingJoints);
    ui_->microcrackAreaCkb->setChecked(r.macrocrackAreaMethod);
    // Zero means that the type has a button; storeRecord starts from this value.
    unlistedCode_ = 0;
    bool listed = false;
    for (const TypeButton& t : typeButtons()) {
        const auto at = std::find(t.codes.begin(), t.codes.end(), int(r.type));
        if (at == t.codes.end()) continue;
        listed = true;
        t.button->setChecked(true);
        if (t.category == Category::PointVector) {
            QRadioButton* axes[] = {ui_->historyXDirectionRbt, ui_->historyYDirectionRbt, ui_->historyZDirectionRbt};
            // The position of the code is the axis: type 5 in {4, 5, 6} is position 1 and checks
            // Y.
            axes[at - t.codes.begin()]->setChecked(true);
        }
        if (t.category == Category::Cluster || t.category == Category::FractureArea)
            ui_->clusterIndexCb->setCurrentIndex(ui_->clusterIndexCb->findData(r.clusterIndex));
        if (t.category == Category::Stage)
            ui_->stagesCb->setCurrentIndex(
                ui_->stagesCb->findText(r.stageName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    if (!listed && r.type != History::NoType) {
        // A type without a button (the average viscosity): no button is checked, and Save
        // keeps the type unless the user picks one.
        unlistedCode_ = r.type;
        for (const TypeButton& t : typeButtons()) {
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusiveness is lifted for the moment and restored straight after.
            t.button->setAutoExclusive(false);
            t.button->setChecked(false);
            t.button->setAutoExclusive(true);
        }
    }
    showGroups();
}

// The reverse of loadRecord. Fields that do not apply to the chosen type, such as clusterIndex for
// a point type, are not written and keep what the passed record holds.
void HistoryDlg::storeRecord(History& r) const {
    r.name = ui_->historyNameTxt->text();
    r.referencePoint = kavoro::DVect(ui_->historyRefEastEdt->text().toDouble(), ui_->historyRefNorthEdt->text().toDouble(),
                                     ui_->historyRefUpEdt->text().toDouble());
    const bool connected = ui_->saConnInjectionPointsRbt->isChecked();
    const bool propped = ui_->saProppedRbt->isChecked();
    // Both checked gives 2, propped alone 1, and everything else, including neither, 0.
    r.stimulatedAreaType = connected && propped ? 2 : propped ? 1 : 0;
    r.accumulateByLayer = ui_->saByLayerChb->isChecked();
    // The stored value is the item data and not the list position: the second entry stores seam 0.
    r.stimulatedAreaLayer = ui_->saLayersCb->currentIndex() >= 0 ? ui_->saLayersCb->currentData().toInt() : -1;
    r.includePreExistingJoints = ui_->includePreExistingJointsCkb->isChecked();
    r.macrocrackAreaMethod = ui_->microcrackAreaCkb->isChecked();
    // This is the type that remains when no button is checked; a checked button replaces it below.
    r.type = static_cast<History::HistType>(unlistedCode_);
    for (const TypeButton& t : typeButtons()) {
        if (!t.button->isChecked()) continue;
        // X is the default when neither Y nor Z is checked. Velocity with Y takes codes[1], which
        // is 2.
        int axis = 0;
        if (ui_->historyYDirectionRbt->isChecked()) axis = 1;
        if (ui_->historyZDirectionRbt->isChecked()) axis = 2;
        r.type = static_cast<History::HistType>(t.category == Category::PointVector ? t.codes[static_cast<std::size_t>(axis)]
                                                                                   : t.codes.front());
        if (t.category == Category::Cluster || t.category == Category::FractureArea)
            r.clusterIndex = ui_->clusterIndexCb->currentIndex() >= 0 ? ui_->clusterIndexCb->currentData().toString() : QString();
        if (t.category == Category::Stage) {
            r.stageName = ui_->stagesCb->currentText();
            // Besides the name, the key of the stage's first cluster or tunnel is kept, or an
            // empty string without a selection.
            r.clusterIndex = ui_->stagesCb->currentIndex() >= 0 ? ui_->stagesCb->currentData().toString() : QString();
        }
    }
}

void HistoryDlg::on_saByLayerChb_toggled(bool on) { ui_->saLayersCb->setEnabled(on); }
void HistoryDlg::on_historyCancelBt_clicked() { reject(); }

void HistoryDlg::on_historySaveBt_clicked() {
    // The widgets are read into a fresh record, and the model is touched only when it is complete.
    History record;
    storeRecord(record);
    if (row_ < 0)
        model_->histories.push_back(record);
    else
        model_->histories[static_cast<std::size_t>(row_)] = record;
    accept();
    // The announcement comes after the model has been updated, so whoever reacts to it can read
    // the new list.
    announceDatasetChanged();
}

// setupUi connects such slots by their name, on_ plus the object name plus the signal, so renaming
// a button in the form needs the same change here. Switching types toggles two buttons, the old
// one off and the new one on; reacting only to the latter refreshes the groups once, when the old
// button is already unchecked.
void HistoryDlg::on_historyApertureRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyCalibrationForceRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClustAvgFluidVelocityRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterFlowRateRbt_toggled(bool on) {
    if (on) showGroups();
}
// The one type that needs three groups: layers, cluster and the area option.
void HistoryDlg::on_historyMacrocrackAreaRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterPlacedProppantRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterPressureRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterPressureDropRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterVolumeRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyClusterVolumeChangeRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyCracksRbt_toggled(bool on) {
    if (on) showGroups();
}
// As a point-vector type it enables the axis group as well as the reference point.
void HistoryDlg::on_historyDisplacementRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyFlowRateRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyFluidPressureRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyFluidSubStepCountRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyFluidTimeStepRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyMatrixPorePressureRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyShearVolumeRbt_toggled(bool on) {
    if (on) showGroups();
}
// Stage types enable the stage list and leave the cluster list disabled, as the cluster key comes
// from the stage entry.
void HistoryDlg::on_historyStageInjectedVolumeRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStageInjectedProppantRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStagePlacedProppantRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStageRelUbalVolRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStageUbalVolRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStageVolumeRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyStageFeVolumeChangeRbt_toggled(bool on) {
    if (on) showGroups();
}
// The three stimulated area types share their groups: the area options and the layers.
void HistoryDlg::on_historystimulatedAreaTensionRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historystimulatedAreaShearRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historystimulatedAreaTotalRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyTemperatureRbt_toggled(bool on) {
    if (on) showGroups();
}
// For a type of the whole model the refresh disables every group.
void HistoryDlg::on_historyTimeFluidCycleRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyTimeMechanicalCycleRbt_toggled(bool on) {
    if (on) showGroups();
}
// This type takes a cluster, while its counterpart below takes a stage, so switching between them
// swaps the enabled list.
void HistoryDlg::on_historyTotalCarterLeakoffClusterRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyTotalCarterLeakoffStageRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyTotalDisplacementRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyInflowRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyOutflowRbt_toggled(bool on) {
    if (on) showGroups();
}
void HistoryDlg::on_historyTotalVolumeRbt_toggled(bool on) {
    if (on) showGroups();
}
// Velocity is the type the constructor checks for a new history, with X as the axis.
void HistoryDlg::on_historyVelocityRbt_toggled(bool on) {
    if (on) showGroups();
}
