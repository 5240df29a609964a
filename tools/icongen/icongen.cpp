// icongen: draws the program's icons.
//
//   icongen <folder>
//
// Writes one picture for every entry of the icon table (app/framework/src/iconresources.h) and
// of the set-up forms' and the main window's commands' tables (app/setup/setuppictures.h,
// app/zvactionpictures.h) below the folder, at the path the
// resource names (":/Icons/pan.png" becomes <folder>/Icons/pan.png), as PNG or, for a ".bmp"
// path, as an opaque BMP; the program's build compiles the pictures below resources/icons in at
// that path.  The
// committed pictures are regenerated from the source root with
//   build/bin/icongen resources/icons
// Each icon is a plain pictogram drawn with QPainter on a 16 by 16 grid (16 by 8 for the
// title-bar buttons) and scaled to the table's size; the set-up forms' larger pictures (the
// model block, the seam shapes) are line drawings at their own size.  Variants share one drawing: "_active"
// and "_on" (and "_2", the menu entries' active picture) use the highlight ink, "_off" grey,
// everything else the normal ink.  A table entry
// without a drawing stops the program with a message, so no icon is ever left blank.

#include "framework/src/iconresources.h"
#include "setup/setuppictures.h"
#include "zvactionpictures.h"

#include <QDir>
#include <QFont>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

enum class State { Normal, Active, On, Off };

struct Ink {
    QColor line;   // outlines and strokes
    QColor fill;   // light fill inside outlines
    QColor accent; // the part that carries the meaning (arrow, plus, mark)
};

Ink inkFor(State s) {
    switch (s) {
    case State::Active:
    case State::On: return {QColor(0, 80, 170), QColor(215, 232, 255), QColor(0, 120, 230)};
    case State::Off: return {QColor(110, 110, 110), QColor(238, 238, 238), QColor(140, 140, 140)};
    default: return {QColor(40, 50, 70), QColor(245, 245, 240), QColor(30, 90, 170)};
    }
}

const QColor kGreen(20, 140, 40);
const QColor kRed(200, 30, 30);
const QColor kOrange(230, 130, 0);

QPen pen(const QColor& c, double w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A filled arrow head at tip pointing along the angle (degrees, 0 = +x, y down).
void arrowHead(QPainter& p, QPointF tip, double degrees, double size, const QColor& c) {
    const double a = degrees * M_PI / 180.0;
    const QPointF back(-std::cos(a) * size, -std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    QPolygonF head{tip, tip + back + side, tip + back - side};
    p.save();
    p.setPen(pen(c, 0.8));
    p.setBrush(c);
    p.drawPolygon(head);
    p.restore();
}

// A curved arrow on a circle of radius r about c, from start through span degrees (Qt angles:
// counter-clockwise, 0 at 3 o'clock), with its head at the end.
void circularArrow(QPainter& p, QPointF c, double r, double start, double span, const QColor& color, double w) {
    p.setPen(pen(color, w));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(start * 16), int(span * 16));
    const double end = (start + span) * M_PI / 180.0;
    const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
    // The tangent in painter coordinates (y down) along the direction of travel.
    const double sign = span >= 0 ? 1.0 : -1.0;
    const double tangent = std::atan2(-std::cos(end) * sign, -std::sin(end) * sign) * 180.0 / M_PI;
    arrowHead(p, tip + QPointF(std::cos(tangent * M_PI / 180) * 1.5, std::sin(tangent * M_PI / 180) * 1.5), tangent,
              3.6, color);
}

void page(QPainter& p, const Ink& ink, QRectF r = QRectF(3.5, 1.5, 9, 13)) {
    QPainterPath path(r.topLeft());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(pen(ink.line, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void plus(QPainter& p, QPointF c, double half, const QColor& color, double w = 2.0) {
    p.setPen(pen(color, w));
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

void cross(QPainter& p, QPointF c, double half, const QColor& color, double w = 2.0) {
    p.setPen(pen(color, w));
    p.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
    p.drawLine(c + QPointF(half, -half), c + QPointF(-half, half));
}

void funnel(QPainter& p, const Ink& ink, bool filled) {
    QPainterPath f(QPointF(2, 3));
    f.lineTo(14, 3);
    f.lineTo(9.5, 8.5);
    f.lineTo(9.5, 13.5);
    f.lineTo(6.5, 12);
    f.lineTo(6.5, 8.5);
    f.closeSubpath();
    p.setPen(pen(filled ? ink.line : QColor(120, 120, 120), 1.2));
    p.setBrush(filled ? QBrush(ink.accent.lighter(150)) : Qt::NoBrush);
    p.drawPath(f);
}

void eye(QPainter& p, const Ink& ink, bool open) {
    QPainterPath lid(QPointF(1.5, 8));
    lid.quadTo(8, 1, 14.5, 8);
    lid.quadTo(8, 15, 1.5, 8);
    p.setPen(pen(open ? ink.line : QColor(130, 130, 130), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(lid);
    p.setBrush(open ? ink.accent : QColor(170, 170, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
    if (!open) {
        p.setPen(pen(kRed, 1.6));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
}

void ball(QPainter& p, const Ink& ink, QPointF c, double r) {
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, ink.accent);
    p.setPen(pen(ink.line, 1.0));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(ink.line, 0.7));
    p.drawEllipse(c, r * 0.4, r);
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
}

void frame(QPainter& p, const Ink& ink) {
    p.setPen(pen(ink.line, 1.0));
    p.setBrush(ink.fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(ink.line);
    p.drawRect(QRectF(1.5, 1.5, 13, 3));
}

void notSign(QPainter& p, const QColor& c, double w) {
    p.setPen(pen(c, w));
    p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
    p.drawLine(QPointF(13.5, 6.5), QPointF(13.5, 11.5));
}

void parallelogram(QPainter& p, const Ink& ink, double top, double bottom) {
    QPolygonF plane{QPointF(4, top), QPointF(15, top), QPointF(12, bottom), QPointF(1, bottom)};
    p.setPen(pen(ink.line, 1.0));
    p.setBrush(ink.fill.darker(105));
    p.drawPolygon(plane);
}

void gear(QPainter& p, const Ink& ink, QPointF c, double r) {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotateRadians(a);
        teeth.addPolygon(t.map(QPolygonF(QRectF(-r * 0.22, -r * 1.05, r * 0.44, r * 0.5))));
    }
    teeth.addEllipse(c, r * 0.78, r * 0.78);
    p.setPen(pen(ink.line, 0.8));
    p.setBrush(ink.accent);
    p.drawPath(teeth.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.32, r * 0.32);
}

using Draw = std::function<void(QPainter&, State)>;

const QColor kRock(196, 160, 120);
const QColor kRockTop(222, 196, 160);
const QColor kRockSide(160, 124, 90);

// A block seen from above and to the right on the 16 grid: front face, top and right side,
// inside the box (x, y) to (x + w, y + h) with depth d.
void block(QPainter& p, const Ink& ink, double x, double y, double w, double h, double d) {
    p.setPen(pen(ink.line, 0.9));
    p.setBrush(kRock);
    p.drawRect(QRectF(x, y + d, w - d, h - d));
    p.setBrush(kRockTop);
    p.drawPolygon(QPolygonF{QPointF(x, y + d), QPointF(x + d, y), QPointF(x + w, y), QPointF(x + w - d, y + d)});
    p.setBrush(kRockSide);
    p.drawPolygon(QPolygonF{QPointF(x + w - d, y + d), QPointF(x + w, y), QPointF(x + w, y + h - d),
                            QPointF(x + w - d, y + h)});
}

// A drop of fluid with its highlight, its tip at (x + 7, 1).
void fluidDrop(QPainter& p, double x = 0.0) {
    QPainterPath drop(QPointF(x + 7, 1));
    drop.cubicTo(x + 8.5, 4.5, x + 12, 7, x + 12, 10);
    drop.cubicTo(x + 12, 12.8, x + 9.8, 14.5, x + 7, 14.5);
    drop.cubicTo(x + 4.2, 14.5, x + 2, 12.8, x + 2, 10);
    drop.cubicTo(x + 2, 7, x + 5.5, 4.5, x + 7, 1);
    p.setPen(pen(QColor(20, 80, 160), 1.0));
    p.setBrush(QColor(70, 150, 235));
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(x + 5, 10), 1, 1.8);
}

// The set-up page's tab and button icons.
void addSetupIcons(std::map<QString, Draw>& d) {
    d["mainrock_stage"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        block(p, ink, 1.5, 3, 13, 10.5, 3.5);
        p.setPen(pen(kRockSide.darker(130), 0.6));
        p.drawLine(QPointF(1.5, 10), QPointF(11, 10));
    };
    d["mainrock"] = [](QPainter& p, State s) { block(p, inkFor(s), 1.5, 2, 13, 12, 4); };
    d["stress"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        block(p, ink, 4.5, 4.5, 7.5, 7, 2);
        // Loads pressing on the block from above and from the sides.
        p.setPen(pen(kRed, 1.2));
        p.drawLine(QPointF(7.5, 0.5), QPointF(7.5, 3));
        arrowHead(p, QPointF(7.5, 4.2), 90, 2, kRed);
        p.drawLine(QPointF(0.5, 8.5), QPointF(2.8, 8.5));
        arrowHead(p, QPointF(4.2, 8.5), 0, 2, kRed);
        p.drawLine(QPointF(15.5, 8.5), QPointF(13.5, 8.5));
        arrowHead(p, QPointF(12.3, 8.5), 180, 2, kRed);
    };
    d["resolution"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        // Coarse nodes on the left, a finer domain on the right.
        p.setPen(Qt::NoPen);
        p.setBrush(ink.line);
        for (double y = 3.5; y < 14; y += 3.5) p.drawEllipse(QPointF(3.5, y), 0.8, 0.8);
        p.setBrush(ink.accent);
        for (double x = 7; x < 14.5; x += 1.6)
            for (double y = 3; y < 14.5; y += 1.6) p.drawEllipse(QPointF(x, y), 0.45, 0.45);
        p.setPen(pen(ink.accent, 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6.2, 2.2, 7.6, 11.6));
    };
    d["features_stage"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        block(p, ink, 1.5, 3, 13, 10.5, 3.5);
        // A joint: a disc across the block.
        p.setPen(pen(kRed.darker(140), 0.7));
        p.setBrush(QColor(220, 60, 50, 220));
        p.drawEllipse(QPointF(6.5, 9.5), 3.6, 1.6);
    };
    // The tabs inside Features.  Joints: a set of parallel joints through the block.
    d["jointsets"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        block(p, ink, 1.5, 3, 13, 10.5, 3.5);
        p.save();
        p.setClipRect(QRectF(1.9, 6.9, 8.7, 6.2));
        p.setPen(pen(kRed.darker(120), 1.1));
        for (const double x : {0.8, 4.6, 8.4}) p.drawLine(QPointF(x, 13.5), QPointF(x + 3, 6.5));
        p.restore();
    };
    // Seam: a layer of another rock across the block, on its front and its side.
    d["seam"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        block(p, ink, 1.5, 3, 13, 10.5, 3.5);
        const QColor layer(95, 100, 125);
        p.setPen(pen(layer.darker(140), 0.6));
        p.setBrush(layer);
        p.drawRect(QRectF(1.5, 9, 9.5, 2));
        p.drawPolygon(QPolygonF{QPointF(11, 9), QPointF(14.5, 5.5), QPointF(14.5, 7.5), QPointF(11, 11)});
    };
    // Fluid: a drop.
    d["fluid"] = [](QPainter& p, State) { fluidDrop(p, 1.0); };
    // Proppant: grains of sand holding a fracture open between two walls of rock.
    d["proppant"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 0.8));
        p.setBrush(kRock);
        p.drawRect(QRectF(0.5, 0.5, 15, 3.5));
        p.drawRect(QRectF(0.5, 12, 15, 3.5));
        const QColor sand(240, 190, 80);
        p.setPen(pen(sand.darker(200), 0.7));
        p.setBrush(sand);
        for (const double x : {2.4, 6.2, 10.0, 13.8}) p.drawEllipse(QPointF(x, 9.9), 1.7, 1.7);
        for (const double x : {4.3, 8.1, 11.9}) p.drawEllipse(QPointF(x, 6.1), 1.7, 1.7);
    };
    d["hydrofrac"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(Qt::NoPen);
        p.setBrush(kRock);
        p.drawRect(QRectF(0.5, 4, 15, 11.5));
        // The well from the surface, the fracture's two wings from its perforations.
        p.setPen(pen(ink.line, 1.6));
        p.drawLine(QPointF(8, 0.5), QPointF(8, 14));
        p.setPen(pen(kRed.darker(120), 0.6));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF{QPointF(8, 8.2), QPointF(14.5, 9.5), QPointF(8, 10.8)});
        p.drawPolygon(QPolygonF{QPointF(8, 8.2), QPointF(1.5, 9.5), QPointF(8, 10.8)});
    };
    d["timing"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        // A history: a value over time.
        p.setPen(pen(ink.line, 0.7));
        p.drawLine(QPointF(3, 2.5), QPointF(3, 13));
        p.drawLine(QPointF(3, 13), QPointF(13.5, 13));
        p.setPen(pen(ink.accent, 1.3));
        p.drawPolyline(QPolygonF{QPointF(3.5, 12), QPointF(5.5, 7), QPointF(7.5, 9), QPointF(10, 4.5), QPointF(13, 5.5)});
    };
    d["solution_stage"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        gear(p, ink, QPointF(6.5, 6.5), 4.8);
        // Run: a play sign.
        p.setPen(pen(kGreen.darker(120), 0.7));
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF{QPointF(9.5, 9), QPointF(15, 12), QPointF(9.5, 15)});
    };
    d["file_info"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(2.5, 1.5, 11, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(ink.accent);
        p.drawEllipse(QPointF(8, 5), 1.1, 1.1);
        p.drawRoundedRect(QRectF(7, 7, 2, 5.5), 0.5, 0.5);
    };
    d["fracking"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        // A trajectory: down from the surface, then bending along the layer.
        p.setPen(pen(ink.accent.darker(110), 0.8));
        p.drawLine(QPointF(0.5, 3), QPointF(15.5, 3));
        QPainterPath path(QPointF(3, 3));
        path.lineTo(3, 8);
        path.quadTo(3, 12.5, 8, 12.5);
        path.lineTo(15, 12.5);
        p.setPen(pen(ink.line, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(pen(kRed, 1.0));
        for (double x = 9; x < 15; x += 2.5) p.drawLine(QPointF(x, 10.5), QPointF(x, 14.5));
    };
    d["oilwell"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        // A derrick over the well head.
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF{QPointF(8, 1), QPointF(12.5, 14), QPointF(3.5, 14)});
        p.drawLine(QPointF(5.2, 9), QPointF(10.8, 9));
        p.drawLine(QPointF(6.5, 5), QPointF(9.5, 5));
        p.drawLine(QPointF(5.2, 9), QPointF(9.5, 5));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
    };
    d["sequence_page"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(2.5, 1.5, 11, 13));
        // Three steps, one after the other.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(ink.accent);
            p.drawEllipse(QPointF(5.2, 5 + 3.2 * i), 0.9, 0.9);
            p.setBrush(ink.line);
            p.drawRect(QRectF(7, 4.5 + 3.2 * i, 4.5, 1));
        }
    };
    d["arrow-up"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.accent, 2.2));
        p.drawLine(QPointF(8, 14), QPointF(8, 6));
        arrowHead(p, QPointF(8, 2), -90, 5, ink.accent);
    };
    d["arrow-down"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.accent, 2.2));
        p.drawLine(QPointF(8, 2), QPointF(8, 10));
        arrowHead(p, QPointF(8, 14), 90, 5, ink.accent);
    };
    // Drop: a column label on its way down into a table's columns, the picture a dragged
    // column role shows.
    d["drop"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 8.5, 13, 6));
        p.setBrush(ink.fill.darker(110));
        p.drawRect(QRectF(1.5, 8.5, 13, 2));
        for (const double x : {5.8, 10.2}) p.drawLine(QPointF(x, 8.5), QPointF(x, 14.5));
        p.setBrush(ink.accent.lighter(160));
        p.drawRect(QRectF(3.5, 1.5, 9, 3));
        p.setPen(pen(ink.accent, 1.4));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 6.2));
        arrowHead(p, QPointF(8, 8.6), 90, 2.6, ink.accent);
    };
    d["moveto"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        // An arrow that goes in before a place marked by a bar.
        p.setPen(pen(ink.line, 1.6));
        p.drawLine(QPointF(13.5, 2), QPointF(13.5, 14));
        p.setPen(pen(ink.accent, 2.2));
        p.drawLine(QPointF(1.5, 8), QPointF(7.5, 8));
        arrowHead(p, QPointF(11.5, 8), 0, 5, ink.accent);
    };
}

// The main window's commands.  The dataset commands draw a page of lines, the editors of the
// Resources menu their subject with a pencil in the lower right corner.
void addCommandIcons(std::map<QString, Draw>& d, const std::function<void(QPainter&, QPointF, const QColor&)>& pencil) {
    const auto dataset = [](QPainter& p, const Ink& ink, QRectF r) {
        page(p, ink, r);
        p.setPen(pen(ink.line, 0.8));
        for (double y = r.top() + 4; y < r.bottom() - 1.5; y += 2.5)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    };
    const auto editing = [pencil](QPainter& p, State s) { pencil(p, QPointF(8.5, 15.5), inkFor(s).line); };
    // Axes of a chart: up the left side and along the bottom.
    const auto axes = [](QPainter& p, const Ink& ink) {
        p.setPen(pen(ink.line, 0.9));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(1.5, 1.5), QPointF(1.5, 14.5), QPointF(14.5, 14.5)});
    };
    // A horizontal well along the top, as the cluster and stage editors show it.
    const auto well = [](QPainter& p, const Ink& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRock);
        p.drawRect(QRectF(0.5, 1.5, 15, 8));
        p.setPen(pen(ink.line, 1.6));
        p.drawLine(QPointF(1, 5.5), QPointF(15, 5.5));
    };
    // Reset model: the model block with a circular arrow.
    d["reset"] = [](QPainter& p, State s) {
        block(p, inkFor(s), 0.5, 5.5, 10.5, 10, 3);
        circularArrow(p, QPointF(11.5, 4.5), 3.2, 90, -270, kGreen, 1.5);
    };
    d["newfile"] = [dataset](QPainter& p, State s) {
        dataset(p, inkFor(s), QRectF(1.5, 1.5, 10, 13));
        plus(p, QPointF(12, 12), 3, kGreen, 2.2);
    };
    // Load: an open folder with a dataset coming out of it.
    d["loaddataset"] = [dataset](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF{QPointF(0.5, 5.5), QPointF(4.5, 5.5), QPointF(6, 7), QPointF(14.5, 7),
                                QPointF(14.5, 14.5), QPointF(0.5, 14.5)});
        dataset(p, ink, QRectF(4.5, 0.5, 8, 11));
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(250, 225, 140));
        p.drawPolygon(QPolygonF{QPointF(3, 9.5), QPointF(15.5, 9.5), QPointF(13.5, 14.5), QPointF(0.5, 14.5)});
    };
    // Save: a dataset with the save disk in its corner.
    d["savedataset"] = [dataset, save = d["save"]](QPainter& p, State s) {
        dataset(p, inkFor(s), QRectF(1.5, 0.5, 10, 13));
        p.save();
        p.translate(6.5, 6.5);
        p.scale(0.56, 0.56);
        save(p, s);
        p.restore();
    };
    // Start: a play sign on a green disc.
    d["simulation_stage"] = [](QPainter& p, State) {
        p.setPen(pen(kGreen.darker(140), 1.0));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF{QPointF(6, 4.5), QPointF(12, 8), QPointF(6, 11.5)});
    };
    // Reset the springs: a spring between two nodes under a circular arrow.
    d["resetLatt"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(2, 12), QPointF(4, 12), QPointF(5.3, 9), QPointF(8, 15), QPointF(10.7, 9),
                                 QPointF(12, 12), QPointF(14, 12)});
        p.setPen(pen(ink.line, 0.8));
        p.setBrush(ink.accent);
        p.drawEllipse(QPointF(2, 12), 1.5, 1.5);
        p.drawEllipse(QPointF(14, 12), 1.5, 1.5);
        circularArrow(p, QPointF(8, 5), 3.3, 90, -270, kGreen, 1.5);
    };
    // Record: a film with a red recording dot.
    d["avi"] = [movie = d["movie"]](QPainter& p, State s) {
        p.save();
        p.scale(0.85, 0.85);
        movie(p, s);
        p.restore();
        p.setPen(pen(Qt::white, 1.0));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
    };
    d["capture"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(ink.line);
        p.drawRect(QRectF(5, 2.5, 5, 2.5));
        p.setBrush(ink.fill.darker(110));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9.5), 1.5, 1.5);
        p.setBrush(ink.accent.lighter(140));
        p.drawEllipse(QPointF(8, 9.2), 3.4, 3.4);
        p.setBrush(ink.line);
        p.drawEllipse(QPointF(8, 9.2), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(12.5, 6.5), 0.9, 0.9);
    };
    d["edit_materials"] = [editing](QPainter& p, State s) {
        block(p, inkFor(s), 1, 1.5, 11.5, 10.5, 3.5);
        editing(p, s);
    };
    d["edit_fluid"] = [editing](QPainter& p, State s) {
        fluidDrop(p);
        editing(p, s);
    };
    // A batch: a pile of datasets run one after the other.
    d["batch"] = [dataset](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        for (const double at : {0.5, 2.5, 4.5}) dataset(p, ink, QRectF(at, at, 8.5, 10.5));
        p.setPen(pen(kGreen.darker(140), 0.8));
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF{QPointF(9.5, 8.5), QPointF(15.5, 12), QPointF(9.5, 15.5)});
    };
    // A study: one curve for each value of a parameter.
    d["paramstudy"] = [axes](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        axes(p, ink);
        const struct {
            double level;
            QColor color;
        } curves[] = {{3, ink.accent}, {6.5, kOrange}, {10, kGreen}};
        for (const auto& c : curves) {
            QPainterPath curve(QPointF(2, 13.5));
            curve.quadTo(5.5, c.level, 14.5, c.level);
            p.setPen(pen(c.color, 1.3));
            p.drawPath(curve);
        }
    };
    // Conductivity against closure stress: a falling curve through measured points.
    d["conductivity_curves"] = [axes](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        axes(p, ink);
        const QPolygonF points{QPointF(3.5, 2.5), QPointF(5.5, 7.5), QPointF(8.5, 10.5), QPointF(13, 12)};
        QPainterPath curve(points[0]);
        curve.cubicTo(4.5, 8, 8, 11.5, 14.5, 12.2);
        p.setPen(pen(ink.accent, 1.3));
        p.drawPath(curve);
        p.setPen(pen(kRed.darker(130), 0.6));
        p.setBrush(kRed);
        for (const QPointF& at : points) p.drawEllipse(at, 1.1, 1.1);
    };
    // Clusters: groups of perforations along the well.
    d["edit_clust_design"] = [well, editing](QPainter& p, State s) {
        well(p, inkFor(s));
        p.setPen(pen(kRed, 1.0));
        for (const double x : {3.5, 8.0, 12.5})
            for (const double dx : {-1.0, 1.0}) p.drawLine(QPointF(x + dx, 2.5), QPointF(x + dx, 8.5));
        editing(p, s);
    };
    // A pumping schedule: the injection rate in steps over time.
    d["edit_pump_sched"] = [axes, editing](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        axes(p, ink);
        p.setPen(pen(ink.accent, 1.4));
        p.drawPolyline(QPolygonF{QPointF(1.5, 11), QPointF(3.5, 11), QPointF(3.5, 6.5), QPointF(6, 6.5), QPointF(6, 3),
                                 QPointF(9, 3), QPointF(9, 14.5)});
        editing(p, s);
    };
    // A sequence: steps one below the other, each leading to the next.
    d["edit_simseqesign"] = [editing](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        for (int i = 0; i < 3; ++i) {
            p.setPen(pen(ink.line, 0.8));
            p.setBrush(i == 0 ? ink.accent : ink.fill.darker(110));
            p.drawRoundedRect(QRectF(1.5, 0.8 + 5.3 * i, 6, 3.2), 0.8, 0.8);
            if (i < 2) {
                p.setPen(pen(ink.line, 0.9));
                p.drawLine(QPointF(4.5, 4 + 5.3 * i), QPointF(4.5, 4.9 + 5.3 * i));
                arrowHead(p, QPointF(4.5, 6.1 + 5.3 * i), 90, 1.6, ink.line);
            }
        }
        editing(p, s);
    };
    // Stages: the well's intervals, one colour each, between their plugs.
    d["edit_stagedesign"] = [well, editing](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        well(p, ink);
        const struct {
            double from, to;
            QColor color;
        } stages[] = {{1, 5, kOrange}, {5.5, 10, ink.accent}, {10.5, 15, kGreen}};
        for (const auto& stage : stages) {
            p.setPen(pen(stage.color, 2.4));
            p.drawLine(QPointF(stage.from + 0.6, 5.5), QPointF(stage.to - 0.6, 5.5));
        }
        p.setPen(pen(ink.line, 1.4));
        for (const double x : {5.25, 10.25}) p.drawLine(QPointF(x, 3), QPointF(x, 8));
        editing(p, s);
    };
}

// ---- the set-up forms' line drawings, at their own pixel size ----

using Picture = std::function<void(QPainter&, QSizeF)>;

const QColor kInk(40, 50, 70);
const QColor kLabel(20, 60, 150);

// A dimension line with arrow heads at both ends and its label beside its middle, on the side
// that offset points to.
void dimension(QPainter& p, QPointF a, QPointF b, const QString& text, QPointF offset) {
    p.setPen(pen(kLabel, 1.0));
    p.drawLine(a, b);
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
    arrowHead(p, b, angle, 5, kLabel);
    arrowHead(p, a, angle + 180, 5, kLabel);
    const QPointF middle = (a + b) / 2 + offset;
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    const QRectF box(middle.x() - 20, middle.y() - 9, 40, 18);
    p.drawText(box, Qt::AlignCenter, text);
}

void label(QPainter& p, QPointF at, const QString& text, int size = 12, const QColor& color = kInk) {
    QFont font = p.font();
    font.setPixelSize(size);
    font.setBold(false);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(at.x() - 70, at.y() - 9, 140, 18), Qt::AlignCenter, text);
}

// An axis arrow from o along d, named at its tip.
void axis(QPainter& p, QPointF o, QPointF d, const QString& name) {
    p.setPen(pen(kInk, 1.4));
    p.drawLine(o, o + d);
    arrowHead(p, o + d, std::atan2(d.y(), d.x()) * 180.0 / M_PI, 5, kInk);
    const double length = std::hypot(d.x(), d.y());
    label(p, o + d + d / length * 11, name, 11);
}

// A box in oblique view: the front face from (x, y), w wide and h high, receding by (dx, -dy).
struct Box {
    QPointF frontTopLeft, frontTopRight, frontBottomLeft, frontBottomRight;
    QPointF backTopLeft, backTopRight, backBottomRight;
};

Box drawBox(QPainter& p, double x, double y, double w, double h, double dx, double dy, const QColor& front,
            const QColor& top, const QColor& side) {
    Box b;
    b.frontTopLeft = QPointF(x, y);
    b.frontTopRight = QPointF(x + w, y);
    b.frontBottomLeft = QPointF(x, y + h);
    b.frontBottomRight = QPointF(x + w, y + h);
    b.backTopLeft = b.frontTopLeft + QPointF(dx, -dy);
    b.backTopRight = b.frontTopRight + QPointF(dx, -dy);
    b.backBottomRight = b.frontBottomRight + QPointF(dx, -dy);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(front);
    p.drawPolygon(QPolygonF{b.frontTopLeft, b.frontTopRight, b.frontBottomRight, b.frontBottomLeft});
    p.setBrush(top);
    p.drawPolygon(QPolygonF{b.frontTopLeft, b.backTopLeft, b.backTopRight, b.frontTopRight});
    p.setBrush(side);
    p.drawPolygon(QPolygonF{b.frontTopRight, b.backTopRight, b.backBottomRight, b.frontBottomRight});
    return b;
}

std::map<QString, Draw> drawings();

std::map<QString, Picture> pictures() {
    std::map<QString, Picture> d;
    // The splash screen: the program's picture (the fractured lattice block) on the left, the
    // program's name and what it does on the right, on a dark ground.  No version is drawn: the
    // window title carries it.
    d["splash"] = [](QPainter& p, QSizeF size) {
        QLinearGradient ground(0, 0, 0, size.height());
        ground.setColorAt(0, QColor(38, 52, 78));
        ground.setColorAt(1, QColor(16, 22, 36));
        p.fillRect(QRectF(QPointF(0, 0), size), ground);
        const double side = size.height() * 0.56;
        const QPointF corner(size.width() * 0.08, (size.height() - side) / 2);
        p.save();
        p.translate(corner);
        p.scale(side / 16.0, side / 16.0);
        drawings().at(QStringLiteral("zv"))(p, State::Normal);
        p.restore();
        const double left = corner.x() + side + size.width() * 0.075;
        const QRectF text(left, corner.y(), size.width() - left - size.width() * 0.04, side);
        const double rule = text.top() + side * 0.52;
        QFont font = p.font();
        font.setPixelSize(int(size.height() * 0.19));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(240, 242, 248));
        p.drawText(QRectF(text.left(), text.top(), text.width(), rule - text.top() - 6), Qt::AlignLeft | Qt::AlignBottom,
                   QStringLiteral("Fraxo"));
        p.setPen(pen(kRed, size.height() * 0.008));
        p.drawLine(QPointF(text.left(), rule), QPointF(text.right(), rule));
        font.setPixelSize(int(size.height() * 0.056));
        font.setBold(false);
        p.setFont(font);
        p.setPen(QColor(175, 195, 225));
        p.drawText(QRectF(text.left(), rule + 10, text.width(), text.bottom() - rule - 10), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Hydraulic fracturing\nsimulation"));
    };
    // The model block: length L along east (x from -L to 0), width W along north (y from
    // -W/2 to W/2), height H downwards (z from -H to 0); the reference point is the middle of
    // the block's top east edge, where the axes start.
    d["cube"] = [](QPainter& p, QSizeF) {
        const Box b = drawBox(p, 30, 70, 150, 100, 60, 40, kRock, kRockTop, kRockSide);
        dimension(p, b.frontBottomLeft + QPointF(0, 14), b.frontBottomRight + QPointF(0, 14), QStringLiteral("L"),
                  QPointF(0, 11));
        dimension(p, b.frontBottomRight + QPointF(12, 4), b.backBottomRight + QPointF(12, 4), QStringLiteral("W"),
                  QPointF(12, 4));
        dimension(p, b.frontTopLeft + QPointF(-14, 0), b.frontBottomLeft + QPointF(-14, 0), QStringLiteral("H"),
                  QPointF(-11, 0));
        const QPointF reference = (b.frontTopRight + b.backTopRight) / 2;
        axis(p, reference, QPointF(34, 0), QStringLiteral("E"));
        axis(p, reference, QPointF(22, -15), QStringLiteral("N"));
        axis(p, reference, QPointF(0, -34), QStringLiteral("Up"));
        p.setPen(pen(kRed.darker(130), 1.0));
        p.setBrush(kRed);
        p.drawEllipse(reference, 4.5, 4.5);
        label(p, QPointF(128, 14), QStringLiteral("Reference point"), 12, kRed.darker(120));
        p.setPen(pen(kRed.darker(120), 0.8));
        p.drawLine(QPointF(150, 22), reference + QPointF(-3, -4));
    };
    // A box seam (or a plane): length, width and thickness.
    d["cubeexcavation"] = [](QPainter& p, QSizeF) {
        const QColor seam(170, 200, 230), top(205, 225, 245), side(130, 165, 205);
        const Box b = drawBox(p, 22, 48, 72, 36, 26, 20, seam, top, side);
        dimension(p, b.frontBottomLeft + QPointF(0, 10), b.frontBottomRight + QPointF(0, 10), QStringLiteral("L"),
                  QPointF(0, 9));
        dimension(p, b.frontBottomRight + QPointF(8, 2), b.backBottomRight + QPointF(8, 2), QStringLiteral("W"),
                  QPointF(11, 4));
        dimension(p, b.frontTopLeft + QPointF(-9, 0), b.frontBottomLeft + QPointF(-9, 0), QStringLiteral("H"),
                  QPointF(-8, 0));
    };
    // A cylinder sector: diameter D, arc a about the axis.  The sector is the part of the
    // cylinder the arc spans; the rest of the cylinder is outlined.
    d["cylinder"] = [](QPainter& p, QSizeF) {
        const QColor seam(170, 200, 230), top(205, 225, 245);
        const QPointF c(70, 30);
        const double rx = 42, ry = 14, height = 38;
        const QRectF lidBox(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
        const QRectF footBox = lidBox.translated(0, height);
        // The whole cylinder, outlined.
        p.setPen(pen(kInk.lighter(250), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(lidBox);
        p.drawArc(footBox, 180 * 16, 180 * 16);
        p.drawLine(QPointF(c.x() - rx, c.y()), QPointF(c.x() - rx, c.y() + height));
        p.drawLine(QPointF(c.x() + rx, c.y()), QPointF(c.x() + rx, c.y() + height));
        // The sector from 200 degrees through 160 degrees more (Qt angles), with its front wall.
        const double start = 200, span = 160;
        QPainterPath wall;
        wall.arcMoveTo(lidBox, start);
        wall.arcTo(lidBox, start, span);
        wall.arcTo(footBox, start + span, -span);
        wall.closeSubpath();
        p.setPen(pen(kInk, 1.2));
        p.setBrush(seam);
        p.drawPath(wall);
        QPainterPath lid;
        lid.moveTo(c);
        lid.arcTo(lidBox, start, span);
        lid.closeSubpath();
        p.setBrush(top);
        p.drawPath(lid);
        // The arc a on the lid, the diameter D below.
        p.setPen(pen(kLabel, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - 20, c.y() - 7, 40, 14), int(start * 16), int(span * 16));
        label(p, c + QPointF(0, -21), QStringLiteral("a"), 13, kLabel);
        dimension(p, QPointF(c.x() - rx, c.y() + height + ry + 7), QPointF(c.x() + rx, c.y() + height + ry + 7),
                  QStringLiteral("D"), QPointF(0, 10));
    };
    // A triangle given by the reference point and two more points, counter-clockwise.
    d["triangle"] = [](QPainter& p, QSizeF) {
        const QPointF ref(24, 88), p1(116, 80), p2(70, 18);
        p.setPen(pen(kInk, 1.2));
        p.setBrush(QColor(170, 200, 230));
        p.drawPolygon(QPolygonF{ref, p1, p2});
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        for (const QPointF& v : {ref, p1, p2}) p.drawEllipse(v, 3.5, 3.5);
        label(p, ref + QPointF(2, 13), QStringLiteral("Ref."), 12, kLabel);
        label(p, p1 + QPointF(0, 13), QStringLiteral("P1"), 12, kLabel);
        label(p, p2 + QPointF(19, -4), QStringLiteral("P2"), 12, kLabel);
        // The order of the points: an arrow turning counter-clockwise inside the triangle.
        circularArrow(p, QPointF(70, 64), 13, 210, -300, kLabel, 1.2);
    };
    return d;
}

std::map<QString, Draw> drawings() {
    std::map<QString, Draw> d;
    d["addplot"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(1.5, 1.5, 9, 12));
        plus(p, QPointF(11.5, 11.5), 3.5, kGreen, 2.2);
    };
    d["regenerate"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        circularArrow(p, QPointF(8, 8.5), 5, 120, -300, ink.accent, 1.8);
    };
    d["print"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(ink.fill.darker(110));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.2, 1.2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(pen(ink.accent, 1.0));
        p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(12.3, 8.5), 0.9, 0.9);
    };
    d["saveasbitmap"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(200, 230, 255));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 200, 30));
        p.drawEllipse(QPointF(11, 5.8), 1.6, 1.6);
        p.setBrush(ink.accent.darker(110));
        p.drawPolygon(
            QPolygonF{QPointF(2, 13), QPointF(6.5, 6.5), QPointF(9.5, 10.5), QPointF(11, 9), QPointF(14, 13)});
    };
    d["measure"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.save();
        p.translate(8, 8);
        p.rotate(-45);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(250, 215, 90));
        p.drawRect(QRectF(-8, -2.8, 16, 5.6));
        p.setPen(pen(ink.line, 0.9));
        for (int i = -3; i <= 3; ++i) p.drawLine(QPointF(i * 2.0, -2.8), QPointF(i * 2.0, i % 2 == 0 ? 0.6 : -0.8));
        p.restore();
    };
    d["defineplane"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        parallelogram(p, ink, 5, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(ink.accent);
        for (QPointF c : {QPointF(5.5, 7.5), QPointF(11.5, 7.5), QPointF(6.5, 11)}) p.drawEllipse(c, 1.7, 1.7);
    };
    // The view mode: an orbit around a ball.
    d["arrow"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        ball(p, ink, QPointF(8, 8), 3.4);
        circularArrow(p, QPointF(8, 8), 6.3, 200, -250, ink.line, 1.4);
    };
    // The manipulate mode: a mouse pointer.
    d["pointer"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        QPolygonF arrow{QPointF(4, 1.5),     QPointF(4, 13),    QPointF(6.8, 10.4), QPointF(8.8, 14.5),
                        QPointF(10.6, 13.6), QPointF(8.7, 9.7), QPointF(12.2, 9.5)};
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(s == State::Off ? QColor(235, 235, 235) : Qt::white);
        p.drawPolygon(arrow);
    };
    d["plot_saved"] = [](QPainter& p, State s) {
        page(p, inkFor(s));
        p.setPen(pen(kGreen, 2.0));
        p.drawPolyline(QPolygonF{QPointF(5.5, 9), QPointF(7.5, 11.5), QPointF(11, 6.5)});
    };
    d["plot_closed"] = [](QPainter& p, State) { page(p, inkFor(State::Off)); };
    d["plot_unsaved"] = [](QPainter& p, State s) {
        page(p, inkFor(s));
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(8, 9.5), 2.8, 2.8);
    };
    d["plot_broken"] = [](QPainter& p, State s) {
        page(p, inkFor(s));
        cross(p, QPointF(8, 9.5), 2.8, kRed, 2.0);
    };
    // The plot-items pane: a list in a window.
    d["pipane"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        frame(p, ink);
        p.setPen(pen(ink.accent, 1.4));
        for (double y : {7.0, 9.75, 12.5}) {
            p.drawPoint(QPointF(4.2, y));
            p.drawLine(QPointF(6.2, y), QPointF(12.3, y));
        }
    };
    // The view pane: a ball in a window.
    d["viewpane"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        frame(p, ink);
        ball(p, ink, QPointF(8, 9.5), 3.6);
    };
    // The information pane: an "i" in a window.
    d["infopane"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        frame(p, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(ink.accent);
        p.drawEllipse(QPointF(8, 6.9), 1.1, 1.1);
        p.drawRect(QRectF(7, 8.7, 2, 4.5));
    };
    d["destroy_titlebar"] = [](QPainter& p, State) {
        p.setPen(pen(QColor(40, 40, 40), 1.4));
        p.drawLine(QPointF(5.5, 1.5), QPointF(10.5, 6.5));
        p.drawLine(QPointF(10.5, 1.5), QPointF(5.5, 6.5));
    };
    d["rotate"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(Qt::NoPen);
        p.setBrush(ink.line);
        p.drawEllipse(QPointF(8, 8), 1.4, 1.4);
        circularArrow(p, QPointF(8, 8), 5.5, 100, -290, ink.accent, 1.7);
    };
    d["pan"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.accent, 1.6));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        arrowHead(p, QPointF(15, 8), 0, 3.5, ink.accent);
        arrowHead(p, QPointF(1, 8), 180, 3.5, ink.accent);
        arrowHead(p, QPointF(8, 15), 90, 3.5, ink.accent);
        arrowHead(p, QPointF(8, 1), 270, 3.5, ink.accent);
    };
    d["magnify"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 2.6));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        p.setPen(pen(ink.line, 1.4));
        p.setBrush(QColor(220, 240, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    };
    // Reset the view: home.
    d["resetplot"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.2));
        p.setBrush(ink.fill);
        p.drawPolygon(QPolygonF{QPointF(8, 2), QPointF(14.5, 8), QPointF(12.5, 8), QPointF(12.5, 14), QPointF(3.5, 14),
                                QPointF(3.5, 8), QPointF(1.5, 8)});
        p.setBrush(ink.accent);
        p.drawRect(QRectF(6.5, 9.5, 3, 4.5));
    };
    d["show"] = [](QPainter& p, State s) { eye(p, inkFor(s), true); };
    d["hide"] = [](QPainter& p, State s) { eye(p, inkFor(s), false); };
    d["range"] = [](QPainter& p, State s) { funnel(p, inkFor(s), s == State::On); };
    d["snaptoplane"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        parallelogram(p, ink, 9.5, 14.5);
        p.setPen(pen(ink.accent, 1.8));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
        arrowHead(p, QPointF(8, 12), 90, 4, ink.accent);
    };
    d["left"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(ink.accent);
        p.drawPolygon(QPolygonF{QPointF(3, 8), QPointF(12, 2.5), QPointF(12, 13.5)});
    };
    d["right"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(ink.accent);
        p.drawPolygon(QPolygonF{QPointF(13, 8), QPointF(4, 2.5), QPointF(4, 13.5)});
    };
    d["not"] = [](QPainter& p, State s) {
        if (s == State::Active) notSign(p, kRed, 2.0);
        else notSign(p, QColor(175, 175, 175), 1.5);
    };
    d["deleteplotitem"] = [](QPainter& p, State) { cross(p, QPointF(8, 8), 4.5, QColor(170, 0, 0), 2.2); };
    d["addtorange"] = [](QPainter& p, State) { plus(p, QPointF(8, 8), 5.5, kGreen, 2.4); };
    d["addnamedrange"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.2));
        p.setBrush(ink.accent.lighter(170));
        p.drawPolygon(
            QPolygonF{QPointF(1.5, 4), QPointF(10.5, 4), QPointF(14.5, 8), QPointF(10.5, 12), QPointF(1.5, 12)});
        plus(p, QPointF(7, 8), 2.6, kGreen, 1.8);
    };
    d["union"] = [](QPainter& p, State) {
        QPainterPath u(QPointF(3.5, 2.5));
        u.lineTo(3.5, 9);
        u.arcTo(QRectF(3.5, 4.5, 9, 9), 180, 180);
        u.lineTo(12.5, 2.5);
        p.setPen(pen(Qt::black, 1.8));
        p.drawPath(u);
    };
    d["intersection"] = [](QPainter& p, State) {
        QPainterPath n(QPointF(3.5, 13.5));
        n.lineTo(3.5, 7);
        n.arcTo(QRectF(3.5, 2.5, 9, 9), 180, -180);
        n.lineTo(12.5, 13.5);
        p.setPen(pen(Qt::black, 1.8));
        p.drawPath(n);
    };
    // Title-bar toggles (16 by 8): a lit or a dark button with a small sign.
    d["usedefault"] = [](QPainter& p, State s) {
        const bool on = s == State::On;
        p.setPen(pen(QColor(60, 60, 60), 1.0));
        p.setBrush(on ? QColor(255, 215, 60) : QColor(230, 230, 230));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 7), 2, 2);
        // An eye: the defaults come from the view.
        QPainterPath lid(QPointF(4, 4));
        lid.quadTo(8, 0.5, 12, 4);
        lid.quadTo(8, 7.5, 4, 4);
        p.setBrush(Qt::white);
        p.setPen(pen(QColor(30, 30, 30), 0.8));
        p.drawPath(lid);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QPointF(8, 4), 1.2, 1.2);
    };
    d["rangespecific"] = [](QPainter& p, State s) {
        const bool on = s == State::On;
        p.setPen(pen(QColor(60, 60, 60), 1.0));
        p.setBrush(on ? QColor(255, 215, 60) : QColor(230, 230, 230));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 7), 2, 2);
        // A small funnel: only what the range selects.
        p.setBrush(QColor(30, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{QPointF(4.5, 2), QPointF(11.5, 2), QPointF(9, 4.5), QPointF(9, 6.5), QPointF(7, 6),
                                QPointF(7, 4.5)});
    };
    d["plus"] = [](QPainter& p, State) {
        p.setPen(pen(kGreen.darker(130), 1.0));
        p.setBrush(QColor(225, 245, 225));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        plus(p, QPointF(8, 8), 3.8, kGreen, 2.2);
    };
    d["save"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(ink.accent);
        p.drawPolygon(QPolygonF{QPointF(1.5, 1.5), QPointF(12.5, 1.5), QPointF(14.5, 3.5), QPointF(14.5, 14.5),
                                QPointF(1.5, 14.5)});
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9, 9, 5.5));
        p.setBrush(ink.line);
        p.drawRect(QRectF(8.5, 2.5, 1.5, 3));
    };
    d["stop"] = [](QPainter& p, State) {
        p.setPen(pen(kRed.darker(130), 1.0));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
    };
    d["execute"] = [](QPainter& p, State) {
        p.setPen(pen(kGreen.darker(140), 1.0));
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF{QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)});
    };
    d["undo"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        QPainterPath path(QPointF(4.5, 6.5));
        path.lineTo(10, 6.5);
        path.arcTo(QRectF(7, 6.5, 7, 7), 90, -180);
        path.lineTo(6, 13.5);
        p.setPen(pen(ink.accent, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        arrowHead(p, QPointF(1.5, 6.5), 180, 4, ink.accent);
    };
    d["cut"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.3));
        p.drawLine(QPointF(4, 1.5), QPointF(10.5, 11));
        p.drawLine(QPointF(12, 1.5), QPointF(5.5, 11));
        p.setBrush(Qt::white);
        p.setPen(pen(ink.accent, 1.4));
        p.drawEllipse(QPointF(4.5, 12.5), 2.2, 2.2);
        p.drawEllipse(QPointF(11.5, 12.5), 2.2, 2.2);
    };
    d["copy"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(1.5, 1.5, 8, 10));
        page(p, ink, QRectF(6.5, 4.5, 8, 10));
    };
    d["paste"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(200, 160, 100));
        p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1, 1);
        p.setBrush(ink.line);
        p.drawRect(QRectF(5.5, 1.5, 4, 2.5));
        page(p, ink, QRectF(7.5, 6.5, 7, 8.5));
    };
    d["selectall"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(QPen(ink.line, 1.0, Qt::DashLine));
        p.setBrush(ink.accent.lighter(170));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(pen(ink.accent, 1.3));
        for (double y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(4, y), QPointF(12, y));
    };
    d["updateavailable"] = [](QPainter& p, State) {
        p.setPen(pen(kGreen.darker(140), 1.0));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(pen(Qt::white, 2.0));
        p.drawLine(QPointF(8, 3.8), QPointF(8, 9));
        arrowHead(p, QPointF(8, 12.8), 90, 4, Qt::white);
    };
    // Application data: a folder.
    d["modifications"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF{QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                                QPointF(14.5, 13.5), QPointF(1.5, 13.5)});
        arrowHead(p, QPointF(12, 9.5), 0, 3.5, ink.accent);
        p.setPen(pen(ink.accent, 1.6));
        p.drawLine(QPointF(5, 9.5), QPointF(9.5, 9.5));
    };
    // Option pages (drawn on the 16 grid, written at 32 pixels).
    d["options_generic"] = [](QPainter& p, State s) { gear(p, inkFor(s), QPointF(8, 8), 6.2); };
    d["general"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.2));
        for (double y : {4.0, 8.0, 12.0}) p.drawLine(QPointF(2, y), QPointF(14, y));
        p.setPen(pen(ink.line, 0.8));
        p.setBrush(ink.accent);
        p.drawRect(QRectF(9, 2.3, 2.4, 3.4));
        p.drawRect(QRectF(4, 6.3, 2.4, 3.4));
        p.drawRect(QRectF(10.5, 10.3, 2.4, 3.4));
    };
    d["terminal"] = [](QPainter& p, State) {
        p.setPen(pen(QColor(60, 60, 60), 1.0));
        p.setBrush(QColor(25, 25, 30));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.2, 1.2);
        p.setPen(pen(QColor(90, 230, 90), 1.3));
        p.drawPolyline(QPolygonF{QPointF(4, 6), QPointF(6.5, 8), QPointF(4, 10)});
        p.drawLine(QPointF(8, 10.5), QPointF(11.5, 10.5));
    };
    // Script language: a page of indented lines with a bracket.
    d["skev"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(2.5, 1.5, 11, 13));
        p.setPen(pen(ink.accent, 1.1));
        p.drawLine(QPointF(4.5, 5), QPointF(9, 5));
        p.drawLine(QPointF(6.5, 7.5), QPointF(11, 7.5));
        p.drawLine(QPointF(6.5, 10), QPointF(10, 10));
        p.drawLine(QPointF(4.5, 12.5), QPointF(7, 12.5));
        p.setPen(pen(kOrange, 1.1));
        p.drawPolyline(QPolygonF{QPointF(5.5, 6.5), QPointF(4.8, 7.2), QPointF(4.8, 8.5), QPointF(4.2, 8.8),
                                 QPointF(4.8, 9.1), QPointF(4.8, 10.4), QPointF(5.5, 11.1)});
    };
    d["listing"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(2.5, 1.5, 11, 13));
        p.setPen(pen(ink.line, 0.9));
        for (double y : {5.0, 7.5, 10.0, 12.5}) {
            p.drawLine(QPointF(4.5, y), QPointF(6.5, y));
            p.drawLine(QPointF(7.5, y), QPointF(11.5, y));
        }
    };
    d["mail"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setPen(pen(ink.accent, 1.1));
        p.drawPolyline(QPolygonF{QPointF(1.8, 3.8), QPointF(8, 9), QPointF(14.2, 3.8)});
    };
    // Start-up: a power switch sign.
    d["startup"] = [](QPainter& p, State) {
        p.setPen(pen(kGreen, 1.8));
        p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
    };
    d["display"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(40, 40, 50));
        p.drawRoundedRect(QRectF(1.5, 2, 13, 9.5), 1, 1);
        QLinearGradient ramp(2.5, 0, 13.5, 0);
        ramp.setColorAt(0, QColor(40, 60, 220));
        ramp.setColorAt(0.5, QColor(40, 200, 80));
        ramp.setColorAt(1, QColor(230, 50, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(ramp);
        p.drawRect(QRectF(2.5, 3, 11, 7.5));
        p.setPen(pen(ink.line, 1.2));
        p.drawLine(QPointF(8, 11.5), QPointF(8, 13.5));
        p.drawLine(QPointF(5, 14), QPointF(11, 14));
    };
    d["movie"] = [](QPainter& p, State) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 45));
        p.drawRect(QRectF(2, 1, 12, 14));
        p.setBrush(Qt::white);
        for (double y = 2; y < 14; y += 2.5) {
            p.drawRect(QRectF(2.8, y, 1.4, 1.4));
            p.drawRect(QRectF(11.8, y, 1.4, 1.4));
        }
        p.setBrush(QColor(150, 200, 255));
        p.drawRect(QRectF(5, 2, 6, 5.3));
        p.drawRect(QRectF(5, 8.7, 6, 5.3));
    };
    // Menu entries of the main window.  Project entries draw a folder, item entries a page,
    // page (window) entries a small window; each carries its command's mark.
    const auto folder = [](QPainter& p, const Ink& ink) {
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF{QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                                QPointF(14.5, 13.5), QPointF(1.5, 13.5)});
    };
    const auto frame = [](QPainter& p, const Ink& ink) {
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(ink.accent);
        p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
    };
    const Draw save = d["save"];
    const Draw print = d["print"];
    // A smaller copy of another drawing in the lower right corner.
    const auto corner = [](QPainter& p, State s, const Draw& draw) {
        p.save();
        p.translate(6.5, 6.5);
        p.scale(0.55, 0.55);
        draw(p, s);
        p.restore();
    };
    const auto pencil = [](QPainter& p, QPointF tip, const QColor& c) {
        p.setPen(pen(c.darker(140), 0.8));
        p.setBrush(kOrange);
        p.drawPolygon(QPolygonF{tip, tip + QPointF(1.2, -3), tip + QPointF(5.5, -7.3), tip + QPointF(7.3, -5.5),
                                tip + QPointF(3, -1.2)});
    };
    d["project_new"] = [folder](QPainter& p, State s) {
        folder(p, inkFor(s));
        plus(p, QPointF(10.5, 9.5), 3, kGreen, 2.0);
    };
    d["project_open"] = [folder](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        folder(p, ink);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(QColor(250, 225, 140));
        p.drawPolygon(QPolygonF{QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
    };
    d["project_save"] = [folder, save, corner](QPainter& p, State s) {
        folder(p, inkFor(s));
        corner(p, s, save);
    };
    d["project_save_as"] = [folder, save, corner, pencil](QPainter& p, State s) {
        folder(p, inkFor(s));
        corner(p, s, save);
        pencil(p, QPointF(2.5, 13), inkFor(s).line);
    };
    d["project_close"] = [folder](QPainter& p, State s) {
        folder(p, inkFor(s));
        cross(p, QPointF(10.5, 9.5), 2.6, kRed, 2.0);
    };
    d["item_new"] = [](QPainter& p, State s) {
        page(p, inkFor(s));
        plus(p, QPointF(10.5, 10.5), 3, kGreen, 2.0);
    };
    d["item_open"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink);
        p.setPen(pen(ink.accent, 1.6));
        p.drawLine(QPointF(8, 13), QPointF(8, 7));
        arrowHead(p, QPointF(8, 4.5), -90, 3.2, ink.accent);
    };
    d["item_save_all"] = [save](QPainter& p, State s) {
        for (const QPointF at : {QPointF(0, 0), QPointF(5, 5)}) {
            p.save();
            p.translate(at);
            p.scale(0.68, 0.68);
            save(p, s);
            p.restore();
        }
    };
    d["window_save"] = [frame, save, corner](QPainter& p, State s) {
        frame(p, inkFor(s));
        corner(p, s, save);
    };
    d["window_save_as"] = [frame, save, corner, pencil](QPainter& p, State s) {
        frame(p, inkFor(s));
        corner(p, s, save);
        pencil(p, QPointF(2.5, 13), inkFor(s).line);
    };
    d["window_rename"] = [frame](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        frame(p, ink);
        p.setPen(pen(ink.line, 1.0));
        p.drawLine(QPointF(4, 9), QPointF(9.5, 9));
        p.setPen(pen(ink.accent, 1.2));
        p.drawLine(QPointF(11, 6.5), QPointF(11, 11.5));
        p.drawLine(QPointF(10, 6.5), QPointF(12, 6.5));
        p.drawLine(QPointF(10, 11.5), QPointF(12, 11.5));
    };
    d["window_close"] = [frame](QPainter& p, State s) {
        frame(p, inkFor(s));
        cross(p, QPointF(8, 9.2), 2.6, kRed, 2.0);
    };
    d["window_print"] = [frame, print, corner](QPainter& p, State s) {
        frame(p, inkFor(s));
        corner(p, s, print);
    };
    d["window_export"] = [frame](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        frame(p, ink);
        p.setPen(pen(ink.accent, 1.6));
        p.drawLine(QPointF(5, 9.2), QPointF(10.5, 9.2));
        arrowHead(p, QPointF(14, 9.2), 0, 3.2, ink.accent);
    };
    // The console's model-state actions: a new model (a block with a plus), a data file called
    // (a page of lines with an arrow into it), a state restored (a disk with an arrow turning
    // back) and a state saved under a new name (a disk with a pencil).
    d["new"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.line, 1.0));
        p.setBrush(ink.fill);
        p.drawPolygon(QPolygonF{QPointF(1.5, 6), QPointF(9, 6), QPointF(9, 14.5), QPointF(1.5, 14.5)});
        p.setBrush(ink.accent.lighter(160));
        p.drawPolygon(QPolygonF{QPointF(1.5, 6), QPointF(4.5, 3), QPointF(12, 3), QPointF(9, 6)});
        p.setBrush(ink.accent.lighter(120));
        p.drawPolygon(QPolygonF{QPointF(9, 6), QPointF(12, 3), QPointF(12, 11.5), QPointF(9, 14.5)});
        plus(p, QPointF(12, 12), 3, kGreen, 2.2);
    };
    d["call"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        page(p, ink, QRectF(5.5, 1.5, 9, 13));
        p.setPen(pen(ink.line, 0.9));
        for (double y : {6.0, 8.5, 11.0}) p.drawLine(QPointF(7.5, y), QPointF(12.5, y));
        p.setPen(pen(ink.accent, 1.8));
        p.drawLine(QPointF(0.8, 8.5), QPointF(4.5, 8.5));
        arrowHead(p, QPointF(7.5, 8.5), 0, 3.2, ink.accent);
    };
    d["restore"] = [save](QPainter& p, State s) {
        p.save();
        p.translate(4.5, 4.5);
        p.scale(0.7, 0.7);
        save(p, s);
        p.restore();
        circularArrow(p, QPointF(5.5, 5.5), 4.0, 0, 200, kGreen, 1.6);
    };
    d["saveas"] = [save, pencil](QPainter& p, State s) {
        p.save();
        p.scale(0.8, 0.8);
        save(p, s);
        p.restore();
        pencil(p, QPointF(7.5, 15), inkFor(s).line);
    };
    // Saved state files by state, as the plot files: a disk with a check, greyed, with a dot
    // for unsaved changes, with a cross when it cannot be read.
    d["sav_saved"] = [save](QPainter& p, State s) {
        save(p, s);
        p.setPen(pen(kGreen, 2.2));
        p.drawPolyline(QPolygonF{QPointF(5, 11), QPointF(7.5, 13.5), QPointF(12.5, 8)});
    };
    d["sav_closed"] = [save](QPainter& p, State) { save(p, State::Off); };
    d["sav_unsaved"] = [save](QPainter& p, State s) {
        save(p, s);
        p.setPen(pen(Qt::white, 1.0));
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(8, 11.5), 3.0, 3.0);
    };
    d["sav_broken"] = [save](QPainter& p, State s) {
        save(p, s);
        cross(p, QPointF(8, 11.5), 3.0, kRed, 2.2);
    };
    d["options"] = [](QPainter& p, State s) { gear(p, inkFor(s), QPointF(8, 8), 6.2); };
    d["about"] = [](QPainter& p, State s) {
        const Ink ink = inkFor(s);
        p.setPen(pen(ink.accent.darker(130), 1.0));
        p.setBrush(ink.accent);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(pen(Qt::white, 2.0));
        p.drawLine(QPointF(8, 7.2), QPointF(8, 11.8));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.6), 1.1, 1.1);
    };
    // The about picture: a block of rock as a lattice of nodes and springs, a fracture opened
    // from a borehole in its middle.
    d["aboutkavoro"] = d["zv"] = d["zv256"] = [](QPainter& p, State) {
        p.setPen(pen(QColor(90, 90, 100), 0.12));
        p.setBrush(QColor(215, 205, 185));
        p.drawRoundedRect(QRectF(0.6, 0.6, 14.8, 14.8), 0.8, 0.8);
        const auto node = [](int i) { return 2.0 + 2.0 * i; };
        // Springs between neighbouring nodes, except those the fracture broke (the horizontal
        // row of vertical springs crossing the middle, away from the edges).
        p.setPen(pen(QColor(110, 100, 90), 0.14));
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) {
                if (i < 6) p.drawLine(QPointF(node(i), node(j)), QPointF(node(i + 1), node(j)));
                const bool broken = j == 2 && i >= 1 && i <= 5;
                if (j < 6 && !broken) p.drawLine(QPointF(node(i), node(j)), QPointF(node(i), node(j + 1)));
            }
        QPainterPath crack;
        crack.moveTo(2.6, 7.1);
        crack.cubicTo(5, 6.6, 6.5, 7.4, 8, 7);
        crack.cubicTo(9.5, 6.6, 11, 7.4, 13.4, 6.9);
        crack.cubicTo(11, 7.7, 9.5, 7.3, 8, 7.6);
        crack.cubicTo(6.5, 7.9, 5, 7.2, 2.6, 7.1);
        p.setPen(pen(kRed.darker(130), 0.1));
        p.setBrush(kRed);
        p.drawPath(crack);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 70));
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) p.drawEllipse(QPointF(node(i), node(j)), 0.32, 0.32);
        p.setPen(pen(QColor(20, 60, 140), 0.12));
        p.setBrush(QColor(80, 150, 230));
        p.drawEllipse(QPointF(8, 7.3), 0.75, 0.75);
    };
    addSetupIcons(d);
    addCommandIcons(d, pencil);
    return d;
}

// The drawing's name and the variant of a file's base name.
std::pair<QString, State> parseName(QString base) {
    State state = State::Normal;
    base.remove(QStringLiteral("_16x16"));
    const struct {
        const char* suffix;
        State state;
    } suffixes[] = {{"_normal", State::Normal},
                    {"_active", State::Active},
                    {"_1", State::Normal},
                    {"_2", State::Active},
                    {"_inactive", State::Normal},
                    {"_on", State::On},
                    {"_off", State::Off}};
    for (const auto& s : suffixes) {
        const QString suffix = QString::fromLatin1(s.suffix);
        if (base.endsWith(suffix)) {
            base.chop(suffix.size());
            state = s.state;
            break;
        }
    }
    return {base, state};
}

} // namespace

// Draws one picture of the table at its size: its line drawing at its own size when it has
// one, else its pictogram scaled from the grid; false after a message when there is no
// drawing or the file cannot be written.
bool writePicture(const QDir& root, const char* resource, int width, int height, const std::map<QString, Draw>& icons,
                  const std::map<QString, Picture>& lineDrawings, QStringList& files) {
    const QString relative = QString::fromLatin1(resource).mid(2); // after ":/"
    const bool bitmap = relative.endsWith(QLatin1String(".bmp"));
    QImage image(width, height, bitmap ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(bitmap ? QColor(Qt::white) : QColor(Qt::transparent));
    const auto [name, state] = parseName(QFileInfo(relative).completeBaseName());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (const auto drawing = lineDrawings.find(name); drawing != lineDrawings.end()) {
            drawing->second(painter, QSizeF(width, height));
        } else {
            const auto found = icons.find(name);
            if (found == icons.end()) {
                std::fprintf(stderr, "icongen: no drawing for %s\n", resource);
                return false;
            }
            // Title-bar buttons are drawn on a 16 by 8 grid, everything else on 16 by 16.
            const double gridHeight = height * 2 == width ? 8.0 : 16.0;
            painter.scale(width / 16.0, height / gridHeight);
            found->second(painter, state);
        }
    }
    const QString path = root.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, bitmap ? "BMP" : "PNG") || !out.commit()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        return false;
    }
    files << relative;
    return true;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen <folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const std::map<QString, Draw> icons = drawings();
    const std::map<QString, Picture> lineDrawings = pictures();
    QStringList files;
    for (const didodave::icons::IconResource& icon : didodave::icons::kAll)
        if (!writePicture(root, icon.path, icon.width, icon.height, icons, lineDrawings, files)) return 1;
    for (const setuppictures::Picture& picture : setuppictures::kAll)
        if (!writePicture(root, picture.path, picture.width, picture.height, icons, lineDrawings, files)) return 1;
    for (const setuppictures::Picture& picture : zvactionpictures::kAll)
        if (!writePicture(root, picture.path, picture.width, picture.height, icons, lineDrawings, files)) return 1;
    std::printf("icongen: %d icons written below %s\n", int(files.size()), argv[1]);
    return 0;
}
