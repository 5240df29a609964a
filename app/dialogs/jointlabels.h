#pragma once
// The joint-set labels a joint-pressure reset can address, for the dialogs that offer them.

#include <vector>

class QComboBox;

namespace voduzavavedur {
class JointSet;
}

// Adds "All" (with no data, unless a set is itself labelled "All") and then each distinct
// label of the sets, with the label as its data.
void populateJointLabelCombo(const std::vector<voduzavavedur::JointSet*>& jointSets, QComboBox* combo);
