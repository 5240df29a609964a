#pragma once
// The process-wide codes of the five contact notices ("geometry", "extra", "group", "fid"
// and "property", each with "contact" appended), reserved with the notice manager on first
// use and kept from then on.

#include <QtGlobal>

namespace kavoro3d::contactnotices {

quint32 geometry();
quint32 extra();
quint32 group();
quint32 fid();
quint32 property();

} // namespace kavoro3d::contactnotices
