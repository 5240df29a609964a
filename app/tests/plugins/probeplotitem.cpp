// A plot-item plug-in for the loading tests: an item "probeitem" that draws one blue line
// along the x axis, offered for plug-in interface version 1 and minor versions up to 2.
#include "plendor005_64/plotitem.h"

namespace {

class ProbeItem : public didodave::PlotItem {
public:
    explicit ProbeItem(QObject* parent = nullptr) : PlotItem(parent) {}
    QString typeName() const override { return QStringLiteral("probeitem"); }
    PlotItem* clone(QObject* parent) const override {
        auto* item = new ProbeItem(parent);
        item->copyCommon(*this);
        return item;
    }

protected:
    void build(didodave::DisplayItem& display) override {
        display.addLine(kavoro::DVect(0.0, 0.0, 0.0), kavoro::DVect(1.0, 0.0, 0.0), Qt::blue);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* kavoro_create_plotitem(unsigned major, unsigned minor,
                                                                               const char*) {
    if (major != 1 || minor > 2) return nullptr;
    return new ProbeItem;
}
