#include "io/iodeviceerror.h"

namespace kavoro3d {

template class IODeviceError<QFile>;
template class IODeviceError<QTemporaryFile>;

} // namespace kavoro3d
