/*
 * Each send wraps the device in a temporary QTextStream, whose destructor flushes it.
 */
#include "pelmar005_64/textodevice.h"

#include <QTextStream>

namespace kavoro {

TextODevice::~TextODevice() = default;

void TextODevice::sendOutput(const QString& text) {
    QTextStream stream(this);
    stream << text;
}

} // namespace kavoro
