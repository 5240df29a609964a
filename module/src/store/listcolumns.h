#pragma once
// Field settings of the store listings' table columns: each sets the stream's alignment and
// width for the next value; plain sets the width back to 0.

#include "pelmar005_64/textstream.h"

namespace kavoro3d::listcolumns {

inline void right(kavoro::TextStream& s, int width) {
    s.setFieldAlignment(QTextStream::AlignRight);
    s.setFieldWidth(width);
}

inline void left(kavoro::TextStream& s, int width) {
    s.setFieldAlignment(QTextStream::AlignLeft);
    s.setFieldWidth(width);
}

inline void plain(kavoro::TextStream& s) { s.setFieldWidth(0); }

} // namespace kavoro3d::listcolumns
