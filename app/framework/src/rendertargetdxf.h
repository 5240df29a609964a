#pragma once
// The render target that turns one rendering pass of a page into the ENTITIES section of a
// DXF text file: lines become LINE entities, triangles and quadrilaterals 3DFACE entities,
// line loops closed POLYLINE entities, all in model coordinates on the layer named by the
// current label.  Colours, text and overlays have no DXF form and are dropped.  The head is
// written on construction and the tail on destruction; the device stays open.

#include "plendor005_64/rendertarget.h"

#include <QDialog>
#include <QTextStream>

class QIODevice;

namespace didodave {

class RenderTargetDXF : public RenderTarget {
public:
    RenderTargetDXF(QIODevice* device, const View* view, const kavoro::Cube<double>& extent);
    ~RenderTargetDXF() override;

    void setColor(const QColor&) override {}
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString& label) override { label_ = label; }
    void begin(Object kind) override;
    void setVertex(const kavoro::DVect& p) override;
    void end() override;

    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return QSize(1024, 768); }
    const View* getView() const override { return view_; }
    kavoro::Cube<double> getModelExtent() const override { return extent_; }

private:
    void startEntity(const char* name);
    void corner(int k, const kavoro::DVect& p);
    void line(const kavoro::DVect& a, const kavoro::DVect& b);
    void face(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c, const kavoro::DVect& d);

    QTextStream out_;
    const View* view_;  // borrowed
    kavoro::Cube<double> extent_;
    QString label_;
    int kind_ = -1;
    int vertexCount_ = 0;
    int cycleCount_ = 0;
    kavoro::DVect first_;
    kavoro::DVect last_[4];  // newest first
};

// The note shown after an interactive DXF export: what the file leaves out of the view.  Its
// check box "Do not show this again" switches the note off for later exports (through the
// global page properties) when the dialog goes, however it was closed.
class DXFWarningDialog : public QDialog {
    Q_OBJECT
public:
    explicit DXFWarningDialog(QWidget* parent);
    ~DXFWarningDialog() override;

public slots:
    void turnOff(bool on) { turnOff_ = on; }

private:
    bool turnOff_ = false;
};

} // namespace didodave
