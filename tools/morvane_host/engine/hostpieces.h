#pragma once
// A host piece as the module's model objects see it: a ball-shaped body that is its own one
// mechanical piece, so that contacts file themselves with it, its stress sums their forces
// and its volume inside a sphere can be measured.  It reads its position and radius from the
// piece store, which keeps the numbers the motion runs over.

#include "core/body.h"
#include "core/piece.h"

#include <cstddef>

namespace morvanehost {

class PieceStore;

class HostPiece : public kavoro3d::Body, public kavoro3d::PieceMechanical {
public:
    // Piece index (0-based) of the store; the id is the index plus 1.
    HostPiece(const PieceStore& store, std::size_t index);
    ~HostPiece() override;

    QString getTypeName() const override { return QStringLiteral("piece"); }
    kavoro::TType getType() const override { return Body::typeId; }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    const kavoro3d::IBody* getIBody() const override { return this; }
    kavoro3d::IBody* getIBody() override { return this; }
    const kavoro3d::Piece* getFirstPiece() const override { return this; }
    kavoro3d::Piece* getFirstPiece() override { return this; }
    HostPiece* clone() const override { return new HostPiece(store_, index_); }
    // The store archives the numbers; this carries the body's and the piece's own records.
    void archive(kavoro::IArchive& archive) override;
    bool translate(const kavoro::Vector3<double>&) override { return false; }
    bool setAttribute(const QString&, const QVariant&) override { return false; }
    QVariant getAttribute(const QString&) const override { return QVariant(); }
    QStringList getAllAttributes() const override { return QStringList(); }
    bool isAttribute(const QString&) const override { return false; }

    // The ball of the piece's radius about its position.
    kavoro::Cube<double> getExtent() const override;
    bool isBoxIn(const kavoro::Cube<double>& box, const double& tol) const override;
    bool intersectsBox(const kavoro::Cube<double>& box, const double& tol) const override;
    kavoro::Vector3<double> centre() const;

private:
    const PieceStore& store_;
    std::size_t index_;
};

} // namespace morvanehost
