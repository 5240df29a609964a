/*
 * Tells ghosts from own elements by the domain's counts: springs by their id, nodes by position
 * alone, so null node entries are never dereferenced.
 */
#include "lattice/latticecontainers.h"

#include "lattice/spring.h"
#include "mpi/impidomain.h"

namespace voduzavavedur {

bool SpringList::isGhost(Position position) const {
    return domain_ != nullptr && (*this)[position]->id() >= domain_->getLocalSpringCount();
}

bool NodeArray::isGhost(Position position) const {
    return domain_ != nullptr && position >= domain_->getOwnNodeCount();
}

} // namespace voduzavavedur
