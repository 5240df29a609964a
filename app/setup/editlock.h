#pragma once
// The word a locked editor gives: while the solver holds a model built from the dataset, the
// fields and buttons that the model fixes are greyed out, and their tool tip says why and how
// to edit again.

#include <QString>

class QWidget;

// The tool tip of a field or button that a model in the solver keeps from being edited.
const QString& lockedEditToolTip();
// Gives a locked widget the lock's tool tip, and an unlocked one its own back.
void explainEditLock(QWidget* widget, bool locked);
