// The hand-over of dock-state bytes to the toolkit, in the fuzz targets of the window's
// readers.  Damaged dock states can still crash the toolkit's own restore, and our readers
// pass the bytes on without checking them yet: while they do, these targets stop at the
// hand-over and answer as the toolkit answers a state it refuses, so that a campaign fuzzes
// everything of ours before and after it.  FRAXO_FUZZ_RESTORE_DOCKS=1 hands the bytes over to
// the toolkit for real.
//
// The definition here takes the place of the toolkit's for every call made from this program
// (its own code is linked in statically); the toolkit's is found behind it.
#include <QByteArray>
#include <QMainWindow>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

using Restore = bool (*)(QMainWindow*, const QByteArray&, int);

Restore toolkitRestore() {
    static const Restore restore =
        reinterpret_cast<Restore>(::dlsym(RTLD_NEXT, "_ZN11QMainWindow12restoreStateERK10QByteArrayi"));
    if (restore == nullptr) {
        std::fprintf(stderr, "fuzz target: the toolkit's QMainWindow::restoreState is not found\n");
        std::abort();
    }
    return restore;
}

bool handOver() {
    static const bool real = qEnvironmentVariableIntValue("FRAXO_FUZZ_RESTORE_DOCKS") == 1;
    return real;
}

} // namespace

bool QMainWindow::restoreState(const QByteArray& state, int version) {
    if (handOver()) return toolkitRestore()(this, state, version);
    return false;
}
