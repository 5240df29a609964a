#pragma once
// The aperture-cap settings of the conductivity items follow the model set-up page: the
// "use this cap" row takes edits only while the page allows aperture change (and, once the
// permeability method has been switched, only while it is a function of stress); the cap row
// only while that row takes edits and is on; the cap's unit follows the page's unit switch;
// and an item whose cap is still 0 starts from the page's fixed aperture cap.  The page is
// reached through the widget the main window registers; its fields by their object names.

#include <QPointer>
#include <QWidget>

namespace didodave {
class Attribute;
}

namespace plotitems {

// The set-up page of the program, while it exists (the main window registers it).
void setSetupPage(QWidget* page);
QWidget* setupPage();

// Links an item's two cap attributes to the page; without a page the rows stay as they are.
// owner: the item (the link lives as long as it).
void linkApertureCap(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap);

// The page's fixed aperture cap, or fallback without a page or that field.
double setupPageFixedApertureCap(double fallback);

} // namespace plotitems
