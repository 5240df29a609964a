#include "parse/inputitem.h"

namespace kavoro3d {

InputItem::~InputItem() = default;

} // namespace kavoro3d
