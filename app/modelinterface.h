#pragma once
// Turns the plot pages into pictures while a model runs: while recording, a one-second timer
// writes a frame of every page whose movie switch is on whenever the simulation time has moved
// on by more than the sampling interval; a capture writes the current page once as a PNG.

#include <QObject>
#include <QString>

class QTimer;

namespace didodave {
class PlotPage;
}

class ModelInterface : public QObject {
    Q_OBJECT
public:
    ModelInterface();
    ~ModelInterface() override;

    // Starts (or restarts) recording from the current simulation time.
    void startMovie();
    // Stops recording and announces it (the window unchecks its "Record AVI" action).
    void stopMovie();
    bool isRecording() const;
    // Writes page as a PNG into directory under the page's next free frame name (the frame
    // number does not advance); the file written, empty when none was (no page, or the
    // write failed and the page said why).
    QString capturePlotPage(didodave::PlotPage* page, const QString& directory);

signals:
    // Recording has stopped (also when it was not running).
    void recordingStopped();

public slots:
    // One timer tick: a frame of every recording page when the time has moved on far enough.
    void createMovieImage();

private:
    QTimer* timer_ = nullptr;  // child, made on the first start
    double lastFrameTime_ = 0.0;
};
