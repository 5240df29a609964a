/*
 * Records movie frames of the plot pages while a simulation runs, and writes single page images on
 * request. A timer started by startMovie() calls createMovieImage() each second, which compares
 * the simulation time with lastFrameTime_ to decide whether a frame is due.
 */
#include "modelinterface.h"

#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "framework/src/plotpageproperties.h"
#include "kernel/kernel.h"
#include "zvmovieoptionstab.h"

#include <QAction>
#include <QTimer>

using voduzavavedur::Kernel;

namespace {

double simulationTime() {
    Kernel* k = Kernel::instancePtr();
    return k != nullptr ? k->simulationTime() : 0.0;
}

// The frame size of the page settings in force.
QSize frameSize(const QSize& withoutSettings) {
    const auto* global = didodave::GlobalPlotPageProperties::global_;
    return global != nullptr ? global->movieImageSize() : withoutSettings;
}

} // namespace

ModelInterface::ModelInterface() = default;

ModelInterface::~ModelInterface() {
    delete timer_;
    timer_ = nullptr;
}

void ModelInterface::startMovie() {
    lastFrameTime_ = simulationTime();
    if (timer_ == nullptr) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &ModelInterface::createMovieImage);
    }
    timer_->start(1000);
}

void ModelInterface::stopMovie() {
    if (timer_ != nullptr) timer_->stop();
    lastFrameTime_ = simulationTime();
    emit recordingStopped();
}

// The timer itself is the recording state; there is no separate flag.
bool ModelInterface::isRecording() const { return timer_ != nullptr && timer_->isActive(); }

void ModelInterface::createMovieImage() {
    const double t = simulationTime();
    const double last = lastFrameTime_;
    // Zero means no frame yet, so the first one is taken without waiting for the interval. With an
    // interval of 0, a simulation time that stands still gives no further frames.
    if (last != 0.0 && ZvMovieOptionsTab::intervalSampling >= t - last) return;
    // The first frame stores 1e-7 because a time of 0 would look like no frame yet. Started at
    // time 0 with interval 10, the next frame comes once the time exceeds 10.0000001.
    lastFrameTime_ = last == 0.0 ? 1e-7 : t;
    // The page count is read on every round: a frame may not change it, but a page may go.
    for (int i = 0; i < didodave::PlotModule::plotPageCount(); ++i) {
        didodave::PlotPage* page = didodave::PlotModule::plotPageAt(i);
        if (page != nullptr && page->properties().movieActive()) page->createMovieImage(QString(), frameSize(QSize(1024, 768)));
    }
}

QString ModelInterface::capturePlotPage(didodave::PlotPage* page, const QString& directory) {
    if (page == nullptr) return {};
    const QString file = page->movieFrameFileName(directory, QStringLiteral("png"));
    // An empty result means that there was no page or that writing failed.
    return page->writeImage(frameSize(QSize(2048, 1536)), file) ? file : QString();
}
