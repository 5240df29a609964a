#pragma once
// A plot page: a Display with a number, a plot file and display properties.  Pages enter a
// program-wide registry (page number to page) when made and leave it when destroyed; the page
// most recently activated is the current page.  The one page made with the base flag is the
// Base page: number 1, file name "Base", never written to a plot file (the project keeps it).
// A page writes itself as a plot file, an image, an SVG, an EPS or a DXF file.

#include "pagelayout.h"
#include "plotpageproperties.h"

#include "gravik005_64/display.h"
#include "gravik005_64/interactivetargetmanipulate.h"
#include "gravik005_64/page.h"

#include <QHash>
#include <QMap>
#include <QSizeF>
#include <QStringList>

class QDockWidget;
class QPrinter;
class QTextStream;

namespace didodave {

class Parse;
struct PictureContext;

class PlotPage : public Display, public IPage {
    Q_OBJECT
public:
    // fileName is made absolute unless base.  The page is registered under number (the Base
    // page under 1), taking the place of any page registered there: the plot module hands out
    // free numbers.
    PlotPage(quint32 number, const QString& fileName, bool base, QWidget* parent = nullptr);
    ~PlotPage() override;

    // The registry in page-number order, and the current page (null when none).
    static const QMap<quint32, PlotPage*>& registry();
    static PlotPage* current();
    // The extension of plot files: "plt" behind the engine's file-extension prefix (none in a
    // program without an engine).
    static QString plotFileExtension();
    // The name patterns of plot files: those of that extension and, where the prefix makes it
    // differ, the plain "*.plt" of the files a program without an engine writes.
    static QString plotFilePatterns();
    // The caption and filter of the plot-file dialogs, for a purpose ("open", "save"...).
    static QPair<QString, QString> plotFileDialogTexts(const QString& verb);
    // The first 8 bytes of every plot file.
    static constexpr quint64 kMagic = 0x7514858028EFEFEFull;

    quint32 number() const { return number_; }
    bool isBase() const { return base_; }
    // The absolute path of the plot file ("Base" for the Base page).
    const QString& fileName() const { return fileName_; }
    // The file's complete base name ("Base" for the Base page).
    QString shortName() const;
    // The file's path relative to the working directory.
    QString longName() const;

    PlotPageProperties& properties() { return properties_; }
    Legend* legend() const { return properties_.legend(); }
    // The layout of the last paint or image.
    const PortLayout& layout() const { return layout_; }
    const PlotPageProperties& properties() const { return properties_; }

    bool getModified() const { return modified_; }
    // Sets the modified flag (never on the Base page); a change is announced by
    // modifiedChanged and titleChanged, and a page that became modified also by modified.
    void setModified(bool modified);
    // Makes this the current page (and its dock the active one).
    void setActive();

    // ---- page commands of the main window ----
    // "Plot <number> - <short name>".
    QString pageTitle() const override;
    // The short name.
    QString menuName() const override { return shortName(); }
    bool canSavePage() const override { return !base_; }
    void savePage() override { save(); }
    bool canSavePageAs() const override { return !base_; }
    // The base page comes forward with Ctrl+3; other pages have no key of their own.
    QKeySequence getShortcut() const override { return base_ ? QKeySequence(Qt::CTRL | Qt::Key_3) : QKeySequence(); }
    void savePageAs() override { saveAs(); }
    bool canRenamePage() const override { return !base_; }
    void renamePage() override { renameInteractive(); }
    bool canPrintPage() const override { return true; }
    void printPage() override { executePrint(true); }
    bool canExportPage() const override { return true; }
    void fillExportMenu(QMenu* menu) override;
    // The plot module's actions (requestActionList), a separator, then the control panel's.
    void fillToolBar(QToolBar* toolBar) override;
    void pageActivated() override { setActive(); }

    // Interaction.  The page's manipulation target: while it is the page's interactive target
    // (the manipulate mode) the page's events go to its current object, and a click elsewhere
    // picks what the page drew there and shows its information box.
    InteractiveTargetManipulate* manipulateTarget() const { return manipulate_; }
    // Makes target (a cut plane, the legend; null: none) the manipulation target's current
    // object; the page is drawn again when that changed while the page is in manipulate mode.
    void setCurrentInteractiveTarget(InteractiveTarget* target);
    // The object the page's events go to: the manipulation target's current object while that
    // target is the page's, else the page's interactive target itself (null: the view turns).
    InteractiveTarget* activeTarget() const;

    // The hover lines of the object under a window point: the objects the picking pass drew
    // within kHoverRadius pixels are asked nearest first, and the first with lines answers.
    // Nothing while the shared picking switch is off.
    QStringList hoverLines(const QPoint& point);
    static constexpr int kHoverRadius = 6;

    // Moves the page to another number; false (nothing changes) when another page has it.
    bool setNumber(quint32 number);
    // Renames the page's file to fullPathName, moving the file on disk when it exists; false
    // (nothing changes) when a file or link is already there, the move fails, or this is the
    // Base page.  A page whose file was never written is renamed in memory only.
    bool rename(const QString& fullPathName);
    // Whether name may become a short name: not empty, no path separators, not "." or "..".
    static bool isValidShortName(const QString& name);
    // Asks for a new file name and renames the page to it, then writes it there.
    void renameInteractive();
    // Asks for a file and writes the page there; the page takes the new name.
    void saveAs();

    // The page's share of the plot command: view, page properties and "name" keywords; true
    // when a keyword was consumed.
    bool processCommand(Parse& parser);
    // The help lines of those keywords.
    QStringList commandHelp() const;

    // The page's rows in the control panel's attribute pane: its name (fixed for the Base
    // page), its background and its display properties.
    void addDisplayControls(QWidget* pane);
    // The legend's rows, then a row for each plot item that switches its caption in the legend,
    // then one for each cut plane.
    void displayLegendAttributes(QWidget* pane);

    // The page as plot command lines: create, clear, cut, clip, one add per item, set.
    QStringList commandLines() const;
    // Writes commandLines to the file (replaced only once written whole, never through a
    // link); false when it cannot be written.
    bool writeCommandFile(const QString& fileName) const;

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
    // Copies the other page's settings (properties, view, background) and/or its items (plot
    // items, cut planes, clip boxes; the page's own go).
    void copyFrom(const PlotPage& other, bool settings, bool items);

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
    // The picture printImage lays over a printed page whose printable rectangle is page (in
    // printer pixels at resolution dots per inch): size's width, the page's aspect; text that
    // follows the printed page is sized for it.  Null for an empty page or width.
    QImage printPicture(const QRect& page, int resolution, const QSize& size);
    // The full path of the page's next free movie frame in the folder directory (empty: the
    // working folder).
    QString movieFrameFileName(QString directory, const QString& extension) const;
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
    // Tells which OpenGL implementation draws the page (vendor, renderer, version) and the
    // Qt version, in a message box.
    void showSystemInfo();
    // Prints the page at the print width, after the print dialog when interactive.
    void executePrint(bool interactive = true);
    // Renames the page to name with its file's directory and suffix (nothing for the Base page,
    // for the current short name, or for a name with path separators).
    void changeShortName(const QString& name);
    // Asks for a file and writes the page's plot command lines into it.
    void exportCommandsToFile();

signals:
    void shortNameChanged(const QString& name);
    void longNameChanged(const QString& name);
    void titleChanged(const QString& title);
    void modified(const QString& path, const QString& type);
    void saved(const QString& path, const QString& type);
    void modifiedChanged(bool modified);
    // The page's file took another name (a rename, or a save under another name).
    void nameChanged(const QString& oldPath, const QString& newPath, const QString& type);
    // The page lets go of its file: it is being destroyed, or about to be written under
    // another name (path: the file it had; type: "Plot").
    void aboutToClose(const QString& path, const QString& type);
    void hasBeenActivated(PlotPage* page);
    // Asked for when the context menu opens: listeners append their actions.
    void requestActionList(QList<QAction*>* list);
    // The hover lines of the object under the pointer, when they change; none once the pointer
    // is over no object or has left the page.
    void mouseOverMessage(const QStringList& lines);

protected:
    void renderDevice(QPainter& painter, const QSize& size) override;
    // The page's sketch switch.
    bool sketchAllowed() const override;
    QRect viewPort(const QSize& window) override;
    // On the screen, with the page's target switch on: faint lines where a print at the print
    // size ends.
    void renderGuides(RenderTarget& target) override;
    void paintGL() override;
    // The titles band, and the legend with every shown item's caption.
    virtual void renderTitles(QPainter& painter);
    virtual void renderLegend(QPainter& painter);
    // The room the legend's lines take in a window of that size (a render that draws nothing).
    QSize measureLegend(const QSize& window);
    // Hovering: the cursor over a legend that is the page's target tells what a drag does
    // there; elsewhere the tool tip and mouseOverMessage describe the object under the pointer.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Shows the information box of the first picked object the type manager can describe.
    void showPicked(const QList<PickObject>& objects);
    void message(const QString& text, bool critical) const;
    void setFileName(const QString& absolute);
    // Announces the hover lines when they differ from the last announced.
    void announceMouseOver(const QStringList& lines);

    quint32 number_;
    bool base_;
    QString fileName_;
    bool modified_ = false;
    PlotPageProperties properties_;
    PortLayout layout_;
    // The part of layout_.charts each chart beside or below the model is painted into.
    QHash<const PlotItem*, int> chartParts_;
    bool paintingWindow_ = false;  // the overlays being painted go to the window
    const PictureContext* printContext_ = nullptr;  // the printed page while a print is painted
    QDockWidget* dock_ = nullptr;  // the main window owns it
    InteractiveTargetManipulate* manipulate_ = nullptr;  // Qt child
    QStringList mouseOver_;  // the hover lines last announced
};

} // namespace didodave
