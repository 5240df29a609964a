#pragma once
// Pieces of the spring computations that do not need a spring: the quantities a spring reads
// from its fluid joint, and a crack's share of a zone permeability tensor.

#include "ostrel005_64/vect.h"

namespace kavoro {
class SymTensor;
}

namespace voduzavavedur {

class IFJoint;

// Quantity 0 to 7 of joint as ISpring::getFluidQuantity numbers them (7 answers 1); 0 for
// any other quantity.  arg is the aperture limit handed to the conductivity.
double fluidJointQuantity(const IFJoint& joint, bool imperial, const double* arg, int quantity);

// Adds a crack with unit normal direction d and weight w (m3 or m4 times what the caller's
// units give) to tensor: (1 - di di) w on the diagonal and -di dj w off it, the permeability
// of a plane across d.
void addCrackPermeability(kavoro::SymTensor& tensor, const kavoro::DVect& d, double w);

} // namespace voduzavavedur
