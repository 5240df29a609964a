/*
 * Extends the framework's start-up page with the program's run options. The constructor hides the
 * two framework choices, copies the current options into members and connects each new field to a
 * setter that changes only its member. apply gathers the members into one RunOptions and passes it
 * to the callback, so nothing reaches the owner before then. Each field gets its value before it
 * is connected; that order keeps construction from altering the copies.
 */
#include "zvstartupoptionstab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// A labelled spin box in a row of its own; the value is set before anything is connected.
QSpinBox* spinRow(QWidget* page, QBoxLayout* row, const QString& label, const char* name, int minimum, int maximum,
                  int value) {
    auto* text = new QLabel(label, page);
    auto* spin = new QSpinBox(page);
    spin->setObjectName(QString::fromLatin1(name));
    // Must precede setValue: under the default range of 0 to 99 an interval of 2000 would be cut
    // to 99.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    text->setBuddy(spin);
    row->addWidget(text);
    row->addWidget(spin);
    return spin;
}

} // namespace

ZvStartupOptionsTab::ZvStartupOptionsTab(didodave::KavoroMainWindow* window, const RunOptions& current,
                                         std::function<void(const RunOptions&)> applyTo, QWidget* parent)
    : KavoroStartupOptionsTab(window, parent), applyTo_(std::move(applyTo)) {
    setObjectName(QStringLiteral("ZvStartupOptionsTab"));
    // Tests the member, since the parameter has been moved from.
    if (!applyTo_) return;

    // The program chooses its start-up itself: the framework's two choices are not offered,
    // and nothing that happens to their hidden widgets reaches what apply hands over.
    if (auto* project = findChild<QGroupBox*>(); project != nullptr && project->title() == QLatin1String("Project")) {
        // The title check guards against hiding some other group box, as findChild returns just
        // the first one it meets.
        project->setEnabled(false);
        project->hide();
        if (auto* group = findChild<QButtonGroup*>()) disconnect(group, nullptr, this, nullptr);
    }
    // Looked up before this page adds its own check box, so the search cannot return that one.
    if (auto* splash = findChild<QCheckBox*>(); splash != nullptr && splash->text() == QLatin1String("Splash Screen")) {
        splash->setEnabled(false);
        splash->hide();
        disconnect(splash, nullptr, this, nullptr);
    }

    // Has no field on this page; the value passes through to apply unless setLoadPlotItems changes
    // it.
    loadPlotItems_ = current.loadPlotItems;
    autoSave_ = current.autoSave;
    auto* autoSave = new QCheckBox(QStringLiteral("Autosave model after simulation"), this);
    autoSave->setObjectName(QStringLiteral("autoSaveChk"));
    autoSave->setChecked(autoSave_);
    connect(autoSave, &QCheckBox::toggled, this, &ZvStartupOptionsTab::setAutosave);
    contentLayout_->addWidget(autoSave);

    // A value of the window outside a field's range shows clamped; the copy keeps the
    // window's value until the field is edited, since nothing is connected yet.
    interval_ = current.interval;
    intervalType_ = current.intervalType;
    auto* refreshRow = new QHBoxLayout;
    QSpinBox* interval = spinRow(this, refreshRow, QStringLiteral("Plot items refresh interval: "), "refreshIntervalSb", 1,
                                 std::numeric_limits<qint32>::max(), interval_);
    connect(interval, &QSpinBox::valueChanged, this, &ZvStartupOptionsTab::setInterval);
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("refreshTypeCb"));
    // The order of the entries is the meaning of intervalType_: index 0 is milliseconds, index 1
    // is steps.
    type->addItems(QStringLiteral("Time(ms),Step count").split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive));
    type->setCurrentIndex(intervalType_);
    connect(type, &QComboBox::currentIndexChanged, this, &ZvStartupOptionsTab::setIntervalType);
    refreshRow->addWidget(type);
    contentLayout_->addLayout(refreshRow);

    // With 200 threads in the window the field shows 132, while noThreads_ stays 200 and is handed
    // back as 200 if the field is not edited.
    noThreads_ = current.noThreads;
    auto* threadsRow = new QHBoxLayout;
    QSpinBox* threads = spinRow(this, threadsRow, QStringLiteral("Number of threads: "), "noThreadsSb", 1, kMaxThreads,
                                 noThreads_);
    connect(threads, &QSpinBox::valueChanged, this, &ZvStartupOptionsTab::setNoThreads);
    contentLayout_->addLayout(threadsRow);

    histSamplingInterval_ = current.histSamplingInterval;
    auto* historyRow = new QHBoxLayout;
    QSpinBox* history = spinRow(this, historyRow, QStringLiteral("History sampling interval (cycles): "),
                                "histSamplingIntervalSb", 1, kMaxHistSamplingInterval, histSamplingInterval_);
    connect(history, &QSpinBox::valueChanged, this, &ZvStartupOptionsTab::setHistSamplingInterval);
    contentLayout_->addLayout(historyRow);
}

void ZvStartupOptionsTab::apply() {
    // The base page is applied in either case, before the callback runs.
    KavoroStartupOptionsTab::apply();
    if (!applyTo_) return;
    // Starts from the struct's defaults, so every field has to be assigned below. An option added
    // to RunOptions but not copied here would go back to the owner as its default.
    RunOptions edited;
    edited.loadPlotItems = loadPlotItems_;
    edited.autoSave = autoSave_;
    edited.interval = interval_;
    edited.intervalType = intervalType_;
    edited.noThreads = noThreads_;
    edited.histSamplingInterval = histSamplingInterval_;
    // The callback receives a reference to a local, which it must copy if it wants to keep the
    // options.
    applyTo_(edited);
}
