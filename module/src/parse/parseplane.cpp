/*
 * Builds a plane from keyword phrases, each one changing the plane left by those before it, until
 * a token matches no keyword.
 */
#include "parse/parseplane.h"

#include "pelmar005_64/iparse.h"

#include <limits>

namespace kavoro3d {

namespace {
constexpr double degreesToRadians = 0.017453292519943295;
}

Plane parsePlane(kavoro::IParse& parse) {
    constexpr double most = std::numeric_limits<double>::max();
    Plane plane;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("normal,origin,dip,dd"), &which, nullptr) == kavoro::IParse::Ok) {
        // The cases follow the keyword list counted from 1: normal is 1, origin 2, dip 3, and the
        // default takes dip and dd together.
        switch (which) {
        case 1: plane.setOrientation(Orientation3(parse.toDVect3(nullptr))); break;
        case 2: plane.setOrigin(parse.toDVect3(nullptr)); break;
        default: {
            // The angle changes a copy of the orientation left by the keywords before it.
            Orientation3 orientation = plane.getOrientation();
            // Degrees become radians before they are stored, so 90 turns into about 1.5708.
            const double angle = parse.toDouble(nullptr, -most, most) * degreesToRadians;
            if (which == 3)
                orientation.setDip(angle);
            else
                orientation.setDipDirection(angle);
            plane.setOrientation(orientation);
            break;
        }
        }
    }
    return plane;
}

} // namespace kavoro3d
