/*
 * Answers two script functions straight from the piece store, so a script sees the values of the
 * moment it asks. Both share one path: check the argument, copy the piece, pick the array, and let
 * setDOF turn it into a vector or component.
 */
#include "hostskevlibrary.h"

#include "hostmodel.h"

#include "ostrel005_64/exception.h"

namespace morvanehost {

PieceSkevLibrary::PieceSkevLibrary(const PieceStore& pieces)
    : SkevLibrary(1400002001, libraryName(), 2, true, QStringLiteral("vector"), QStringLiteral("piece [dof]")),
      pieces_(pieces) {}

QStringList PieceSkevLibrary::createIntrinsics(kavoro::ISkev*) {
    return {QStringLiteral("piece_pos"), QStringLiteral("piece_vel")};
}

void PieceSkevLibrary::callIntrinsic(const QString& function, const kavoro::ISkevArguments& arguments,
                                     kavoro::ISkevParam& result) {
    if (arguments.size() < 1) throw kavoro::Exception(QStringLiteral("Function %1 needs a piece number."), function);
    // The script counts from 1 and the store from 0: with 5 pieces, n = 5 is the last one allowed
    // and reads index 4.
    const qint64 n = arguments.get(0)->toInt(1, qint64(pieces_.size()));
    const PieceStore::Piece p = pieces_.piece(std::size_t(n - 1));
    const double* v = function == QLatin1String("piece_pos") ? p.position : p.velocity;
    setDOF(arguments, result, kavoro::Vector3<double>(v[0], v[1], v[2]), 1);
}

QString PieceSkevLibrary::getFunctionDesc(const QString& function) const {
    return function == QLatin1String("piece_pos") ? QStringLiteral("the position of piece n")
                                                  : QStringLiteral("the velocity of piece n");
}

} // namespace morvanehost
