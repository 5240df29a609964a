#pragma once
// The dataset as a file type of the desktop: the program's own registration and the install
// tool (tools/desktopfiles) both register it from here, so that they write the same files.  A
// dataset is an XML document whose root element is the one the dataset files are read and
// written with; other XML files keep their type.

#include "datafile/kw.h"
#include "gravik005_64/desktopregistration.h"

namespace fraxo {

inline didodave::win32::DesktopXmlType datasetDesktopType() {
    return {QStringLiteral("dataset"), QStringLiteral("Fraxo dataset"),
            voduzavavedur::KW::type(voduzavavedur::KW::kVERivaderad)};
}

} // namespace fraxo
