#include "io/iodeviceerror.h"

namespace kavoro3d {

template class IODeviceError<QFile>;
template class IODeviceError<QTemporaryFile>;
template class IODeviceError<QSaveFile>;

} // namespace kavoro3d
