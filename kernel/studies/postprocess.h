#pragma once
// The output switches of a run: which result files the post-processing writes after a batch
// step or for every realisation of a parametric study (microcracks and their grids, cluster and
// stage fracture areas, cluster pressures and injection rates, microseismic events, histories,
// joint displacements, matrix data, fluid elements), with the file names, thresholds,
// creation-time filters and grid box that go with them.  A plain value: every member is held by
// value and a copy is independent of its source.

#include "ostrel005_64/cube.h"

#include <QString>

namespace voduzavavedur {

class PostProcess {
public:
    // Every switch off, texts empty, grid edge, aperture and minimum creation time 0, the grid
    // box all zero, connectivity threshold 0.5, maximum creation time 1e30.
    PostProcess();
    PostProcess(const PostProcess& other);
    PostProcess(PostProcess&& other) noexcept;
    // Copies every field; assigning a record to itself does nothing.
    const PostProcess& operator=(const PostProcess& other);
    PostProcess& operator=(PostProcess&& other) noexcept;
    ~PostProcess();

    // Every field back to its default except the fluid-elements file name, which the user
    // chose once for all later runs and keeps.
    void reset();

    // Folder, under a run's directory, that receives the post-processing files.
    static const char* postProcDirNamedir();
    // Suffixes of the three peak-value files.
    static const char* peakPressFilename();
    static const char* maxFratureAreaFilename();
    static const char* maxInjectionRateFilename();

    // Positions are written in global coordinates.
    bool useGlobalCoordinates() const { return useGlobalCoordinates_; }
    void setUseGlobalCoordinates(bool on) { useGlobalCoordinates_ = on; }
    // The microcrack file is written.
    bool outputMicrocracks() const { return outputMicrocracks_; }
    void setOutputMicrocracks(bool on) { outputMicrocracks_ = on; }
    // Microcracks are summed on the grid of the file gridFileName.
    bool outputMcUsingGrid() const { return outputMcUsingGrid_; }
    void setOutputMcUsingGrid(bool on) { outputMcUsingGrid_ = on; }
    // Microcracks are summed on a grid generated from outputMcGridEdge and outputMcGridExtent.
    bool outputMcGridGenerate() const { return outputMcGridGenerate_; }
    void setOutputMcGridGenerate(bool on) { outputMcGridGenerate_ = on; }
    // Cell edge of the generated microcrack grid.
    const double& outputMcGridEdge() const { return outputMcGridEdge_; }
    void setOutputMcGridEdge(const double& edge) { outputMcGridEdge_ = edge; }
    // The microcrack grid is divided by the seams.
    bool outputMcGridDivideBySeam() const { return outputMcGridDivideBySeam_; }
    void setOutputMcGridDivideBySeam(bool on) { outputMcGridDivideBySeam_ = on; }
    // Box of the generated microcrack grid (x lower, x upper, y lower, y upper, z lower, z upper).
    kavoro::DCube outputMcGridExtent() const { return outputMcGridExtent_; }
    void setOutputMcGridExtent(const kavoro::DCube& box) { outputMcGridExtent_ = box; }
    // Only connected microcracks are written.
    bool outputMcConnected() const { return outputMcConnected_; }
    void setOutputMcConnected(bool on) { outputMcConnected_ = on; }
    // Only propped microcracks are written.
    bool outputMcPropped() const { return outputMcPropped_; }
    void setOutputMcPropped(bool on) { outputMcPropped_ = on; }
    // The microcrack sub-grid is used.
    bool outputMcUseSubGrid() const { return outputMcUseSubGrid_; }
    void setOutputMcUseSubGrid(bool on) { outputMcUseSubGrid_ = on; }
    // Connectivity threshold of the sub-grid.
    const double& outputConnectivityThreshold() const { return outputConnectivityThreshold_; }
    void setOutputConnectivityThreshold(const double& threshold) { outputConnectivityThreshold_ = threshold; }
    // apertureForConductivity replaces the computed aperture in conductivities.
    bool useThisApertureForConductivity() const { return useThisApertureForConductivity_; }
    void setUseThisApertureForConductivity(bool on) { useThisApertureForConductivity_ = on; }
    const double& apertureForConductivity() const { return apertureForConductivity_; }
    void setApertureForConductivity(const double& aperture) { apertureForConductivity_ = aperture; }
    // Natural fractures are included in the microcrack output.
    bool outputMcIncludeNaturalFractures() const { return outputMcIncludeNaturalFractures_; }
    void setOutputMcIncludeNaturalFractures(bool on) { outputMcIncludeNaturalFractures_ = on; }
    // Open fractures are included in the microcrack output.
    bool outputMcIncludeOpenFractures() const { return outputMcIncludeOpenFractures_; }
    void setOutputMcIncludeOpenFractures(bool on) { outputMcIncludeOpenFractures_ = on; }
    // Grid file used when outputMcUsingGrid is set.
    const QString& gridFileName() const { return gridFileName_; }
    void setGridFileName(const QString& name) { gridFileName_ = name; }
    // Fracture area per cluster and per stage.
    bool outputClustFractureArea() const { return outputClustFractureArea_; }
    void setOutputClustFractureArea(bool on) { outputClustFractureArea_ = on; }
    bool outputStageFractureArea() const { return outputStageFractureArea_; }
    void setOutputStageFractureArea(bool on) { outputStageFractureArea_ = on; }
    // Cluster pressures and cluster injection rates.
    bool outputPressure() const { return outputPressure_; }
    void setOutputPressure(bool on) { outputPressure_ = on; }
    bool outputInjectionRate() const { return outputInjectionRate_; }
    void setOutputInjectionRate(bool on) { outputInjectionRate_ = on; }
    // Microseismic events.
    bool outputMicroseismicity() const { return outputMicroseismicity_; }
    void setOutputMicroseismicity(bool on) { outputMicroseismicity_ = on; }
    // Joint normal displacements.
    bool outputJointNormalDisplacement() const { return outputJointNormalDisplacement_; }
    void setOutputJointNormalDisplacement(bool on) { outputJointNormalDisplacement_ = on; }
    // The histories.
    bool outputHistories() const { return outputHistories_; }
    void setOutputHistories(bool on) { outputHistories_ = on; }
    // Matrix data.
    bool outputMatrix() const { return outputMatrix_; }
    void setOutputMatrix(bool on) { outputMatrix_ = on; }
    // The fluid elements, written to outputFluidElemFileName.
    bool outputFluidElements() const { return outputFluidElements_; }
    void setOutputFluidElements(bool on) { outputFluidElements_ = on; }
    const QString& outputFluidElemFileName() const { return outputFluidElemFileName_; }
    void setOutputFluidElemFileName(const QString& name) { outputFluidElemFileName_ = name; }
    // Only fluid elements created between these two times are written.
    const double& outputFilterFluidElemMinCreationTime() const { return outputFilterFluidElemMinCreationTime_; }
    void setOutputFilterFluidElemMinCreationTime(const double& time) { outputFilterFluidElemMinCreationTime_ = time; }
    double outputFilterFluidElemMaxCreationTime() const { return outputFilterFluidElemMaxCreationTime_; }
    void setOutputFilterFluidElemMaxCreationTime(const double& time) { outputFilterFluidElemMaxCreationTime_ = time; }

private:
    bool useGlobalCoordinates_ = false;
    bool outputMicrocracks_ = false;
    bool outputMcUsingGrid_ = false;
    bool outputMcGridGenerate_ = false;
    double outputMcGridEdge_ = 0.0;
    bool outputMcGridDivideBySeam_ = false;
    kavoro::DCube outputMcGridExtent_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bool outputMcConnected_ = false;
    bool outputMcPropped_ = false;
    bool outputMcUseSubGrid_ = false;
    double outputConnectivityThreshold_ = 0.5;
    bool useThisApertureForConductivity_ = false;
    double apertureForConductivity_ = 0.0;
    bool outputMcIncludeNaturalFractures_ = false;
    bool outputMcIncludeOpenFractures_ = false;
    QString gridFileName_;
    bool outputClustFractureArea_ = false;
    bool outputStageFractureArea_ = false;
    bool outputPressure_ = false;
    bool outputInjectionRate_ = false;
    bool outputMicroseismicity_ = false;
    bool outputJointNormalDisplacement_ = false;
    bool outputHistories_ = false;
    bool outputMatrix_ = false;
    bool outputFluidElements_ = false;
    QString outputFluidElemFileName_;
    double outputFilterFluidElemMinCreationTime_ = 0.0;
    double outputFilterFluidElemMaxCreationTime_ = 1e30;
};

} // namespace voduzavavedur
