#pragma once
// One borehole of the model: name, coordinate flag, radius, pressure, constant injection rate,
// its segments and its injection-rate schedule.  Segments and schedule are edited in working
// copies; Save checks the name and radius and only then writes the whole record into the
// model's list.  While a simulation model exists the geometry is locked and Save hands the new
// pressure and rate to the running model's borehole.

#include "modeldata/boreholes.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ZvBoreholeDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class InjectionRateHistGuiItem;
class ZvBoreholeSegmentGuiItem;

// How a borehole editor reaches the running model: whether one exists, and the call that
// gives a running borehole (by id) a new injection rate and pressure.  kernel() is the
// program's kernel.
struct RunningModelLink {
    std::function<bool()> exists;
    std::function<void(int id, double injectionRate, double pressure)> applyBoreholeInitCondition;
    static RunningModelLink kernel();
};

class ZvBoreholeDlg : public QDialog {
    Q_OBJECT
public:
    // row -1: a new borehole, appended on Save; otherwise the model's borehole at row.
    ZvBoreholeDlg(bool geometryEditable, voduzavavedur::ModelData* model, int row, bool fieldUnits, QWidget* parent,
                  RunningModelLink runningModel = RunningModelLink::kernel());
    ~ZvBoreholeDlg() override;

    Ui::ZvBoreholeDlgClass& form() { return *ui_; }
    ZvBoreholeSegmentGuiItem& segmentTable() { return *segmentItem_; }
    InjectionRateHistGuiItem& injectionRateTable() { return *injectionRateItem_; }

private slots:
    void on_injectionrateCloneBt_clicked();
    void on_injectionrateDeleteBt_clicked();
    void on_injectionrateAddBt_clicked();
    void on_injectionRateUpBt_clicked();
    void on_injectionRateDownBt_clicked();
    void on_segmentCloneBt_clicked();
    void on_segmentDeleteBt_clicked();
    void on_segmentAddBt_clicked();
    void on_cancelBt_clicked();
    void on_saveBt_clicked();

private:
    void loadRecord(const voduzavavedur::ZvBorehole& record);
    void storeRecord(voduzavavedur::ZvBorehole& record) const;
    // Up and down need rows; the constant rate only counts without them.
    void applyScheduleRule();

    std::unique_ptr<Ui::ZvBoreholeDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    int row_;
    ZvBoreholeSegmentGuiItem* segmentItem_ = nullptr;
    InjectionRateHistGuiItem* injectionRateItem_ = nullptr;
    voduzavavedur::ZvBorehole borehole_;
    bool geometryEditable_;
    RunningModelLink runningModel_;
};
