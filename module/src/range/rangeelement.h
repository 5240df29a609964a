#pragma once
// The base of every range element kind: the modifiers not, any and extent, their signals,
// their printed and command-word forms, copying and the archive block "RangeElement".

#include "pelmar005_64/irangeelement.h"

#include "ostrel005_64/vect.h"
#include "pelmar005_64/iparse.h"

#include <QObject>
#include <QTextStream>

namespace kavoro {
class IProgram;
class IThing;
} // namespace kavoro

namespace kavoro3d {
using DVect3 = kavoro::Vector3<double>;
using DVect2 = kavoro::Vector2<double>;
} // namespace kavoro3d

namespace didodave {

class RangeElement : public QObject, public kavoro3d::IRangeElement {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElement)
public:
    static const unsigned type_;
    // program is the host program (not owned).
    RangeElement(const kavoro::IProgram* program, QObject* parent);
    ~RangeElement() override;

    // The object for the id of RangeElement, its IRangeElement face for that id, else null.
    virtual const void* convertToType(const unsigned& id) const;
    // A new element of the same kind, with this one's program, no parent and default
    // settings; the caller owns it.  Null here.  It serves the interface's clone() too.
    RangeElement* clone() const override;
    // One line describing the element, without the line end.
    virtual void print(QTextStream& s) const;
    // The kind's own test of an object at a position, before the not modifier.
    virtual bool isIn(const kavoro3d::DVect3& position, const kavoro::IThing* object) const = 0;
    // A new element from the phrase at the mark, the mark moved past it; null when the
    // phrase is not this kind's.
    virtual RangeElement* parse(const kavoro::IParse& parse, kavoro::IParse::IMark* mark) const = 0;
    // The words of a range phrase that rebuild the element; this body gives the modifiers.
    virtual QStringList getCommandSwitches() const = 0;
    // True when the element refers, directly or through named ranges, to rangeName.
    virtual bool recursionCheck(const QString& rangeName) const;
    // Whether the element may stand in the ranges of the range list of that type id.
    virtual bool validForList(const unsigned& listType) const;

    kavoro3d::IRangeElementExtension* getExtension() override { return nullptr; }
    void copy(const kavoro3d::IRangeElement* other) override;
    bool isNot() const override { return not_; }
    void setNot(bool b) override;
    bool isExtent() const override { return extent_; }
    void setExtent(bool b) override;
    bool isValid() const override { return true; }
    QStringList getHelp() const override { return {}; }
    QObject* getQObject() override { return this; }
    void destroy() override { delete this; }
    void archive(kavoro::IArchive& archive) override;

    bool isAny() const { return any_; }
    void setAny(bool b);
    const kavoro::IProgram* getIProgram() const { return program_; }

signals:
    void notChanged(bool b) override;
    void extentChanged(bool b);
    void anyChanged(bool b);
    void changed() override;

private:
    bool not_ = false;
    bool extent_ = false;
    bool any_ = false;
    const kavoro::IProgram* program_; // not owned
    static const unsigned version_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::RangeElement;
}
