#pragma once
// The pictures of the main window's commands: the tool-bar actions (which the File menu reuses)
// and the entries the window adds to the Tools and Resources menus.  They are drawn by
// tools/icongen, which reads this table, and compiled in from resources/icons/zv with the
// set-up forms' pictures; the window names a picture through these constants only.  The header
// needs no Qt, so the generator can use it.

#include "setup/setuppictures.h"

namespace zvactionpictures {

using setuppictures::Picture;

// The tool bar, in its order.
inline constexpr char kResetModel[] = ":/zv/reset.png";
inline constexpr char kNewDataset[] = ":/zv/newfile.png";
inline constexpr char kLoadDataset[] = ":/zv/loaddataset.png";
inline constexpr char kSaveDataset[] = ":/zv/savedataset.png";
inline constexpr char kStartSimulation[] = ":/zv/simulation_stage.png";
inline constexpr char kStopSimulation[] = ":/zv/stop.png";
inline constexpr char kResetLattice[] = ":/zv/resetLatt.png";
inline constexpr char kRecordAvi[] = ":/zv/avi.png";
inline constexpr char kCaptureScreen[] = ":/zv/capture.png";
inline constexpr char kEditRock[] = ":/zv/edit_materials.png";
inline constexpr char kEditFluid[] = ":/zv/edit_fluid.png";
inline constexpr char kBatch[] = ":/zv/batch.png";
inline constexpr char kParametricStudy[] = ":/zv/paramstudy.png";
// The Resources menu's editors that the tool bar does not hold.
inline constexpr char kConductivityCurves[] = ":/zv/conductivity_curves.png";
inline constexpr char kClusterDesign[] = ":/zv/edit_clust_design.png";
inline constexpr char kPumpingSchedule[] = ":/zv/edit_pump_sched.png";
inline constexpr char kSimSequenceDesign[] = ":/zv/edit_simseqesign.png";
inline constexpr char kStageDesign[] = ":/zv/edit_stagedesign.png";

// Every picture with its size: menu and tool-bar icons, 16 by 16.
inline constexpr Picture kAll[] = {
    {kResetModel, 16, 16},       {kNewDataset, 16, 16},       {kLoadDataset, 16, 16},     {kSaveDataset, 16, 16},
    {kStartSimulation, 16, 16},  {kStopSimulation, 16, 16},   {kResetLattice, 16, 16},    {kRecordAvi, 16, 16},
    {kCaptureScreen, 16, 16},    {kEditRock, 16, 16},         {kEditFluid, 16, 16},       {kBatch, 16, 16},
    {kParametricStudy, 16, 16},  {kConductivityCurves, 16, 16}, {kClusterDesign, 16, 16}, {kPumpingSchedule, 16, 16},
    {kSimSequenceDesign, 16, 16}, {kStageDesign, 16, 16},
};

} // namespace zvactionpictures
