#include "sublattice/nodesb.h"

#include "ostrel005_64/exception.h"

#include <QDataStream>
#include <QIODevice>

namespace voduzavavedur {

NodeSB::NodeSB() { addFlags(sublatticenodeflags::kNew); }

NodeSB::~NodeSB() = default;

void NodeSB::packData(QByteArray& data) const {
    Node::packData(data);
    // The value goes through a stream of its own, with the stream defaults (big-endian double).
    QByteArray tail;
    QDataStream out(&tail, QIODevice::WriteOnly);
    out << auxValue_;
    data.append(tail);
}

void NodeSB::unpackData(QDataStream& in) {
    Node::unpackData(in);
    double value = 0.0;
    in >> value;
    if (in.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("The sub-lattice node record ends early: %1 bytes expected."),
                                kPackedSize + 8);
    auxValue_ = value;
}

} // namespace voduzavavedur
