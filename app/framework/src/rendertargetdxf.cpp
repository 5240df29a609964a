/*
 * Streams each primitive to the text device as its vertices arrive, so nothing is collected in
 * memory. A caller brackets its setVertex calls with begin and end; begin picks the primitive and
 * resets the counters, and setVertex writes an entity as soon as enough vertices are in. All
 * entities take their layer from the label current at that moment. The small dialog at the end
 * stores its choice in the global page properties when it is destroyed.
 */
#include "rendertargetdxf.h"

#include "plotpageproperties.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace didodave {

RenderTargetDXF::RenderTargetDXF(QIODevice* device, const View* view, const kavoro::Cube<double>& extent)
    : out_(device), view_(view), extent_(extent) {
    out_ << "  0\nSECTION\n  2\nENTITIES\n";
}

RenderTargetDXF::~RenderTargetDXF() {
    // The text is complete only after this runs, so the device must stay open and outlive the
    // target.
    out_ << "  0\nENDSEC\n  0\nEOF\n";
    out_.flush();
}

void RenderTargetDXF::startEntity(const char* name) { out_ << "  0\n" << name << "\n  8\n" << label_ << '\n'; }

// Group codes encode the corner: k = 2 writes x, y and z under 12, 22 and 32.
void RenderTargetDXF::corner(int k, const kavoro::DVect& p) {
    // The stream's default notation for doubles: six significant digits, like printf's %g.
    out_ << "  " << (10 + k) << '\n' << p.x() << '\n';
    out_ << "  " << (20 + k) << '\n' << p.y() << '\n';
    out_ << "  " << (30 + k) << '\n' << p.z() << '\n';
}

void RenderTargetDXF::line(const kavoro::DVect& a, const kavoro::DVect& b) {
    startEntity("LINE");
    corner(0, a);
    corner(1, b);
}

void RenderTargetDXF::face(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c,
                           const kavoro::DVect& d) {
    startEntity("3DFACE");
    corner(0, a);
    corner(1, b);
    corner(2, c);
    corner(3, d);
}

// Resetting the counts is what keeps vertices of the previous primitive, still held in last_, out
// of the new one.
void RenderTargetDXF::begin(Object kind) {
    kind_ = kind;
    vertexCount_ = 0;
    cycleCount_ = 0;
    if (kind_ == LineLoop) out_ << "  0\nPOLYLINE\n  70\n1\n  8\n" << label_ << '\n';
}

void RenderTargetDXF::end() {
    // SEQEND closes the vertex list that begin opened; the other kinds write self-contained
    // entities and need no tail.
    if (kind_ == LineLoop) out_ << "  0\nSEQEND\n";
}

// Four vertices of history are enough for the largest entity, a quadrilateral; first_ is kept
// apart because a fan needs it after it has left that window.
void RenderTargetDXF::setVertex(const kavoro::DVect& p) {
    last_[3] = last_[2];
    last_[2] = last_[1];
    last_[1] = last_[0];
    last_[0] = p;
    if (vertexCount_ == 0) first_ = p;
    ++vertexCount_;
    ++cycleCount_;
    const kavoro::DVect* P = last_;
    switch (kind_) {
    // Points have no entity of their own in the drawing: they are left out.
    case Lines:
        if (cycleCount_ == 2) {
            cycleCount_ = 0;
            line(P[0], P[1]);
        }
        break;
    case LineLoop:
        out_ << "  0\nVERTEX\n  8\n" << label_ << '\n';
        corner(0, p);
        break;
    case LineStrip:
        if (vertexCount_ >= 2) line(P[1], P[0]);
        break;
    case Triangles:
        if (cycleCount_ == 3) {
            cycleCount_ = 0;
            // A 3DFACE has four corners, so a triangle repeats its last one.
            face(P[0], P[1], P[2], P[2]);
        }
        break;
    case TriangleStrip:
        if (vertexCount_ >= 3) face(P[0], P[1], P[2], P[2]);
        break;
    case TriangleFan:
    case Polygon:
        // A polygon v0 to v4 becomes three triangles: v2 v1 v0, v3 v2 v0 and v4 v3 v0.
        if (vertexCount_ >= 3) face(P[0], P[1], first_, first_);
        break;
    case Quads:
        if (cycleCount_ == 4) {
            cycleCount_ = 0;
            face(P[0], P[1], P[2], P[3]);
        }
        break;
    case QuadStrip:
        if (cycleCount_ == 2) cycleCount_ = 0;
        // Strip vertices zigzag, so the last two are swapped to go round the edge: v0 to v3 give
        // v3, v2, v0, v1. Each further pair adds one face.
        if (vertexCount_ >= 4 && cycleCount_ == 0) face(P[0], P[1], P[3], P[2]);
        break;
    default:
        break;
    }
}

DXFWarningDialog::DXFWarningDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DXFWarningDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringList{QStringLiteral("WARNING:"),
                                        QStringLiteral("\tThe DXF file generated will not match exactly what you see in the view."),
                                        QStringLiteral("\tMany rendering features are not supported in the DXF format."),
                                        QStringLiteral("\tUnsupported features include:"),
                                        QStringLiteral("\t\t- specified colors and contours."),
                                        QStringLiteral("\t\t- transparency."),
                                        QStringLiteral("\t\t- text."),
                                        QStringLiteral("\t\t- the legend."),
                                        QStringLiteral("\t\t- and many others.")}
                                .join(QLatin1Char('\n')),
                            this);
    text->setObjectName(QStringLiteral("dxfWarningLbl"));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* check = new QCheckBox(QStringLiteral("Do not show this again"), this);
    check->setObjectName(QStringLiteral("dxfWarningOffChk"));
    connect(check, &QCheckBox::toggled, this, &DXFWarningDialog::turnOff);
    row->addWidget(check);
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("dxfWarningOkBt"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
}

DXFWarningDialog::~DXFWarningDialog() {
    // An unticked box leaves the setting untouched, and without global properties the choice is
    // dropped.
    if (turnOff_ && GlobalPlotPageProperties::global_ != nullptr) GlobalPlotPageProperties::global_->setDXFWarning(false);
}

} // namespace didodave
