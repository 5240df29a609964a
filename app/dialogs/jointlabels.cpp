/*
 * Gathers the joint sets' labels into a hash set, so repeated labels give one combo entry and the
 * entries come in no fixed order.
 */
#include "dialogs/jointlabels.h"

#include "modeldata/jointsets.h"

#include <QComboBox>
#include <QSet>
#include <QString>

void populateJointLabelCombo(const std::vector<voduzavavedur::JointSet*>& jointSets, QComboBox* combo) {
    QSet<QString> labels;
    for (const voduzavavedur::JointSet* set : jointSets) labels.insert(set->label);
    if (!labels.contains(QStringLiteral("All"))) combo->addItem(QStringLiteral("All"), QString());
    for (const QString& label : labels) combo->addItem(label, label);
}
