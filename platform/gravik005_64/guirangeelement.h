#pragma once
// The editor of one range element while the range dialog has it selected: it puts the
// element's controls into the dialog, tells whether the element computes default settings and
// computes them from the view or the model, and names the element's icon.  GuiRangeElement is
// the generic editor that serves every kind; a kind that needs more registers a subclass under
// its kind name in the GuiRangeElementRegistry, which the dialog asks for each selected
// element.

#include "plendor005_64/range.h"

#include "ostrel005_64/cube.h"

#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPointer>

class QWidget;

namespace didodave {

class GuiRangeElement : public QObject {
    Q_OBJECT
public:
    GuiRangeElement(ItemRangeElement* element, QObject* parent = nullptr);
    ~GuiRangeElement() override;

    // The edited element (null once it was deleted).
    ItemRangeElement* element() const { return element_; }
    // A new editor of this editor's class for element, owned by parent.
    virtual GuiRangeElement* clone(ItemRangeElement* element, QObject* parent) const;
    // The icon of the element kind in the element menu; a null icon gives the menu's own.
    virtual QIcon getIcon() const { return {}; }
    // Adds the element's editing rows to content (the element's attributes by default).
    virtual void addControls(QWidget* content);
    // Whether the dialog's "Default" button applies to the element.
    virtual bool usesDefaultButton() const;
    // Gives the element its default settings from the view's box when useView, else from the
    // model's box; an empty box changes nothing.
    virtual void calculateDefault(const kavoro::Cube<double>& viewBox, const kavoro::Cube<double>& modelBox,
                                  bool useView);
    // Puts another element's settings (a copy taken earlier) back into the element.
    void copy(const ItemRangeElement& from);
    // The colouring the range preview asks its editor for.
    virtual QString getFilterName() const { return QStringLiteral("Uniform"); }
    virtual QString getFilterText(const QString& argument) const { return {}; }

signals:
    // An editor that changes its element in many small steps asks the dialog to only redraw
    // meanwhile (true) and to regenerate again afterwards (false).
    void suppressRegenerate(bool on);
    void regenerateRequired();

private:
    QPointer<ItemRangeElement> element_;
};

// The editors registered for range-element kinds, by kind name.  Constructing one makes it the
// program-wide registry; the registered prototypes are its children.
class GuiRangeElementRegistry : public QObject {
public:
    explicit GuiRangeElementRegistry(QObject* parent = nullptr);
    ~GuiRangeElementRegistry() override;
    static GuiRangeElementRegistry* global_;

    // Registers prototype for the kind name (the registry becomes its parent); an earlier
    // prototype of that name is replaced but stays a child.  A null prototype is ignored.
    void registerElement(GuiRangeElement* prototype, const QString& name);
    GuiRangeElement* find(const QString& name) const { return prototypes_.value(name, nullptr); }
    // A new editor for element owned by parent: the registered prototype's clone for the
    // element's kind, else a generic editor; null for a null element.
    GuiRangeElement* createGuiRangeElement(ItemRangeElement* element, QObject* parent) const;

private:
    QMap<QString, GuiRangeElement*> prototypes_;
};

} // namespace didodave
