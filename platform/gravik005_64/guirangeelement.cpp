/*
 * Passes requests on to the edited range element and hands out editors by the element's name. The
 * element is held in a QPointer, so once it is deleted the forwarding calls do nothing or answer
 * false.
 */
#include "guirangeelement.h"

#include <QWidget>

namespace didodave {

GuiRangeElement::GuiRangeElement(ItemRangeElement* element, QObject* parent) : QObject(parent), element_(element) {}

GuiRangeElement::~GuiRangeElement() = default;

GuiRangeElement* GuiRangeElement::clone(ItemRangeElement* element, QObject* parent) const {
    // A subclass has to override this, as its registered prototype would otherwise produce plain
    // GuiRangeElement editors.
    return new GuiRangeElement(element, parent);
}

void GuiRangeElement::addControls(QWidget* content) {
    if (!element_.isNull() && content != nullptr) element_->addControls(content);
}

bool GuiRangeElement::usesDefaultButton() const { return !element_.isNull() && element_->usesDefault(); }

void GuiRangeElement::calculateDefault(const kavoro::Cube<double>& viewBox, const kavoro::Cube<double>& modelBox,
                                       bool useView) {
    // An element that computes no defaults keeps its settings, even when called directly.
    if (element_.isNull() || !element_->usesDefault()) return;
    element_->setDefault(useView ? viewBox : modelBox);
}

void GuiRangeElement::copy(const ItemRangeElement& from) {
    if (!element_.isNull()) element_->copy(from);
}

GuiRangeElementRegistry* GuiRangeElementRegistry::global_ = nullptr;

GuiRangeElementRegistry::GuiRangeElementRegistry(QObject* parent) : QObject(parent) { global_ = this; }

GuiRangeElementRegistry::~GuiRangeElementRegistry() {
    // A registry made later has taken over global_, and the end of an earlier one must not clear
    // it.
    if (global_ == this) global_ = nullptr;
}

void GuiRangeElementRegistry::registerElement(GuiRangeElement* prototype, const QString& name) {
    if (prototype == nullptr) return;
    prototype->setParent(this);
    prototypes_.insert(name, prototype);
}

GuiRangeElement* GuiRangeElementRegistry::createGuiRangeElement(ItemRangeElement* element, QObject* parent) const {
    if (element == nullptr) return nullptr;
    // The prototype itself is never handed out, since it is bound to its own element and owned by
    // the registry.
    if (const GuiRangeElement* prototype = find(element->getName())) return prototype->clone(element, parent);
    return new GuiRangeElement(element, parent);
}

} // namespace didodave
