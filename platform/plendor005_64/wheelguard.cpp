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
        // Nothing to scroll: the value stays as it is.
        return true;
    }
};

// Watches the application's widgets as they are polished (before they first show) and guards
// the spin boxes and lists among them that lie inside the owner or in a dialog over it.
class GuardsNewFields : public QObject {
public:
    explicit GuardsNewFields(QWidget* owner) : QObject(owner), owner_(owner) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish) return false;
        if (qobject_cast<QAbstractSpinBox*>(watched) == nullptr && qobject_cast<QComboBox*>(watched) == nullptr)
            return false;
        // A dialog's parent is the widget it was opened from: the chain leads to the owner.
        auto* field = static_cast<QWidget*>(watched);
        for (const QWidget* w = field->parentWidget(); w != nullptr; w = w->parentWidget())
            if (w == owner_) {
                guardWheel(field);
                break;
            }
        return false;
    }

private:
    QWidget* owner_;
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

void guardWheelsFrom(QWidget* owner) {
    guardWheels(owner);
    new GuardsNewFields(owner);
}

} // namespace didodave
