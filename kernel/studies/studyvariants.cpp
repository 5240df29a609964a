/*
 * Gives three value types their construction, copying and destruction, all member by member. A
 * stage-design unit copies its vector of borehole rows, so it relies on the row type's own copy;
 * the simulation-sequence unit stands apart from both.
 */
#include "studies/studyvariants.h"

namespace voduzavavedur {

Param0BoreholeStageDesign::Param0BoreholeStageDesign() = default;
Param0BoreholeStageDesign::Param0BoreholeStageDesign(const Param0BoreholeStageDesign& other) = default;
Param0BoreholeStageDesign::~Param0BoreholeStageDesign() = default;

// The members are listed by hand here, while the defaulted copy constructor picks up new ones by
// itself: a member added to the class must be added here too.
const Param0BoreholeStageDesign& Param0BoreholeStageDesign::operator=(const Param0BoreholeStageDesign& other) {
    if (this != &other) {
        boreholeName_ = other.boreholeName_;
        stageMeasureDepth_ = other.stageMeasureDepth_;
    }
    return *this;
}

Param0StageDesign::Param0StageDesign() = default;
Param0StageDesign::Param0StageDesign(const Param0StageDesign& other) = default;
Param0StageDesign::~Param0StageDesign() = default;

const Param0StageDesign& Param0StageDesign::operator=(const Param0StageDesign& other) {
    if (this != &other) {
        fileId_ = other.fileId_;
        boreholeStageDesign_ = other.boreholeStageDesign_;
    }
    return *this;
}

Param0SimSequence::Param0SimSequence() = default;
Param0SimSequence::Param0SimSequence(const Param0SimSequence& other) = default;
Param0SimSequence::~Param0SimSequence() = default;

const Param0SimSequence& Param0SimSequence::operator=(const Param0SimSequence& other) {
    if (this != &other) {
        fileId_ = other.fileId_;
        simSequenceVect_ = other.simSequenceVect_;
    }
    return *this;
}

} // namespace voduzavavedur
