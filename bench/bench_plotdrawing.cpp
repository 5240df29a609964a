// Plot pages with many primitives: how fast a display item is refilled (regeneration, in
// primitives per second) and how long one redraw of a page of 10^6 quads or lines takes
// through the OpenGL render target into a 1024 x 768 frame buffer (with the GL of the
// machine; under Xvfb that is Mesa's software renderer).  Run under an X server:
//   xvfb-run -a build/bin/bench_plotdrawing
#include "plendor005_64/cutplane.h"
#include "plendor005_64/displayitem.h"
#include "plendor005_64/rendertargetopengl.h"
#include "plendor005_64/view.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// n primitives on a square grid in the plane z = 0, quads or lines, alternating colours.
void fill(didodave::DisplayItem& d, int n, bool quads) {
    const int side = int(std::ceil(std::sqrt(double(n))));
    d.clear();
    d.reserve(quads ? 0 : n, 0, quads ? n : 0);
    for (int k = 0; k < n; ++k) {
        const double x = k % side, y = k / side;
        const QColor c = (k & 1) ? QColor(200, 40, 40) : QColor(40, 40, 200);
        if (quads) d.addQuad({x, y, 0}, {x + 0.9, y, 0}, {x + 0.9, y + 0.9, 0}, {x, y + 0.9, 0}, c);
        else d.addLine({x, y, 0}, {x + 0.9, y + 0.9, 0}, c);
    }
}

void BM_RegenerateQuads(benchmark::State& state) {
    didodave::DisplayItem d;
    const int n = int(state.range(0));
    for (auto _ : state) {
        fill(d, n, true);
        benchmark::DoNotOptimize(d.quads().xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegenerateQuads)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One GL context on an off-screen surface with a frame buffer for every redraw benchmark.
struct GlSetup {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool ok = false;
    GlSetup() {
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setVersion(2, 1);
        format.setDepthBufferSize(24);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface)) return;
        QOpenGLFramebufferObjectFormat f;
        f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(1024, 768), f);
        ok = fbo->isValid() && fbo->bind();
    }
};

// Made on first use and destroyed by main while the application still exists.
std::unique_ptr<GlSetup> glSetup;

void redraw(benchmark::State& state, bool quads) {
    if (!glSetup) glSetup = std::make_unique<GlSetup>();
    if (!glSetup->ok) {
        state.SkipWithError("no OpenGL context or frame buffer");
        return;
    }
    const int n = int(state.range(0));
    didodave::DisplayItem d;
    fill(d, n, quads);
    didodave::View view;
    view.reset(d.extent());
    didodave::RenderTargetOpenGL target;
    target.setView(&view);
    for (auto _ : state) {
        target.beginFrame(QSize(1024, 768), Qt::white);
        d.draw(target);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same quads behind an octant's corner: three passes through OpenGL clip planes, the
// way a page draws under a cut.
void BM_RedrawQuadsUnderOctantCut(benchmark::State& state) {
    if (!glSetup) glSetup = std::make_unique<GlSetup>();
    if (!glSetup->ok) {
        state.SkipWithError("no OpenGL context or frame buffer");
        return;
    }
    const int n = int(state.range(0));
    didodave::DisplayItem d;
    fill(d, n, true);
    didodave::View view;
    view.reset(d.extent());
    didodave::RenderTargetOpenGL target;
    target.setView(&view);
    didodave::CPOctant octant;
    octant.setOrigin(d.extent().centre());
    const auto passes = octant.backRegions();
    for (auto _ : state) {
        target.beginFrame(QSize(1024, 768), Qt::white);
        for (const auto& pass : passes) {
            target.setClipRegion(pass);
            d.draw(target);
        }
        target.setClipRegion({});
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RedrawQuads(benchmark::State& state) { redraw(state, true); }
void BM_RedrawLines(benchmark::State& state) { redraw(state, false); }
BENCHMARK(BM_RedrawQuads)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawQuadsUnderOctantCut)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glSetup.reset();
    return 0;
}
