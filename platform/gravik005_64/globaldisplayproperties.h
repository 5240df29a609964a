#pragma once
// The display settings every page of the program shares, whatever draws on it:
//   picking render - the page finds the object under the pointer (its hover lines, shown as a
//                    tool tip); off, hovering asks the items nothing, which keeps a page of
//                    very many primitives responsive;
//   sketch mode    - while the user turns the view with the mouse, the page draws each item as
//                    the outline of its box instead of its primitives, and the whole picture
//                    again once the drag ends; pictures written to files are never sketched.
// The instance made without the copy flag is the one in force (global_).  Subclasses add their
// own settings and call these operations first.

#include <QDataStream>
#include <QObject>

class QWidget;

namespace didodave {

class GlobalDisplayProperties : public QObject {
    Q_OBJECT
public:
    // isCopy: an editing copy, which never becomes global_.
    explicit GlobalDisplayProperties(QObject* parent = nullptr, bool isCopy = false);
    ~GlobalDisplayProperties() override;

    static GlobalDisplayProperties* global_;

    bool getPickingRender() const { return pickingRender_; }
    bool getSketchMode() const { return sketchMode_; }

    // Takes the other's switches, each through its setter.
    virtual void copy(const GlobalDisplayProperties& other);
    // Block "GlobalDisplayProperties", version 1: the picking and sketch switches.
    virtual void save(QDataStream& stream) const;
    // Throws kavoro::Exception on a damaged stream and then changes nothing.
    virtual void restore(QDataStream& stream);
    // Keys "picking render" and "sketch mode" of settings group "PlotPage".
    virtual void load();
    virtual void store() const;
    // The rows "Picking" and "Sketch Mode" in an attribute pane on parent; they follow later
    // changes of the switches.
    virtual void addControls(QWidget* parent);

public slots:
    void setPickingRender(bool on);
    void setSketchMode(bool on);

signals:
    void pickingRenderChanged(bool on);
    void sketchModeChanged(bool on);
    // Any setting changed.
    void changed();

private:
    bool pickingRender_ = true;
    bool sketchMode_ = false;
};

} // namespace didodave
