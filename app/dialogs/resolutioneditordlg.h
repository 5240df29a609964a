#pragma once
// The modal dialog "Resolution Domain": the resolution of each domain of a list (name and
// resolution, in cm, or ft with field units, as stored), edited in the table or for several
// selected domains at once.  Save writes the resolutions into the list once every row is
// within the model resolution; Reset refills the list from the model's own domains.

#include "modeldata/domains.h"

#include <QDialog>

#include <memory>
#include <vector>

class QStandardItemModel;

namespace Ui {
class ResolutionEditorDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class ResolutionEditorDlg : public QDialog {
    Q_OBJECT
public:
    // domains is the caller's list (borrowed), written only by Save and Reset.
    ResolutionEditorDlg(voduzavavedur::ModelData* model, bool fieldUnits,
                        std::vector<voduzavavedur::ResolutionSpecification>* domains, QWidget* parent);
    ~ResolutionEditorDlg() override;

    void populate(std::vector<voduzavavedur::ResolutionSpecification>* domains);

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_setSelectedBt_clicked();
    void on_resetBt_clicked();

private:
    std::unique_ptr<Ui::ResolutionEditorDlgClass> ui_;
    std::vector<voduzavavedur::ResolutionSpecification>* domains_;  // borrowed
    QStandardItemModel* table_;                                      // owned by the view
    voduzavavedur::ModelData* model_;                                // borrowed
};
