#include "interface.h"

namespace didodave {

Interface* Interface::instance_ = nullptr;

Interface::Interface(QObject* parent) : QObject(parent) { instance_ = this; }

Interface::~Interface() {
    if (instance_ == this) instance_ = nullptr;
}

void Interface::pushCommand(const QString& s, QObject* obj, const char* slot, quintptr id) {
    if (instance_ != nullptr) instance_->pushCommandImp(s, obj, slot, id);
}

QString Interface::sendCommand(const QString& s) {
    return instance_ != nullptr ? instance_->sendCommandImp(s) : QStringLiteral("Invalid");
}

} // namespace didodave
