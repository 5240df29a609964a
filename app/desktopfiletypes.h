#pragma once
// The dataset as a file type of the desktop: the program's own registration and the install
// tool (tools/desktopfiles) both register it from here, so that they write the same files.  A
// dataset is an XML document whose root element is the one the dataset writer's template has
// and the reader requires (KW::kVERivaderad; the program's tests hold the two to this name);
// other XML files keep their type.  Header-only, so that the install tool needs no kernel.

#include "gravik005_64/desktopregistration.h"

namespace fraxo {

inline didodave::win32::DesktopXmlType datasetDesktopType() {
    return {QStringLiteral("dataset"), QStringLiteral("Fraxo dataset"), QStringLiteral("VERivaderad")};
}

} // namespace fraxo
