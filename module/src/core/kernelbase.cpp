#include "core/kernelbase.h"

namespace didodave {

KernelBase* KernelBase::global_ = nullptr;

KernelBase::KernelBase(kavoro::IKernelInput* host) : kavoro::KernelInput(host), changes_(new Changes) {
    global_ = this;
}

KernelBase::~KernelBase() {
    delete changes_;
    if (global_ == this)
        global_ = nullptr;
}

bool KernelBase::autoTestMode() const { return autoTest_ || KernelInput::autoTestMode(); }

void KernelBase::setModelChanged() {
    if (modelChanged())
        return;
    // Notices are tagged from parallel threads, and each tag lands here: only the thread that
    // turns the flag from false to true announces it, so the change is announced once.
    if (std::atomic_ref<bool>(changes_->model).exchange(true))
        return;
    emit modelChangedNotice(modelChanged());
}

void KernelBase::setProjectChanged() {
    if (projectChanged())
        return;
    changes_->project = true;
    emit projectChangedNotice(projectChanged());
}

void KernelBase::clearModelChanged() {
    if (!std::atomic_ref<bool>(changes_->model).exchange(false))
        return;
    emit modelChangedNotice(modelChanged());
}

void KernelBase::clearProjectChanged() {
    if (!changes_->project)
        return;
    changes_->project = false;
    emit projectChangedNotice(projectChanged());
}

} // namespace didodave
