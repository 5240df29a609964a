#include "range/rangeelementregistry.h"

#include "command/command.h"
#include "command/docmanagerbase.h"

#include "ostrel005_64/exception.h"

namespace didodave {

RangeElementRegistry* RangeElementRegistry::global_ = nullptr;

RangeElementRegistry::RangeElementRegistry() { global_ = this; }

RangeElementRegistry::~RangeElementRegistry() {
    global_ = nullptr;
    for (RangeElement* prototype : prototypes_) delete prototype;
    prototypes_.clear();
}

const RangeElement* RangeElementRegistry::getByIndex(int index) const {
    if (index < 0 || index >= getSize()) return nullptr;
    return prototypes_.at(index);
}

const RangeElement* RangeElementRegistry::getByName(const QString& name) const {
    for (const RangeElement* prototype : prototypes_)
        if (prototype->getName() == name) return prototype;
    return nullptr;
}

void RangeElementRegistry::add(RangeElement* prototype) {
    if (!prototype) return;
    const QString name = prototype->getName();
    if (getByName(name)) throw kavoro::Exception(QStringLiteral("RangeElement %1 already exists!"), name);
    prototypes_.append(prototype);
    if (kavoro3d::DocManagerBase::instance())
        kavoro3d::Command::addDoc(QStringLiteral("RangeElement ") + name, prototype->getHelp());
}

RangeElement* RangeElementRegistry::createByType(const unsigned& type) const {
    for (const RangeElement* prototype : prototypes_)
        if (prototype->getType() == type) return prototype->clone();
    return nullptr;
}

RangeElement* RangeElementRegistry::createByParse(const kavoro::IParse& parse, kavoro::IParse::IMark* mark) const {
    for (const RangeElement* prototype : prototypes_)
        if (RangeElement* element = prototype->parse(parse, mark)) return element;
    return nullptr;
}

} // namespace didodave
