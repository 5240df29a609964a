#include "editlock.h"

#include <QVariant>
#include <QWidget>

const QString& lockedEditToolTip() {
    static const QString text = QStringLiteral(
        "Locked: the solver holds a model built from this dataset. \"Reset model\" deletes the model and its "
        "results and unlocks editing.");
    return text;
}

void explainEditLock(QWidget* widget, bool locked) {
    // The widget's own tool tip is kept aside while the lock's text stands in for it.
    static const char* const ownTip = "unlockedToolTip";
    if (locked) {
        if (!widget->property(ownTip).isValid()) widget->setProperty(ownTip, widget->toolTip());
        widget->setToolTip(lockedEditToolTip());
    } else if (widget->property(ownTip).isValid()) {
        widget->setToolTip(widget->property(ownTip).toString());
        widget->setProperty(ownTip, QVariant());
    }
}
