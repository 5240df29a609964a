// Checks of a dock arrangement before the window applies it.
//
// QMainWindow::restoreState trusts the bytes it is given: a damaged arrangement from a
// project, page-state or layout file can make it allocate without bound, write through a bad
// pointer or lay out the window for seconds.  The arrangement is therefore read with a bounded
// length and walked here, marker by marker and count by count, before the window sees it.
#pragma once

#include <QByteArray>
#include <QString>

class QDataStream;

namespace didodave {

// More than any window of this program writes (a few hundred bytes per dock window).
constexpr qint64 kMaxDockStateBytes = 1 << 20;

// Reads the QByteArray at the stream's position into state.  A length above
// kMaxDockStateBytes or a stream that ends early reads nothing and sets the stream's status;
// the return is the reason, empty on success.
QString readDockState(QDataStream& stream, QByteArray& state);

// Empty when state is a well-formed arrangement as QMainWindow::saveState writes it (any
// version); otherwise what is wrong with it.  Counts, markers, areas, orientations, tab
// indices and sizes are checked, and the arrangement must end where its last section ends.
QString checkDockState(const QByteArray& state);

} // namespace didodave
