#pragma once
// Checks shared by the model-state blocks of the wellbore side and the fluid network: a count
// read from the file must be non-negative and fit in what is left of the stream before
// anything is allocated for it.

#include "facade/archive.h"
#include "facade/latticeinterface.h"

#include "ostrel005_64/exception.h"

#include <QString>

#include <cstdint>

namespace voduzavavedur::archivecounts {

// Throws "Unable to restore the model state: <what> <count> is out of range; the file is
// damaged."
[[noreturn]] inline void refuse(const char* what, long long count) {
    throw kavoro::Exception(
        QStringLiteral("Unable to restore the model state: %1 %2 is out of range; the file is damaged."),
        QString::fromLatin1(what), static_cast<qlonglong>(count));
}

// When restoring: refuses a negative count, then one whose records of at least recordBytes
// bytes each cannot all be left in the stream.  Does nothing when saving.
inline void check(Archive& ar, long long count, std::uint64_t recordBytes, const char* what) {
    if (ar.storing()) return;
    if (count < 0) refuse(what, count);
    ar.requireAvailable(static_cast<std::uint64_t>(count), recordBytes, what);
}

// The file's minor version: the one the lattice block read or wrote, or this build's 12
// without a solver facade.  Later fields of a block exist only from some version on.
inline int fileMinorVersion() {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->minorRestoredVersion() : 12;
}

} // namespace voduzavavedur::archivecounts
