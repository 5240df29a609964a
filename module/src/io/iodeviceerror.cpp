#include "io/iodeviceerror.h"

namespace kavoro3d {

template class IODeviceError<QFile>;

} // namespace kavoro3d
