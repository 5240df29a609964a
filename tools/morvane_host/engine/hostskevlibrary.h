#pragma once
// The host's library of Skev functions on its pieces: piece_pos(n [, dof]) answers the
// position of piece n (counted from 1), piece_vel(n [, dof]) its velocity, as a vector or,
// with the optional degree of freedom 1 to 3, one component of it.

#include "skev/skevproxy.h"

namespace morvanehost {

class PieceStore;

class PieceSkevLibrary : public kavoro3d::SkevLibrary {
public:
    // The pieces outlive the library: the host takes the library from the interpreter first.
    explicit PieceSkevLibrary(const PieceStore& pieces);
    static QString libraryName() { return QStringLiteral("piece"); }

    QStringList createIntrinsics(kavoro::ISkev* skev) override;
    // Raises Exception for a piece number that names no piece.
    void callIntrinsic(const QString& function, const kavoro::ISkevArguments& arguments,
                       kavoro::ISkevParam& result) override;
    QString getFunctionDesc(const QString& function) const override;

private:
    const PieceStore& pieces_;
};

} // namespace morvanehost
