#pragma once
// A plot page: a Display with a number, a plot file and display properties.  Pages enter a
// program-wide registry (page number to page) when made and leave it when destroyed; the page
// most recently activated is the current page.  The one page made with the base flag is the
// Base page: number 1, file name "Base", never written to a plot file (the project keeps it).
// A page writes itself as a plot file, an image, an SVG, an EPS or a DXF file.

#include "pagelayout.h"
#include "plotpageproperties.h"

#include "gravik005_64/display.h"
#include "gravik005_64/page.h"

#include <QMap>
#include <QSizeF>
#include <QStringList>

class QDockWidget;
class QPrinter;

namespace didodave {

class PlotPage : public Display, public IPage {
    Q_OBJECT
public:
    // fileName is made absolute unless base; the page takes the smallest free number from
    // number upwards (the Base page is always 1).
    PlotPage(quint32 number, const QString& fileName, bool base, QWidget* parent = nullptr);
    ~PlotPage() override;

    // The registry in page-number order, and the current page (null when none).
    static const QMap<quint32, PlotPage*>& registry();
    static PlotPage* current();
    // The extension of plot files.
    static QString plotFileExtension() { return QStringLiteral("plt"); }
    // The first 8 bytes of every plot file.
    static constexpr quint64 kMagic = 0x7514858028EFEFEFull;

    quint32 number() const { return number_; }
    bool isBase() const { return base_; }
    // The absolute path of the plot file ("Base" for the Base page).
    const QString& fileName() const { return fileName_; }
    // The file's complete base name ("Base" for the Base page).
    QString shortName() const;
    // The full path.
    QString longName() const { return fileName_; }

    PlotPageProperties& properties() { return properties_; }
    Legend* legend() const { return properties_.legend(); }
    // The layout of the last paint or image.
    const PortLayout& layout() const { return layout_; }
    const PlotPageProperties& properties() const { return properties_; }

    bool getModified() const { return modified_; }
    void setModified(bool modified);
    // Makes this the current page (and its dock the active one).
    void setActive();

    // ---- page commands of the main window ----
    // The short name, with "*" while modified.
    QString pageTitle() const override;
    bool canSavePage() const override { return !base_; }
    void savePage() override { save(); }
    bool canPrintPage() const override { return true; }
    void printPage() override { executePrint(true); }
    bool canExportPage() const override { return true; }
    void fillExportMenu(QMenu* menu) override;
    void pageActivated() override { setActive(); }

    // The hover lines of the object under a window point: the active items are asked from
    // the last added to the first, and the first that finds an object there answers.
    QStringList hoverLines(const QPoint& point);

    QDockWidget* dock() const { return dock_; }
    void setDock(QDockWidget* dock) { dock_ = dock; }

    // Writes the page to the file (not the Base page); false, after a message, when the file
    // cannot be written.  The file is replaced only once it was written whole.
    bool writePlotFile(const QString& fileName);
    // Replaces the page's state by the file's; false, after a message, on any refusal, and the
    // page is then unchanged.
    bool readPlotFile(const QString& fileName);
    // Writes the page's own file (nothing for the Base page).
    bool save();

    // The page state inside a plot file or a project; restore changes nothing on damage.
    void save(QDataStream& stream) const override;
    void restore(QDataStream& stream) override;
    // Copies the other page's properties and items.
    void copyFrom(const PlotPage& other);

    // ---- pictures ----
    // Renders and writes a bitmap; a name without suffix gets ".png".  False after a warning
    // when the format is unknown or the image cannot be made; false when it cannot be written.
    bool writeImage(const QSize& size, QString fileName);
    // An SVG drawing of the view and overlays.  False when it cannot be written.
    bool writeSVG(const QSize& size, const QString& fileName);
    // An encapsulated PostScript file holding the rendered picture, fitted inside the paper
    // (inches) less the margins (left, right, bottom, top, inches), turned when landscape.
    bool writePostscript(const QSize& size, const QString& fileName, bool landscape, const QSizeF& paperSize,
                         double left, double right, double bottom, double top);
    // A DXF file of the items' primitives; false after a warning when it cannot be written.
    bool writeDXF(const QString& fileName, bool interactive);
    // Prints the page into a configured printer, width pixels wide.
    void printImage(QPrinter& printer, const QSize& size);
    // The full path of the page's next free movie frame in directory (which ends with a
    // separator when it names a folder).
    QString movieFrameFileName(const QString& directory, const QString& extension) const;
    // The size of prints and exports: the global print width, three quarters of it high.
    QSize printSize() const;
    // Writes the next movie frame as PNG into directory; the movie index advances when written.
    bool createMovieImage(const QString& directory, const QSize& size);

public slots:
    // Asks for a bitmap file and size (starting in the last image directory, the first time
    // in curDirectory) and writes the image.
    void saveImage(const QString& curDirectory);
    // Ask for a file and write the page at the print size as EPS (letter paper, landscape,
    // quarter-inch margins) or SVG, or its primitives as DXF.
    void exportToPostscript();
    void exportToSVG();
    void exportToDXF();
    // Prints the page at the print width, after the print dialog when interactive.
    void executePrint(bool interactive = true);

signals:
    void shortNameChanged(const QString& name);
    void longNameChanged(const QString& name);
    void titleChanged(const QString& title);
    void modified(const QString& path, const QString& type);
    void saved(const QString& path, const QString& type);
    void modifiedChanged(bool modified);
    void hasBeenActivated(PlotPage* page);
    // Asked for when the context menu opens: listeners append their actions.
    void requestActionList(QList<QAction*>* list);

protected:
    void renderDevice(QPainter& painter, const QSize& size) override;
    QRect viewPort(const QSize& window) override;
    // On the screen, with the page's target switch on: faint lines where a print at the print
    // size ends.
    void renderGuides(RenderTarget& target) override;
    void paintGL() override;
    // The titles band, and the legend with every shown item's caption.
    virtual void renderTitles(QPainter& painter);
    virtual void renderLegend(QPainter& painter);
    // Over the legend the left button moves and resizes it; elsewhere it turns the view.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void message(const QString& text, bool critical) const;
    void setFileName(const QString& absolute);

    quint32 number_;
    bool base_;
    QString fileName_;
    bool modified_ = false;
    PlotPageProperties properties_;
    PortLayout layout_;
    QPoint legendDragStart_;
    bool legendDragging_ = false;
    QDockWidget* dock_ = nullptr;  // the main window owns it
};

} // namespace didodave
