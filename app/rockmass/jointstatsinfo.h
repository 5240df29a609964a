#pragma once
// The "JointStats Data" dialog: the strength of one joint whose fracture-network file carries
// none (a description, which for a joint condition fixes the friction angle, or "User
// Defined" values), and whether the answer holds for the following joints.  It writes nothing
// into the model: the caller reads the result members after exec(), whatever it returned.

#include <QDialog>

#include <memory>

namespace Ui {
class JointStatsInfoClass;
}
namespace voduzavavedur {
class ModelData;
}

class JointStatsInfo : public QDialog {
    Q_OBJECT
public:
    JointStatsInfo(voduzavavedur::ModelData* model, QWidget* parent);
    ~JointStatsInfo() override;

    // Titles the dialog with the joint's number and takes the values as the result a closed
    // dialog gives; the widgets keep their state.
    void setJoint(const int& jointNumber, const QString& description, const double& tensileStrength,
                  const double& friction, const double& cohesion, const double& dilationAngle,
                  const double& zeroDilationSlip);

    Ui::JointStatsInfoClass& form() { return *ui_; }

    int jointNumber = 0;
    QString description;
    double tensileStrength = 0.0;
    double friction = 0.0;          // degrees
    double cohesion = 0.0;
    double dilationAngle = 0.0;
    double zeroDilationSlip = 0.0;
    bool applyToNextJoints = false;

private slots:
    void on_descriptionCb_currentIndexChanged(int index);
    void on_okBt_clicked();

private:
    std::unique_ptr<Ui::JointStatsInfoClass> ui_;
};
