#pragma once

#include <functional>

// The switches of the set-up page that the batch step table and its step dialog follow, read when
// a step is added or the dialog opens; without
// a set-up page (present false) every switch reads as off and the dialog keeps its form's texts.
struct SetupPageSwitches {
    bool present = false;
    bool fieldUnits = false;          // "Use Oil Field Units"
    bool allowApertureChange = false; // "Allow aperture change"
    bool microseismicity = false;     // the microseismicity recording switch
};

// Who reads the switches; an empty source stands for a program without a set-up page.
using SetupPageSource = std::function<SetupPageSwitches()>;

inline SetupPageSwitches readSetupPage(const SetupPageSource& source) { return source ? source() : SetupPageSwitches{}; }
