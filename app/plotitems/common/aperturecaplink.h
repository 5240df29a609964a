#pragma once
// The aperture-cap settings of the conductivity items follow the model set-up page: the
// "use this cap" row takes edits only while the page allows aperture change (and, once the
// permeability method has been switched, only while it is a function of stress): the page's
// two switches reach the item's slot setUseThisCapEnabled(bool), which answers through its
// signal useThisCapEnabled(bool).  The cap row takes edits from when the page's aperture
// switch or the item's own switch comes on to when either goes off; the cap's unit follows
// the page's unit switch; and an item whose cap is still 0 starts from the page's fixed
// aperture cap.  The page is reached through the widget the main window registers; its
// fields by their object names.

#include <QPointer>
#include <QWidget>

namespace didodave {
class Attribute;
}

namespace plotitems {

// The set-up page of the program, while it exists (the main window registers it).
void setSetupPage(QWidget* page);
QWidget* setupPage();

// Whether the page's check box or radio button of that object name is checked; false without
// a page or without that button.
bool setupPageBoxChecked(const char* name);

// Links an item's two cap attributes to the page; without a page the rows stay as they are.
// The cap field takes 0 to 99.99 with six decimals whether or not there is a page.
// owner: the item (the link lives as long as it), with the slot setUseThisCapEnabled(bool)
// and the signal useThisCapEnabled(bool).
void linkApertureCap(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap);

// The page's fixed aperture cap, or fallback without a page or that field.
double setupPageFixedApertureCap(double fallback);

} // namespace plotitems
