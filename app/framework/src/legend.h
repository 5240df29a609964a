#pragma once
// The legend of a plot page: a heading with the program's name and version, a copyright line,
// the step count, the date and time, optional view information, then the caption entries of
// the page's plot items, and at its foot up to two customer title lines.  It is a full-height
// column at the left or right of the page or a box floating over the plot; the user moves and
// resizes it with the mouse.  Geometry is held in percent of the page window; the page writes
// the legend's pixel extent each time it lays itself out.  The mouse moves and resizes it while
// it is its page's interactive target (chosen by selecting its row in the control panel).
//
// Page rectangles are inclusive x1, y1, x2, y2 in window pixels with the origin at the bottom
// left.

#include "plendor005_64/attline.h"
#include "plendor005_64/interactivetarget.h"
#include "plendor005_64/legendbase.h"

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <vector>

class QSettings;
class QWidget;

namespace didodave {

class Parse;
class View;

struct PageRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
    bool operator==(const PageRect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
    // The rectangle in painter coordinates (y downwards) of a window windowHeight pixels high.
    QRect toPainter(int windowHeight) const { return QRect(QPoint(x1, windowHeight - 1 - y2), QPoint(x2, windowHeight - 1 - y1)); }
};

// The pen of the legend's outline and separators.
struct LegendLine {
    bool on = true;
    QColor color = Qt::black;
    int width = 2;
    bool operator==(const LegendLine& o) const { return on == o.on && color == o.color && width == o.width; }
};

class Legend : public QObject, public LegendBase, public InteractiveTarget {
    Q_OBJECT
public:
    enum Placement { Left = 0, Right = 1, Floating = 2 };
    // The modes of the mouse interaction: none, move, resize at a side or corner.
    enum Mode {
        None = 0, Move = 1, SideLeft = 3, SideRight = 4, SideBottom = 5, SideTop = 6,
        TopLeft = 7, TopRight = 8, BottomLeft = 9, BottomRight = 10
    };

    explicit Legend(QObject* parent = nullptr, bool global = false);
    ~Legend() override;

    bool show() const { return show_; }
    int placement() const { return placement_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool viewInfo() const { return viewInfo_; }
    bool isGlobal() const { return global_; }

    const PageRect& extent() const { return extent_; }
    // The pixel extent the page's layout gives; its size is also the reference that the
    // lines' font sizes, indentation and spacing are fractions of.
    void setExtent(const PageRect& extent) {
        extent_ = extent;
        reference_ = QSize(extent.width(), extent.height());
    }
    // A larger extent that holds every line of the legend; the lines keep the reference of the
    // extent given before, so they keep their size and places.
    void setGrownExtent(const PageRect& extent) { extent_ = extent; }
    // The size the lines of the last render took: the widest line with its margin, and the
    // lowest line including the customer titles at the foot.
    QSize contentSize() const;

    // The step printed as "Step %1"; all bits set: no step line.  No signal.
    void setStep(const quint64& step) { stepCount_ = step; }
    quint64 step() const { return stepCount_; }
    // The customer titles as the lines they take at the foot: each wrapped at its blanks to the
    // legend's given width (a word wider than that shortened with an ellipsis); none while the
    // customer look is off.
    QStringList customerLines() const;
    void setCustomerTitles(const QString& first, const QString& second) {
        customerTitle1_ = first;
        customerTitle2_ = second;
    }

    // The looks of the legend's lines; an edit through the setter emits changed().
    enum TextRole { Title, Caption, Heading, Copyright, StepText, Time, Customer,
                    ViewCenter, ViewNormal, ViewRadius, ViewEye, ViewDip, ViewProjection, TextRoleCount };
    const LegendText& text(TextRole role) const { return texts_[role]; }
    // The heading and the copyright line keep their font, size and style and are always shown:
    // of their look only the colour changes (setText takes the colour alone).
    static bool colourOnly(TextRole role) { return role == Heading || role == Copyright; }
    void setText(TextRole role, const LegendText& text);
    const LegendLine& outline() const { return outline_; }
    void setOutline(const LegendLine& line);

    // Takes the other legend's settings (not its step, titles, extent or drag) without signals.
    void copy(const Legend& other);
    // Group "Legend" inside the settings' open group; plain values are stored without rules.
    void loadSettings(QSettings& settings);
    void saveSettings(QSettings& settings) const;
    // Block "Legend", version 2.  restore reads everything first and changes nothing on damage;
    // a block of version 1 has no eye, dip and projection lines, which then stay as they are.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);
    // The settings as command words.
    QStringList commandText() const;
    // Reads the legend's command phrase at the parser's token: any number of items, each an
    // on/off word or one of the keywords placement, size, position, outline, heading, step,
    // time, custit, copyright, viewinfo, viewcenter, vieweye, viewdip, viewnormal, viewradius,
    // viewprojection with its arguments; each item is applied as it is read.  False (nothing
    // consumed) when the first token is none of these.  A bad or out-of-range argument throws
    // the parser's error; the items before it stay applied.  Reads back what commandText writes.
    bool modify(Parse& parser);
    // The help of the phrase, followed by that of the outline's line phrase and of the text
    // phrase of the looks.
    QStringList getHelp() const;
    // Reads one word of the text phrase into look: "on" or "off", "size n" (1..1000), "family
    // name", "style n" (0..3: bold 1, italic 2) or "color c"; false (nothing consumed) when the
    // token is none of them.  A bad argument throws the parser's error.
    static bool readTextWord(LegendText& look, Parse& parser);
    // The text phrase that gives look back.
    static QStringList textPhrase(const LegendText& look);
    // Reads one word of the line phrase into line: "on" or "off", "color c" or "width n" (1..20
    // pixels); false (nothing consumed) when the token is none of them.
    static bool readLineWord(LegendLine& line, Parse& parser);
    // The line phrase that gives line back.
    static QStringList linePhrase(const LegendLine& line);
    // The same for a line with a dash pattern: the words above, or "style s" with s one of
    // "solid", "dash", "dot" or "dashdot"; its phrase ends with its style.
    static bool readLineWord(AttLine& line, Parse& parser);
    static QStringList linePhrase(const AttLine& line);
    // A colour word of the phrases: a colour name, #rrggbb or #aarrggbb at the token (the
    // parser's missing-parameter or bad-conversion error otherwise); and the word that reads
    // back as the same colour, with its transparency when it has one.
    static QColor readColor(Parse& parser);
    static QString colorWord(const QColor& color);
    // The legend's rows in an attribute pane on parent: placement, width, height, position, the
    // outline, the looks of the heading, copyright, view information, step, time and customer
    // title lines, and with titleAndCaption the looks that items use for their title and caption
    // lines.  The rows follow later changes of the legend.
    void addControls(QWidget* parent, bool titleAndCaption = false);

    // ---- drawing (the painter's window is the page window) ----
    // The box, outline, heading, copyright, step, time and view information.  Afterwards a
    // shown legend leaves the painter translated to its box and clipped to it.
    void render(QPainter& painter, const View* view);
    // The customer titles at the foot; ends the legend's drawing.
    void renderTitles(QPainter& painter);
    virtual void renderViewInfo(QPainter& painter, const View* view);
    // The line spacing unit for a size figure.
    int spacing(int pointSize) const;
    // The painter rectangle of the last render of a shown legend.
    const QRect& box() const { return box_; }

    // ---- LegendBase ----
    QSize getSize() const override { return QSize(extent_.width(), extent_.height()); }
    int getReferenceWidth() const override { return reference_.width(); }
    int getCurrentY() const override { return cursorY_; }
    void advance(int d) override { cursorY_ += d; }
    int getIndent() const override { return indent_; }
    QPointF getEntryPosition(int level) const override;
    const LegendText& getTitleAttText() const override { return texts_[Title]; }
    const LegendText& getCaptionAttText() const override { return texts_[Caption]; }
    void addSeparator(QPainter& painter, int spacing) override;
    void beginEntry(int height) override;

    // ---- columns ----
    // The captions below the fixed lines flow into further columns to the right when they
    // reach the foot of the legend's room (its height less the customer titles; a floating box
    // may first grow to the window's height): the legend then grows wider, so that every
    // caption shows.  A column is as wide as the legend's given width, or as its widest entry
    // with an indentation to spare.  Starts a new column when fewer than lines lines of the
    // caption look are left in this one, so that a caption's title stays with its entries.
    void keepLinesTogether(int lines);
    // The columns of the last render (1 without captions).
    int columnCount() const { return int(columnRights_.size()); }
    // Whether the last render placed its columns by the widths it measured itself (a render
    // after one of other captions may place them by that one's widths).
    bool columnsSettled() const { return columnRights_.size() < 2 || columnRights_ == measuredRights_; }

    // ---- mouse interaction (window pixels; pointer positions in widget coordinates) ----
    // The mode a pointer position offers; sets the message that goes with it.
    int modeFromPosition(const QPoint& pointer, const QSize& window);
    int mode() const { return getMode(); }
    // Starts a drag in a mode (a button other than the left one sets mode none).
    void interactiveStart(int mode, Qt::MouseButton button, const QPoint& start, const QSize& window);
    // Applies the whole offset since the start.
    void interactiveMove(const QPoint& offset, const QSize& window);
    void interactiveFinish();
    void interactiveAbort();
    // The drag outline and its eight handles, in painter coordinates.
    void interactiveRender(QPainter& painter, const QSize& window) const;

    // ---- InteractiveTarget: the page's mouse in the target's window ----
    int getModeFromPosition(RenderTarget* target, const QPoint& point) override;
    void interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void interactiveMove(RenderTarget* target) override;
    void interactiveFinish(RenderTarget* target) override;
    void interactiveAbort(RenderTarget* target) override;
    // The outline is painted over the page with the overlays (interactiveRender above), not
    // into the three-dimensional scene: nothing here.
    void interactiveRender(RenderTarget* target) override {}

public slots:
    void setShow(bool on);
    void setPlacement(int placement);
    void setWidth(int width);
    void setHeight(int height);
    void setX(int x);
    void setY(int y);
    void setViewInfo(bool on);

signals:
    void changed();
    void showChanged(bool b);
    void placementChanged(int i);
    void widthChanged(int i);
    void heightChanged(int i);
    void xChanged(int i);
    void yChanged(int i);
    void viewInfoChanged(bool b);

protected:
    void noteRight(qreal right) override;

private:
    void renderHeadingAndCopyright(QPainter& painter);
    void keepVisible(QPainter& painter, TextRole role);
    // The room the customer titles take at the foot (nothing without titles).
    int footerRoom() const;
    // Starts the next column at the top of the captions.
    void nextColumn();
    // Where column c starts, from the widths the last render measured.
    int columnStart(int c) const;

    bool global_;
    bool show_ = true;
    int placement_ = Left;
    int x_ = 66, y_ = 40, width_ = 25, height_ = 50;
    PageRect extent_;
    QSize reference_{0, 0};
    QRect box_{0, 0, 0, 0};
    // What the last render's lines needed: the widest centred line and the bottom of the last.
    int centredWidth_ = 0;
    int contentBottom_ = 0;
    int cursorY_ = 0;
    int indent_ = 0;
    // The caption columns: whether captions are being written, the column being written, the
    // top and foot of the columns' room, the lowest line of any column, and the right end of
    // each column's widest entry (relative to the column) in this render and the last one.
    bool flowing_ = false;
    int column_ = 0;
    int columnTop_ = 0;
    int columnFoot_ = 0;
    int lowestY_ = 0;
    std::vector<int> columnRights_{0};
    std::vector<int> measuredRights_;
    LegendLine outline_;
    LegendText texts_[TextRoleCount];
    quint64 stepCount_ = ~quint64(0);
    QString customerTitle1_, customerTitle2_;
    bool viewInfo_ = false;
    // Drag state (the mode is the interactive target's).
    int startPlacement_ = Left;
    int startX_ = 0, startY_ = 0, startWidth_ = -1, startHeight_ = -1;
    QPoint anchor_;
};

} // namespace didodave
