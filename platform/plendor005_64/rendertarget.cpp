#include "rendertarget.h"

#include "ostrel005_64/exception.h"

namespace didodave {

RenderTarget::~RenderTarget() = default;

void RenderTarget::drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) {
    if (count <= 0 || xyz == nullptr) return;
    begin(kind);
    QRgb last = 0;
    bool haveColor = false;
    for (int i = 0; i < count; ++i) {
        if (rgba != nullptr) {
            const unsigned char* c = rgba + 4 * i;
            const QRgb rgb = qRgba(c[0], c[1], c[2], c[3]);
            if (!haveColor || rgb != last) {
                setColor(QColor::fromRgba(rgb));
                last = rgb;
                haveColor = true;
            }
        }
        const float* p = xyz + 3 * i;
        setVertex(kavoro::DVect(p[0], p[1], p[2]));
    }
    end();
}

void RenderTarget::pushAll() {
    ++pushDepth_;
    onPushAll();
}

void RenderTarget::popAll() {
    if (pushDepth_ <= 0) throw kavoro::Exception(QStringLiteral("Render target state popped more often than pushed."));
    onPopAll();
    --pushDepth_;
}

int verticesPerPrimitive(RenderTarget::Object kind) {
    switch (kind) {
    case RenderTarget::Points: return 1;
    case RenderTarget::Lines: return 2;
    case RenderTarget::Triangles: return 3;
    case RenderTarget::Quads: return 4;
    default: return 0;
    }
}

} // namespace didodave
