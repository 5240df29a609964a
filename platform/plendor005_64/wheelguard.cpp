#include "wheelguard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace didodave {

namespace {
class WheelPassesOn : public QObject {
public:
    static WheelPassesOn& instance() {
        static WheelPassesOn filter;
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* tool = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || tool == nullptr || tool->hasFocus()) return false;
        for (QWidget* w = tool->parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* pane = qobject_cast<QAbstractScrollArea*>(w)) {
                QCoreApplication::sendEvent(pane->viewport(), event);
                return true;
            }
        return false;
    }
};
} // namespace

void guardWheel(QWidget* field) {
    field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(&WheelPassesOn::instance());
}

void guardWheels(QWidget* parent) {
    for (QAbstractSpinBox* box : parent->findChildren<QAbstractSpinBox*>()) guardWheel(box);
    for (QComboBox* list : parent->findChildren<QComboBox*>()) guardWheel(list);
}

} // namespace didodave
