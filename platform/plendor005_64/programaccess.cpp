/*
 * Keeps the current ProgramAccess and Listen objects in static pointers and wraps the access
 * protocol in scope objects. ClaimProgram pairs claim with release and AllowAccess pairs
 * allowAccess with endAllowAccess.
 */
#include "programaccess.h"

#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/iprojectarchive.h"

#include <exception>

namespace didodave {

ProgramAccess* ProgramAccess::instance_ = nullptr;

ProgramAccess::ProgramAccess() { instance_ = this; }

ProgramAccess::~ProgramAccess() {
    // If a later object has taken the place, it stays registered when this one goes.
    if (instance_ == this) instance_ = nullptr;
}

void ProgramAccess::setProgram(kavoro::IProgram* program) {
    program_ = program;
    if (program != nullptr && Listen::global_ != nullptr) Listen::global_->initialize(program);
}

bool ProgramAccess::archive(kavoro::IArchive& archive) {
    kavoro::IProjectArchive* hook = program_ != nullptr ? program_->find<kavoro::IProjectArchive>() : nullptr;
    if (hook == nullptr) return false;
    hook->archiveProject(archive);
    return true;
}

bool ProgramAccess::claim(unsigned) { return true; }

ClaimProgram::ClaimProgram(int timeoutMs) {
    ProgramAccess* access = ProgramAccess::instance();
    if (access == nullptr) return;
    // The default of -1 becomes a value with all bits set. access_ is set only after a grant, so
    // the destructor does not release a claim that was refused.
    if (access->claim(static_cast<unsigned>(timeoutMs))) access_ = access;
}

ClaimProgram::~ClaimProgram() {
    if (access_ != nullptr) access_->release();
}

AllowAccess::AllowAccess() : access_(ProgramAccess::instance()) {
    if (access_ != nullptr) access_->allowAccess();
}

// Closing the outermost window may end in the protocol's time-out, which the engine's command
// receives; while another exception unwinds, that one is kept.
AllowAccess::~AllowAccess() noexcept(false) {
    if (access_ == nullptr || ProgramAccess::instance() != access_) return;
    // An exception that left this destructor during unwinding would end the program through
    // std::terminate.
    if (std::uncaught_exceptions() > 0) {
        try {
            access_->endAllowAccess();
        } catch (...) {
        }
        return;
    }
    access_->endAllowAccess();
}

Listen* Listen::global_ = nullptr;

Listen::Listen(QObject* parent) : QObject(parent) { global_ = this; }

Listen::~Listen() {
    if (global_ == this) global_ = nullptr;
}

} // namespace didodave
