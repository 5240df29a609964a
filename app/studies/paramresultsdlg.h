#pragma once
// The summary of a study's post-processing statistics (peak pressure and fracture area per
// cluster) found in the working directory's post-processing folder.  It writes nothing.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ParamResultsDlgClass;
}
namespace voduzavavedur {
class ParametricStudyData;
}

class ParamResultsDlg : public QDialog {
    Q_OBJECT

public:
    // study (borrowed) names the files through its base name; workingDir is the study's folder.
    ParamResultsDlg(voduzavavedur::ParametricStudyData* study, const QString& workingDir, QWidget* parent = nullptr);
    ~ParamResultsDlg() override;

    Ui::ParamResultsDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_resultsBt_clicked();

private:
    std::unique_ptr<Ui::ParamResultsDlgClass> ui_;
    voduzavavedur::ParametricStudyData* study_;
    QString workingDir_;
};
