/*
 * Draws the recorded histories of a run as lines against time, one line per series. A build first
 * refreshes the model pointer, the units and the stage times, then reads the store record by
 * record: column 0 is the time, and the id of a series picks the column of its value. Adding,
 * removing or recolouring a series changes the chart, rebuilds the control rows and asks for a new
 * build; records are read only in generate. Colours are shared through GroupColors, whose signal
 * comes back to the charts and is matched by series name. Restoring fills copies first and then
 * replaces the members.
 */
#include "plotitemshistbase.h"

#include "common/aperturecaplink.h"
#include "common/modelread.h"

#include "driver/global.h"
#include "ostrel005_64/exception.h"
#include "driver/histcontainer.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include "gravik005_64/dialogservice.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/streamcheck.h"

#include <QComboBox>
#include <QPainter>
#include <QToolButton>

#include <vector>

namespace plotitems {

namespace {

// The key of the entry that means no stage offset. It must stay equal to the initial value of
// stage_ in the header, since generate compares the two as text.
const QString kAll = QStringLiteral("all");

// Stage history codes: their series are named by number and stage name.
bool isStageHistoryCode(int code) {
    // These eight codes are the ones plotted by the rows in stagehistories.cpp. A stage chart
    // whose code is absent here would label its series with history.name instead of the stage
    // name.
    switch (code) {
    case 32: case 33: case 36: case 44: case 48: case 49: case 50: case 51: return true;
    default: return false;
    }
}

} // namespace

} // namespace plotitems

PlotItemsHistBase::PlotItemsHistBase(QObject* parent) : PlotItemChart(parent) {
    chartData().setXLabel(QStringLiteral("Time (s)"));
    plotitems::followKernel(this);
    connect(&plotitems::GroupColors::instance(), &plotitems::GroupColors::groupColorChanged, this,
            &PlotItemsHistBase::regenerateClusterColors);
}

PlotItemsHistBase::~PlotItemsHistBase() = default;

void PlotItemsHistBase::initialize() {
    model_ = plotitems::modelData();
    if (model_ == nullptr) return;
    // Times, values and labels must agree on the units within a build, so the switch is read once
    // here and the stored copy is used from then on.
    oilFieldUnits_ = model_->useFieldUnits;
    chartData().setXLabel(oilFieldUnits_ ? QStringLiteral("Time (min)") : QStringLiteral("Time (sec)"));
    regenerateStageList();
}

void PlotItemsHistBase::regenerateStageList() {
    if (!usesStages()) return;
    stageTimes_.clear();
    // Goes in before the model check, so the list offers this entry even without a model. The
    // clear above drops the stages of an earlier dataset, and also any times put there by a
    // restore.
    stageTimes_.insert(plotitems::kAll, 0.0);
    const voduzavavedur::ModelData* model = plotitems::modelData();
    if (model == nullptr) return;
    // Every injection-rate row that names a stage gives its start time (as the description
    // holds it, so minutes in oil-field units like the time axis); a later row wins.
    for (const auto& [stage, time] : model->stageStartTimes()) stageTimes_.insert(stage, time);
}

void PlotItemsHistBase::addHistory(quintptr id) {
    if (model_ == nullptr) model_ = plotitems::modelData();
    // Ids count from 1: with 5 histories, 1 to 5 pass and id 5 reads histories[4]. An id of 0 has
    // to be stopped here because the unsigned subtraction below would wrap around.
    if (model_ == nullptr || model_->histories.empty() || id < 1 || id > model_->histories.size()) return;
    const voduzavavedur::History& history = model_->histories[id - 1];
    if (usesStages()) {
        const QString name = model_->clusterDisplayName(history.clusterIndex, 0);
        const int index = chartData().addSeries(name, id);
        const auto stored = model_->clusterColors.constFind(name);
        if (stored != model_->clusterColors.constEnd()) {
            chartData().setColor(index, QColor(stored->red, stored->green, stored->blue, stored->alpha));
        } else {
            // The cluster's first series gives the cluster its colour everywhere.
            plotitems::GroupColors::instance().setGroupColor(chart().series(index).color, name);
        }
    } else {
        // The number in front keeps the names of different histories apart even when their texts
        // agree, which matters because recolouring finds series by name. History 3 of a stage
        // called A becomes "3 A".
        const QString what = plotitems::isStageHistoryCode(int(history.type)) ? history.stageName : history.name;
        chartData().addSeries(QStringLiteral("%1 %2").arg(id).arg(what), id);
    }
    rebuildSeriesRows();
    emit changed();
    requestRegeneration();
}

void PlotItemsHistBase::removeSeries(int index) {
    if (index < 0 || index >= chart().size()) return;
    chartData().removeSeries(index);
    rebuildSeriesRows();
    emit changed();
    requestRegeneration();
}

void PlotItemsHistBase::setStage(int index) {
    // The box is gone once the control panel is deleted. The text is then empty, as it is for
    // index -1; generate finds no such stage in the map and uses an offset of 0.
    const QString text = stageBox_.isNull() ? QString() : stageBox_->itemText(index);
    if (text == stage_) return;
    stage_ = text;
    emit changed();
    requestRegeneration();
}

void PlotItemsHistBase::regenerateClusterColors(const QColor& colour, const QString& name) {
    // Only a real change counts. Series that have the colour already are skipped, so an
    // announcement that started in this chart ends here, without another round of rebuilding and
    // signals, unless a second series of that name still has to follow.
    bool recoloured = false;
    // Every series of that name follows (two histories of one cluster are one cluster).
    for (int i = 0; i < chart().size(); ++i)
        if (chart().series(i).name == name && chart().series(i).color != colour) {
            chartData().setColor(i, colour);
            recoloured = true;
        }
    if (!recoloured) return;
    rebuildSeriesRows();
    emit changed();
    emit regenerateRequired();
}

void PlotItemsHistBase::onSeriesColorChanged(const QColor& colour, const QString& name) {
    plotitems::GroupColors::instance().setGroupColor(colour, name);
}

void PlotItemsHistBase::build(didodave::DisplayItem&) {
    initialize();
    buildFailed_ = false;
    try {
        generate();
        chartData().setNotice(emptyChartReason());
    } catch (const std::exception& e) {
        // A page never sees a half-built chart: it shows why there is none.
        chartData().clear();
        chartData().setNotice(QString::fromUtf8(e.what()));
        // Tells renderOverlay to leave the error text alone; otherwise the next paint would
        // replace it with the result of emptyChartReason.
        buildFailed_ = true;
    }
}

void PlotItemsHistBase::renderOverlay(QPainter& painter, const QRect& area) {
    regenerateIfNeeded();
    // History definitions are edited on the set-up page without a regeneration of the charts:
    // the reason is taken anew whenever the chart is painted.
    if (!buildFailed_) chartData().setNotice(emptyChartReason());
    PlotItemChart::renderOverlay(painter, area);
}

QString PlotItemsHistBase::emptyChartReason() const {
    const voduzavavedur::ModelData* model = plotitems::modelData();
    // The checks run from the most basic need to the last, so the first one missing is named:
    // definitions, then series, then a run. Without a model there is no text at all.
    if (model == nullptr) return {};
    if (model->histories.empty())
        return QStringLiteral("The dataset defines no histories. Define them on the History tab of the set-up "
                              "page; a run then records them.");
    if (chart().size() == 0) {
        const QVector<int> codes = plotitems::historyTypeCodes(historyListType());
        for (const voduzavavedur::History& h : model->histories)
            if (codes.contains(int(h.type)))
                return QStringLiteral("Add a history to the chart with its + in the Histories list of the "
                                      "Control Panel.");
        return QStringLiteral("The dataset defines no history that this chart shows. Define one on the History "
                              "tab of the set-up page.");
    }
    const voduzavavedur::Kernel* k = plotitems::kernel();
    if (k == nullptr || k->getGlobal() == nullptr)
        return QStringLiteral("The histories are recorded during a run: start the run to chart them.");
    return {};
}

void PlotItemsHistBase::historyDesignated(quintptr id, QWidget* panel) {
    const voduzavavedur::ModelData* model = plotitems::modelData();
    if (model == nullptr) return;
    const QString title = QStringLiteral("Histories");
    if (model->histories.empty()) {
        const voduzavavedur::Kernel* k = plotitems::kernel();
        QString text = QStringLiteral("The dataset defines no histories, so there is none to add to the chart.\n\n"
                                      "Histories are defined on the History tab of the set-up page, and a run "
                                      "records them.");
        // While a model exists the history dialog only shows.
        if (k != nullptr && k->getGlobal() != nullptr)
            text += QStringLiteral(" They can be defined once the model is reset (Reset model).");
        text += QStringLiteral("\n\nShow the History tab?");
        // Yes is the default button. The page's slot is looked up by name at run time, so renaming
        // showHistoryDefinitions there would still compile here, but the call would no longer
        // reach it.
        if (didodave::DialogService::instance().message(QMessageBox::Question, panel, title, text,
                                                        QMessageBox::Yes | QMessageBox::No,
                                                        QMessageBox::Yes) == QMessageBox::Yes)
            if (QWidget* page = plotitems::setupPage()) QMetaObject::invokeMethod(page, "showHistoryDefinitions");
        return;
    }
    if (id < 1 || id > model->histories.size()) {
        didodave::information(panel, title,
                              QStringLiteral("There is no history %1: the dataset defines histories 1 to %2.")
                                  .arg(qulonglong(id))
                                  .arg(model->histories.size()));
        return;
    }
    addHistory(id);
}

void PlotItemsHistBase::generate() {
    // Without histories to read, no line of an earlier dataset or model stays on the chart.
    if (model_ == nullptr || model_->histories.empty()) {
        chartData().clear();
        return;
    }
    const voduzavavedur::Kernel* k = plotitems::kernel();
    const voduzavavedur::IGlobal* global = k != nullptr ? k->getGlobal() : nullptr;
    if (global == nullptr) {
        chartData().clear();
        return;
    }
    // Returns before the clear below, so the lines of the last build stay visible while the data
    // cannot be read.
    if (!global->allowGuiAcess()) return;
    const voduzavavedur::IHistoryContainer* store = plotitems::historyRecords(global);
    if (store == nullptr) return;
    // Clearing drops the points but keeps the series, whose number is read further down. From here
    // on an early return leaves the chart without lines.
    chartData().clear();
    const qint32 n = store->getRecordSize();
    if (n <= 0) return;
    std::vector<double> buffer(std::size_t(n), 0.0);
    const int s = chart().size();
    if (s == 0) return;
    double offset = 0.0;
    if (usesStages() && stage_ != plotitems::kAll) offset = stageTimes_.value(stage_, 0.0);
    std::vector<QVector<didodave::Chart::Point>> lists(static_cast<std::size_t>(s));
    for (auto& list : lists) list.reserve(store->getRecordCount());
    beginSeries(unsigned(s));
    for (qint32 r = 0; r < store->getRecordCount(); ++r) {
        // The solver is rebuilding its data: the chart stays empty until the next build.
        if (!global->allowGuiAcess()) return;
        store->getRecord(r, buffer.data(), n);
        double t = buffer[0];
        // Converted before the comparison, because stage starts are held in minutes when these
        // units are on. A record at 900 s becomes 15 min, and with a stage start of 10 it is drawn
        // at x = 5; one at 540 s becomes 9 and is skipped.
        if (oilFieldUnits_) t /= 60.0;
        if (t < offset) continue;
        const double x = t - offset;
        for (int j = 0; j < s; ++j) {
            const quint64 id = chart().getSeriesID(j);
            // Slot 0 holds the time, so a record of n values serves ids up to n - 1, and a larger
            // id would read past the buffer. The exception ends the whole build; build catches it,
            // empties the chart and shows the text as its notice.
            if (id >= quint64(n)) throw kavoro::Exception(QStringLiteral("Invalid history data"));
            didodave::Chart::Point point{x, toOilField(&buffer[std::size_t(id)])};
            beforePoint(unsigned(j), &point);
            transformPoint(unsigned(j), &point);
            lists[std::size_t(j)].append(point);
        }
        // Comes after the loop over the series, so that from the second charted record on the
        // hooks of every series still see the time of the record charted before. Records skipped
        // for lying before the stage start never get here.
        setPreviousSample(buffer.data());
    }
    for (int j = 0; j < s; ++j) chartData().setPoints(j, std::move(lists[std::size_t(j)]));
}

void PlotItemsHistBase::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItemChart::renderCaption(painter, legend);
    if (usesStages()) legend.add(painter, QStringLiteral("Current Stage: ") + stage_, 2, true);
}

void PlotItemsHistBase::addControls(QWidget* content) {
    regenerateStageList();
    auto* stages = new didodave::AttributeWidget(QStringLiteral("Stages"), content);
    stages->setObjectName(QStringLiteral("Stages"));
    const QStringList keys = stageTimes_.keys();
    QComboBox* box = stages->addListTool(keys, 0);
    box->setObjectName(QStringLiteral("stageBox"));
    // Set before the connection below, so filling the box does not count as a choice of stage. The
    // entries stand in the sorted key order of the map; a stage that is not among them gives -1,
    // which selects nothing.
    box->setCurrentIndex(keys.indexOf(stage_));
    stages->addStretchTool(1);
    stageBox_ = box;
    connect(box, &QComboBox::currentIndexChanged, this, qOverload<int>(&PlotItemsHistBase::setStage));
    connect(this, &PlotItemsHistBase::stageChanged, box, &QComboBox::setCurrentIndex);

    auto* histories = new LatticeAttributeWidgetHistory(content, historyListType());
    histories->setOpen(true);
    connect(histories, &LatticeAttributeWidgetHistory::selected, this,
            [this, histories](quintptr id) { historyDesignated(id, histories); });

    seriesRows_ = new didodave::AttributeWidget(QStringLiteral("Series"), content);
    seriesRows_->setObjectName(QStringLiteral("Series"));
    seriesRows_->setOpen(true);
    rebuildSeriesRows();
    PlotItemChart::addControls(content);
}

void PlotItemsHistBase::rebuildSeriesRows() {
    // Null until addControls has run, and again once the control panel is deleted; the chart works
    // without its rows.
    if (seriesRows_.isNull()) return;
    while (seriesRows_->getNumberOfContentItems() > 0) delete seriesRows_->getContentItem(0);
    for (int i = 0; i < chart().size(); ++i) {
        const didodave::Chart::Series& s = chart().series(i);
        auto* row = new didodave::AttributeWidget(s.name);
        row->setObjectName(QStringLiteral("series%1").arg(i));
        didodave::ColorButton* colour = row->addColorTool(s.color);
        QToolButton* remove = row->addButtonTool(QIcon());
        remove->setText(QStringLiteral("-"));
        remove->setToolTip(QStringLiteral("Remove the series from the chart"));
        row->addStretchTool(1);
        seriesRows_->addContentWidget(row);
        // The row rebuilds (and is deleted) on these, so the slots run after the click's handler.
        connect(colour, &didodave::ColorButton::colorChanged, this,
                [this, i](const QColor& c) {
                    // The index was fixed when the row was built, and the series may be gone by
                    // the time the queued call runs.
                    if (i >= chart().size()) return;
                    chartData().setColor(i, c);
                    // Other series of this name get the colour through the announcement. This one
                    // has it already, so regenerateClusterColors passes it over, and the signal
                    // below is needed to have the change drawn.
                    onSeriesColorChanged(c, chart().series(i).name);
                    emit regenerateRequired();
                },
                Qt::QueuedConnection);
        connect(remove, &QToolButton::clicked, this, [this, i] { removeSeries(i); }, Qt::QueuedConnection);
    }
}

namespace {

// The chosen stage and the stages' start times as the base's block keeps them: the stage, a
// count, then each stage's name and time; the times read go into times (those it holds already
// and the stream does not name stay).
void readStages(QDataStream& stream, const QString& what, QString& stage, QMap<QString, double>& times) {
    stage = didodave::readCheckedString(stream, what);
    // Each entry takes at least its name's byte count and its time.
    const qint32 count = didodave::readCheckedCount(stream, 12, what);
    for (qint32 i = 0; i < count; ++i) {
        const QString name = didodave::readCheckedString(stream, what);
        double time = 0.0;
        stream >> time;
        didodave::checkStream(stream, what);
        times.insert(name, time);
    }
}

} // namespace

void PlotItemsHistBase::describeLayout(didodave::SaveLayout& layout) {
    // The base's block: the chart's own state, the chosen stage and the stages' start times;
    // then the derived chart's own block, which holds nothing.
    const QString what = QStringLiteral("PlotItemsHistBase");
    layout.block(what, 4)
        .field([this](QDataStream& stream) { chart().save(stream); },
               [this](QDataStream& stream) {
                   // Reading goes into a copy and the returned step puts it in place, so a stream
                   // that fails midway leaves the chart as it was.
                   didodave::Chart restored = chart();
                   restored.restore(stream);
                   return didodave::SaveLayout::Apply([this, restored] {
                       chartData() = restored;
                       rebuildSeriesRows();
                   });
               })
        .field(
            [this](QDataStream& stream) {
                stream << stage_ << qint32(stageTimes_.size());
                for (auto it = stageTimes_.cbegin(); it != stageTimes_.cend(); ++it) stream << it.key() << it.value();
            },
            [this, what](QDataStream& stream) {
                QString stage;
                QMap<QString, double> times;
                readStages(stream, what, stage, times);
                // Stages the stream does not name keep their times.
                return didodave::SaveLayout::Apply([this, stage, times] {
                    stage_ = stage;
                    for (auto it = times.cbegin(); it != times.cend(); ++it) stageTimes_.insert(it.key(), it.value());
                });
            },
            4);
    layout.block(blockName(), 0);
}

void PlotItemsHistBase::restoreEarlierContents(QDataStream& stream) {
    const QString what = QStringLiteral("PlotItemsHistBase");
    // All three copies start from the present state, so a block of version 3 or less, which
    // carries no stages, keeps the chosen stage and the times.
    didodave::Chart restored = chart();
    QString stage = stage_;
    QMap<QString, double> times = stageTimes_;
    {
        // The braces end the base's block before the derived chart's block is opened, as the two
        // follow each other in the stream.
        didodave::RestoreBlock block(stream, what, 4);
        restored.restore(stream);
        if (block.version() > 3) readStages(stream, what, stage, times);
    }
    { didodave::RestoreBlock own(stream, blockName(), 0); }
    // Members change only now that both blocks have been read without an exception.
    chartData() = std::move(restored);
    stage_ = stage;
    stageTimes_ = times;
    rebuildSeriesRows();
}
