#pragma once
// A clip box of a plot page: an axis-aligned box in model coordinates; while it is active the
// page shows only what lies inside it.  The page hands the box's six faces to its render
// target as half-spaces, so every item is clipped the way cut planes clip it.  Its settings
// are attributes ("Name", "Active", "Minimum", "Maximum"), edited in the control panel and
// saved with the page.  An active box writes a caption into the page's legend: its name and
// its extent.

#include "cutplane.h"
#include "legendbase.h"
#include "plotitem.h"

#include <QDataStream>

class QPainter;
class QWidget;

namespace didodave {

class View;

class ClipBox : public Entity {
    Q_OBJECT
public:
    explicit ClipBox(QObject* parent = nullptr);
    ~ClipBox() override;

    QString name() const { return name_->toText(); }
    void setName(const QString& name) { name_->setValue(name); }
    bool getActive() const { return active_->toBool(); }
    void setActive(bool on) { active_->setValue(on); }
    // The corners as given; the box spans their smaller and larger value on each axis.
    DVect minimum() const { return minimum_->toDVect(); }
    DVect maximum() const { return maximum_->toDVect(); }
    void setBox(const DVect& a, const DVect& b);
    // Fits the box to what the view shows: its centre plus and minus its radius on each axis.
    void initialize(const View& view);
    // Takes over the other box's settings, its caption's included.
    void copy(const ClipBox& other);

    // The six faces as half-spaces whose kept sides hold the box.
    std::vector<ClipHalfSpace> region() const;
    bool contains(const DVect& p) const;

    // ---- legend caption ----
    // Whether the box writes its entry into the page's legend (on by default), and the looks
    // of its lines, each with its own on switch and font: the title with the box's name (bold
    // serif, as the legend's entry titles start) and its extent (both shown, in the legend's
    // default font).
    bool getCaption() const { return caption_; }
    const LegendText& getTitleCaption() const { return titleCaption_; }
    const LegendText& getExtentCaption() const { return extentCaption_; }
    void setTitleCaption(const LegendText& look);
    void setExtentCaption(const LegendText& look);
    // The entry: the box's name, then "Lower: (x,y,z)" and "Upper: (x,y,z)", the smaller and
    // the larger corner in model units with six significant digits, each line in its look.
    // Nothing while the caption is off; the page asks only active boxes.  True when it wrote a
    // line.
    bool renderCaption(QPainter& painter, LegendBase& legend) const;
    // The pane's row for this box's caption, titled name: the caption switch, and under it the
    // rows "Title" and "Extent" of its lines (shown, size, style, colour).  The tools follow later
    // changes.
    void addCaptionControls(QWidget* pane, const QString& name);

    // Writes and reads the block "ClipBox", version 2 (name, switch, corners, the caption
    // switch and the looks of the caption lines); a version 1 block has no caption settings and
    // reads with the caption on in its first looks.  restore throws kavoro::Exception on damage
    // and then leaves the box unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

public slots:
    void setCaption(bool on);

signals:
    // The box's name changed (name: the new one).
    void nameChanged(const QString& name, ClipBox* box);
    void captionChanged(bool on);
    void titleCaptionChanged();
    void extentCaptionChanged();
    // What the page shows changed: it redraws.
    void renderRequested();

protected:
    void attributeChanged(Attribute* attribute) override;

private:
    Attribute* name_;
    Attribute* active_;
    Attribute* minimum_;
    Attribute* maximum_;
    bool caption_ = true;
    LegendText titleCaption_;
    LegendText extentCaption_;
};

} // namespace didodave
