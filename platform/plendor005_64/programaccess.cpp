#include "programaccess.h"

namespace didodave {

ProgramAccess* ProgramAccess::instance_ = nullptr;

ProgramAccess::ProgramAccess() { instance_ = this; }

ProgramAccess::~ProgramAccess() {
    if (instance_ == this) instance_ = nullptr;
}

ClaimProgram::ClaimProgram(int timeoutMs) {
    ProgramAccess* access = ProgramAccess::instance();
    if (access == nullptr) return;
    if (access->mutex().tryLock(timeoutMs < 0 ? -1 : timeoutMs)) access_ = access;
}

ClaimProgram::~ClaimProgram() {
    if (access_ != nullptr) access_->mutex().unlock();
}

Listen* Listen::global_ = nullptr;

Listen::Listen(QObject* parent) : QObject(parent) { global_ = this; }

Listen::~Listen() {
    if (global_ == this) global_ = nullptr;
}

} // namespace didodave
