/*
 * Passes requests for input, prompts and interrupt checks on to the host, and answers them itself
 * when the host pointer is null. The object built last is the one reachable through global_, until
 * it is destroyed.
 */
#include "pelmar005_64/kernelinput.h"

namespace kavoro {

KernelInput* KernelInput::global_ = nullptr;

KernelInput::KernelInput(IKernelInput* host, QObject* parent) : QObject(parent), host_(host) {
    global_ = this;
}

KernelInput::~KernelInput() {
    // Destroying an older object after a newer one was made must leave the newer one's
    // registration in place.
    if (global_ == this)
        global_ = nullptr;
}

bool KernelInput::autoTestMode() const { return host_ && host_->autoTestMode(); }

// Test mode alone is enough, even when the host's own isNonInteractive answers false.
bool KernelInput::isNonInteractive() const { return autoTestMode() || (host_ && host_->isNonInteractive()); }

void KernelInput::addFile(const QString& path, const QString& kind) {
    if (host_)
        host_->addFile(path, kind);
}

Qt::Key KernelInput::getKey() { return host_ ? host_->getKey() : Qt::Key_unknown; }

void KernelInput::interruptCheck() {
    if (host_)
        host_->interruptCheck();
}

void KernelInput::safeInterruptCheck(StateCalculator* calculator) {
    if (host_)
        host_->safeInterruptCheck(calculator);
}

bool KernelInput::wasError(QString* message) const { return host_ && host_->wasError(message); }

unsigned KernelInput::prompt(const QString& question, const QString& answers, const QString& keys,
                             unsigned first, unsigned second) {
    // With no host, first comes back unchanged and second is ignored.
    return host_ ? host_->prompt(question, answers, keys, first, second) : first;
}

QString KernelInput::getSource() const { return host_ ? host_->getSource() : QString(); }

int KernelInput::getLine() const { return host_ ? host_->getLine() : 0; }

QString KernelInput::getInput(const QString& prompt, const QString& start, bool flag) {
    return host_ ? host_->getInput(prompt, start, flag) : QString();
}

} // namespace kavoro
