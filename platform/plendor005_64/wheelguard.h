#pragma once
// A wheel turned over a list or number field that the user has not clicked into scrolls the
// pane that holds it (the nearest scroll area above it) rather than change the value under
// the pointer: fields pass under the pointer while the pane scrolls; with no pane above it
// (a dialog's field) the wheel changes nothing.  Once clicked into (it has the focus), the
// field takes the wheel as usual.

class QWidget;

namespace didodave {

// Guards one field; it takes the focus by a click or Tab only, never by the wheel.
void guardWheel(QWidget* field);
// Guards every spin box and list inside parent, as it holds them now.
void guardWheels(QWidget* parent);
// Guards every spin box and list inside owner now, and from then on every one that shows for
// the first time inside it or in a dialog opened over it (a table's cell editor, an item
// dialog's fields), for as long as owner lives.
void guardWheelsFrom(QWidget* owner);

} // namespace didodave
