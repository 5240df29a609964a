#pragma once
// A clip box of a plot page: an axis-aligned box in model coordinates; while it is active the
// page shows only what lies inside it.  The page hands the box's six faces to its render
// target as half-spaces, so every item is clipped the way cut planes clip it.  Its settings
// are attributes ("Name", "Active", "Minimum", "Maximum"), edited in the control panel and
// saved with the page.

#include "cutplane.h"
#include "plotitem.h"

#include <QDataStream>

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
    // Takes over the other box's settings.
    void copy(const ClipBox& other) { copyAttributes(other); }

    // The six faces as half-spaces whose kept sides hold the box.
    std::vector<ClipHalfSpace> region() const;
    bool contains(const DVect& p) const;

    // Writes and reads the block "ClipBox"; restore throws kavoro::Exception on damage and
    // then leaves the box unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

signals:
    // What the page shows changed: it redraws.
    void renderRequested();

protected:
    void attributeChanged(Attribute*) override { emit renderRequested(); }

private:
    Attribute* name_;
    Attribute* active_;
    Attribute* minimum_;
    Attribute* maximum_;
};

} // namespace didodave
