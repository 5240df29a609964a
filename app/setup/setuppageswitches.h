#pragma once

#include <functional>

// The check boxes of the set-up page that dialogs elsewhere follow, read when the dialog
// opens: the page's own state, which reaches the model description only when the page is
// stored.  Without a set-up page (present false) every switch reads as off and a dialog keeps
// its form's texts.
struct SetupPageSwitches {
    bool present = false;
    bool fieldUnits = false;          // "Use Oil Field Units"
    bool allowApertureChange = false; // "Allow aperture change"
    bool microseismicity = false;     // the microseismicity recording switch
    bool subGridActive = false;       // "Sub-lattice Active"
};

// Who reads the switches; an empty source stands for a program without a set-up page.
using SetupPageSource = std::function<SetupPageSwitches()>;

inline SetupPageSwitches readSetupPage(const SetupPageSource& source) { return source ? source() : SetupPageSwitches{}; }
