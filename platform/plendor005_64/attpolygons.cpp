#include "attpolygons.h"

#include "streamcheck.h"

#include <algorithm>

namespace didodave {

void AttPolygons::setWireframeTransparency(int percent) { wireframeTransparency = std::clamp(percent, 0, 100); }

int AttPolygons::wireframeAlpha() const { return (255 * (100 - wireframeTransparency) + 50) / 100; }

void AttPolygons::save(QDataStream& stream) const { stream << cullBackFaces << qint32(wireframeTransparency); }

void AttPolygons::restore(QDataStream& stream) {
    bool cull = false;
    qint32 transparency = 0;
    stream >> cull >> transparency;
    checkStream(stream, QStringLiteral("Polygon attribute"));
    cullBackFaces = cull;
    setWireframeTransparency(transparency);
}

} // namespace didodave
