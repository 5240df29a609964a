#include "io/iodeviceprogress.h"

namespace kavoro3d {

template class IODeviceProgress<QFile>;
template class IODeviceProgress<IODeviceError<QFile>>;
template class IODeviceProgressTerminal<QFile>;
template class IODeviceProgressTerminal<IODeviceError<QFile>>;

} // namespace kavoro3d
