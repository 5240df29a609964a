#pragma once
// The box the model lives in, with what happens to an object that crosses one of its faces:
// each direction has one condition for both its faces (stop at the face, reflect, mark for
// destruction, or move to the opposite side).  Moving code asks it to adjust positions and
// velocities after a step; the block "Domain" carries it in the model state.  One instance,
// made by the host.

#include "core/idomain.h"

#include "ostrel005_64/vect.h"

#include <QObject>

namespace kavoro {
class IArchive;
}

namespace didodave {

using kavoro3d::DExtent;
using kavoro::DVect;

class Domain : public QObject, public kavoro3d::IDomain {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IDomain)
public:
    enum Condition : qint32 { Stop = 0, Reflect = 1, Destroy = 2, Periodic = 3 };
    static constexpr quint32 typeId = 1283545990;
    static constexpr quint32 interfaceTypeId = 1283545991;

    // Becomes the model's domain: an empty box at the origin, stopping in every direction.
    explicit Domain(QObject* parent = nullptr);
    ~Domain() override;

    static Domain* instance() { return global_; }

    quint32 getType() const { return typeId; }
    QString getTypeName() const { return QStringLiteral("Domain"); }
    // The domain under the type ids it stands for, null for any other.
    void* convertToType(quint32 type);
    const void* convertToType(quint32 type) const;

    const QObject* getObject() const override { return this; }
    DExtent getDomainExtent() const override { return extent_; }
    DExtent getExtent() const { return extent_; }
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
    // Saves or restores the block "Domain"; a restore announces nothing.
    void archive(kavoro::IArchive& archive);

signals:
    void domainExtentChanged(const DExtent& e) override;
    void conditionChanged(quint8 dof, qint32 condition) override;

public slots:
    // Stores and announces the box only when some bound differs from the stored one.
    void setDomainExtent(const DExtent& e) override;
    void setCondition(quint8 dof, qint32 condition) override;

private:
    static Domain* global_;

    DExtent extent_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    qint32 conditions_[3] = {Stop, Stop, Stop};
    double depth_ = 1.0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::Domain;
}
