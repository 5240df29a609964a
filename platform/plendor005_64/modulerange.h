#pragma once
// The link between a plot range and a range of the engine's framework module, for a program
// that runs an engine: the module range keeps the elements, mode and name, and the plot range
// follows its signals.  Each module element is shown to the range editor through a stand-in
// element whose attributes are the settings the element's kind interface offers, so that the
// generic element editor edits them.  Internal to the plot framework library.  The module's
// range interfaces come from the utility layer, which the module itself builds on too.

#include "range.h"

#include "pelmar005_64/irangeelement.h"
#include "pelmar005_64/irangelist.h"

#include <QObject>
#include <QPointer>

namespace didodave {

// A module element as a plot-range element.  The stand-in of an element of a module range
// refers to it; a stand-in made by clone owns a module element of its own (the range dialog's
// reset copy).
class ModuleRangeElement : public ItemRangeElement {
    Q_OBJECT
public:
    ModuleRangeElement(kavoro3d::IRangeElement* element, bool owned, QObject* parent = nullptr);
    ~ModuleRangeElement() override;

    QString getName() const override;
    ItemRangeElement* clone(QObject* parent = nullptr) const override;
    kavoro3d::IRangeElement* moduleElement() const override { return element_; }
    // The module range tests whole ranges; an element alone selects nothing.
    bool contains(const kavoro::DVect&) const override { return false; }

    // Reads the element's settings and not-flag into the attributes, announcing nothing back
    // to the element.
    void refresh();

protected:
    void attributeChanged(Attribute* attribute) override;

private:
    void declareAttributes();

    kavoro3d::IRangeElement* element_;
    bool owned_;
    bool refreshing_ = false;
};

// Receives the module range's signals for one plot range.
class ModuleRangeLink : public QObject {
    Q_OBJECT
public:
    ModuleRangeLink(Range* range, kavoro3d::IRange* module);

public slots:
    void onListChanged(int count);
    void onElementChanged(kavoro3d::IRangeElement* element, int index);
    void onNotChanged(kavoro3d::IRangeElement* element, bool on);
    void onNameChanged(const QString& name);
    void onUnionChanged(bool on);

private:
    Range* range_;
};

} // namespace didodave
