#pragma once
// The dialog between the Start command and a single run: the simulation time and the process
// switches of the run, a summary of the model's resolution, grid, calibration, spin and
// aperture settings, and "Are you sure?".  Time and switches are remembered from one run to
// the next of a dataset; another dataset starts from its own.  The time is a duration: a run
// continues the model for it from the model's present time.

#include <QDialog>
#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace voduzavavedur {
class ModelData;
}

class RunModelDlg : public QDialog {
    Q_OBJECT
public:
    // model is borrowed; simplifiedAllowed enables the simplified-regime group; elapsed is the
    // simulated time of the model the run continues (seconds; 0 for a model still to build).
    RunModelDlg(voduzavavedur::ModelData* model, bool simplifiedAllowed, QWidget* parent, double elapsed = 0.0);
    ~RunModelDlg() override;

    // The remembered time in seconds (minutes times 60 with field units).
    double time() const;
    bool mechActive() const { return mechActive_; }
    bool elastic() const { return elastic_; }
    bool fluidActive() const { return fluidActive_; }
    bool simplifiedActive() const { return simplifiedActive_; }
    bool simplifiedPresGrad() const { return simplifiedPresGrad_; }
    bool thermalActive() const { return thermalActive_; }

    // Restores the remembered values of a fresh program run (for tests that open the dialog
    // more than once).
    static void resetRemembered();
    // The first time the dialog opens for a dataset, its switches start as at program start
    // and the time it proposes is what is left of the dataset's pumping (the last finish time
    // of the boreholes' injection rows less elapsed seconds, in the unit the dialog shows).
    // Later openings for the same dataset keep the remembered switches and time, except that
    // a model that has run proposes what is left of the pumping again.  Without pumping left
    // the remembered time stays.
    static void proposeFor(const QString& datasetPath, const voduzavavedur::ModelData& model, double elapsed);
    // The last finish time of the boreholes' injection rows; 0 without rows.
    static double pumpingEnd(const voduzavavedur::ModelData& model);

    // Enter in a time field that holds no time is swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void accept() override;
    void setTime(double t) { time_ = t; }
    void setMechActive(bool b);
    void setFluidActive(bool b);
    void setSimplifiedActive(bool b) { simplifiedActive_ = b; }
    void setSimplifiedPresGrad(bool b) { simplifiedPresGrad_ = b; }
    void setThermalActive(bool b);
    void setElastic(bool b) { elastic_ = b; }

private:
    // The switches as at program start.
    static void resetSwitches();
    void followElastic();
    // The line under the time that says what the time means for this run; shown is the time
    // typed (0: the model is built and not cycled; negative: the field holds no time).
    void showTimeMeaning(double shown);
    // Grows the dialog to the height its rows need at its width.
    void fitHeight();
    // The time the field's text gives, as typed so far (the text proposed: the time proposed);
    // -1 while the text is no time.
    double typedTime() const;
    // The line under the time and OK after the field's text: OK for any time, 0 included, and
    // off while the text is no time.
    void followTimeField();

    static double time_;
    static bool datasetKnown_;       // proposeFor has seen a dataset
    static QString timeDataset_;     // the dataset the remembered time and switches belong to
    static bool mechActive_;
    static bool fluidActive_;
    static bool elastic_;
    static bool simplifiedActive_;
    static bool simplifiedPresGrad_;
    static bool thermalActive_;

    QCheckBox* thermalChk_ = nullptr;
    QCheckBox* fluidChk_ = nullptr;
    QGroupBox* simplifiedGb_ = nullptr;
    QCheckBox* simplifiedChk_ = nullptr;
    QCheckBox* presGradChk_ = nullptr;
    QCheckBox* mechChk_ = nullptr;
    QCheckBox* elasticChk_ = nullptr;
    QLabel* timeMeaningLbl_ = nullptr;
    QDoubleSpinBox* timeDsb_ = nullptr;
    double proposedTime_ = 0.0;  // the time the dialog opened with, to the full
    QString proposedText_;       // and as the field showed it
    QPushButton* okButton_ = nullptr;
    bool fieldUnits_ = false;
    double elapsed_ = 0.0;             // seconds
    voduzavavedur::ModelData* model_;  // borrowed
};
