/*
 * Registers the pick type through a function-local static, whose initialiser runs once even when
 * several threads make the first call together.
 */
#include "pickobject.h"

namespace didodave {

int registerPickObjectType() {
    static const int id = [] {
        const int own = qRegisterMetaType<PickObject>("didodave::PickObject");
        if (QMetaType(own).isValid())
            QMetaType::registerNormalizedTypedef("PickObject", QMetaType(own));
        else
            qRegisterMetaType<PickObject>("PickObject");
        return own;
    }();
    return id;
}

} // namespace didodave
