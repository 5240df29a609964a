#pragma once
// The box the model lives in, with what happens to an object that crosses one of its faces:
// each direction has one condition for both its faces (stop at the face, reflect, mark for
// destruction, or move to the opposite side).  Moving code asks it to adjust positions and
// velocities after a step; the block "Domain" carries it in the model state.  One instance,
// made by the host.  The domain is a model object too: a body made of one piece, itself, so
// that it takes groups, extra values, properties and contacts as bodies and pieces do.

#include "core/body.h"
#include "core/idomain.h"
#include "core/piece.h"

#include "ostrel005_64/vect.h"

#include <QObject>

namespace kavoro {
class IArchive;
}

// The domain answers a cast by name for its body and its piece as for its interface.
Q_DECLARE_INTERFACE(kavoro3d::Body, "Body")
Q_DECLARE_INTERFACE(kavoro3d::Piece, "Piece")

namespace didodave {

using kavoro3d::DExtent;
using kavoro::DVect;

class Domain : public QObject, public kavoro3d::Body, public kavoro3d::Piece, public kavoro3d::IDomain {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::Body kavoro3d::Piece kavoro3d::IDomain)
public:
    enum Condition : qint32 { Stop = 0, Reflect = 1, Destroy = 2, Periodic = 3 };
    static constexpr quint32 typeId = 1283545990;
    static constexpr quint32 interfaceTypeId = 1283545991;

    // Becomes the model's domain: an empty box at the origin, stopping in every direction; as
    // a body, id 0.
    explicit Domain(QObject* parent = nullptr);
    ~Domain() override;

    static Domain* instance() { return global_; }

    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override { return QStringLiteral("Domain"); }
    // The ids of a body, and the domain's own: the whole domain, its IDomain part, and its
    // piece for the ids of Piece and IPiece.  Null for any other.
    const void* convertToType(kavoro::TType type) const override { return typed(type); }
    void* convertToType(kavoro::TType type) override { return const_cast<void*>(typed(type)); }
    const void* convertToType(const unsigned& type) const override { return typed(type); }

    // The domain is never copied.
    Domain* clone() const override { return nullptr; }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    // The body's one piece is the domain itself; it is the piece's body.
    const kavoro3d::Piece* getFirstPiece() const override { return this; }
    kavoro3d::Piece* getFirstPiece() override { return this; }
    const kavoro3d::Piece* getNextPiece() const override { return nullptr; }
    kavoro3d::Piece* getNextPiece() override { return nullptr; }
    const kavoro3d::IBody* getIBody() const override { return this; }
    kavoro3d::IBody* getIBody() override { return this; }
    bool translate(const kavoro::Vector3<double>&) override { return false; }
    bool setAttribute(const QString&, const QVariant&) override { return false; }
    QVariant getAttribute(const QString&) const override { return QVariant(); }
    QStringList getAllAttributes() const override { return QStringList(); }
    bool isAttribute(const QString&) const override { return false; }

    const QObject* getObject() const override { return this; }
    DExtent getDomainExtent() const override { return extent_; }
    DExtent getExtent() const override { return extent_; }
    qint32 getCondition(quint8 dof) const override { return conditions_[dof > 2 ? 2 : dof]; }
    QStringList getConditionNames() const override;

    const DExtent& extent() const { return extent_; }
    Condition condition(quint8 dof) const { return Condition(getCondition(dof)); }
    const double& depth() const { return depth_; }

    // Brings a position that left the box back by the condition of each direction it left, one
    // correction per direction; velocity (may be null) follows.  Sets *destroy (never clears it)
    // where the condition is Destroy.  True when the position lay outside in some direction.
    // Only reads the domain: many threads may adjust at once.
    bool adjust(DVect& position, DVect* velocity, bool* destroy) const;
    // Inside (or on) the box: the projection onto the nearest face, the first face in the order
    // xmin, xmax, ymin, ymax, zmin, zmax on a tie.  Outside: the point clamped into the box.
    DVect getClosestPoint(const DVect& point) const;

    // The box and conditions of a new model; only what changes is announced.  The depth stays.
    void reset();
    // Saves or restores the block "Domain": the body's and the piece's records, then the box
    // and the conditions; a restore announces nothing.
    void archive(kavoro::IArchive& archive) override;

signals:
    void domainExtentChanged(const DExtent& e) override;
    void conditionChanged(quint8 dof, qint32 condition) override;

public slots:
    // Stores and announces the box only when some bound differs from the stored one.
    void setDomainExtent(const DExtent& e) override;
    void setCondition(quint8 dof, qint32 condition) override;

private:
    // The answer of convertToType, for the body's and the piece's forms alike.
    const void* typed(kavoro::TType type) const;

    static Domain* global_;

    DExtent extent_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    qint32 conditions_[3] = {Stop, Stop, Stop};
    double depth_ = 1.0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::Domain;
}
