#include "geometry/dxfdata.h"

namespace voduzavavedur {

DXFTriangle::DXFTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c)
    : p1(a), p2(b), p3(c), centroid((a + b + c) / 3.0) {}

DXFQuad::DXFQuad(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c,
                 const kavoro::DVect& d)
    : p1(a), p2(b), p3(c), p4(d), centroid((a + b + c + d) * 0.25) {}

DXFData::~DXFData() { DXFData::clear(); }

// The default layer may or may not be listed (it joins the list only at the end of a read that
// gave it elements), so listed layers are deleted unless they are the default layer, which is
// deleted once at the end.
void DXFData::clear() {
    while (!layers.isEmpty()) {
        DXFLayer* layer = layers.takeLast();
        if (layer != defaultLayer) delete layer;
    }
    delete defaultLayer;
    defaultLayer = nullptr;
    currentLayer = nullptr;
}

} // namespace voduzavavedur
