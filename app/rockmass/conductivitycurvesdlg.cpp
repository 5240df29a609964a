#include "conductivitycurvesdlg.h"

#include "conductivitycurveitemdlg.h"
#include "conductivitycurvesitem.h"
#include "parentnotice.h"
#include "ui_conductivitycurvesdlg.h"

#include "modeldata/modeldata.h"

#include <QTreeWidgetItem>

ConductivityCurvesDlg::ConductivityCurvesDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConductivityCurvesDlgClass>()), model_(model), fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    item_ = new ConductivityCurvesItem(model, fieldUnits, this);
    connect(ui_->curvesTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&ConductivityCurvesItem::editRow));
    for (auto it = model_->conductivityCurves.cbegin(); it != model_->conductivityCurves.cend(); ++it)
        ui_->proppantTree->addTopLevelItem(new QTreeWidgetItem(QStringList(it.key())));
    item_->setView(ui_->curvesTableView);
    if (!model_->conductivityCurves.isEmpty()) showProppant(model_->conductivityCurves.firstKey());
    connect(item_, &ConductivityCurvesItem::dataChanged, this, &ConductivityCurvesDlg::setDataChanged);
    rockmass::forwardToParentSlot(this, SIGNAL(permFunctionConductivityCurvesChanged()), parent,
                                  "onPermFunctionConductivityCurvesChanged()");
}

ConductivityCurvesDlg::~ConductivityCurvesDlg() {
    delete item_;
    if (changed_) emit permFunctionConductivityCurvesChanged();
}

void ConductivityCurvesDlg::showProppant(const QString& name) {
    item_->curves = &model_->conductivityCurves[name];
    item_->proppant = name;
    item_->refresh();
    const QList<QTreeWidgetItem*> found = ui_->proppantTree->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) ui_->proppantTree->setCurrentItem(found.front());
}

void ConductivityCurvesDlg::on_proppantTree_itemClicked(QTreeWidgetItem* item, int) {
    if (item != nullptr) showProppant(item->text(0));
}

void ConductivityCurvesDlg::on_addProppantBt_clicked() {
    voduzavavedur::ConductivityCurve curve;
    ConductivityCurveItemDlg dialog(QString(), false, model_, &curve, fieldUnits_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString name = dialog.proppantName();
    model_->conductivityCurves[name] = {curve};
    ui_->proppantTree->addTopLevelItem(new QTreeWidgetItem(QStringList(name)));
    setDataChanged(true);
    showProppant(name);
}

void ConductivityCurvesDlg::on_addBt_clicked() { item_->add(); }

void ConductivityCurvesDlg::on_deleteBt_clicked() {
    item_->deleteSelectedRows();
    if (!item_->proppant.isNull()) showProppant(item_->proppant);
}

void ConductivityCurvesDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void ConductivityCurvesDlg::on_okButton_clicked() { accept(); }
