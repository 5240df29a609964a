#pragma once
// Names of result files: the post-processing prefix derived from a dataset name, and the
// confinement of names that come from a data file to the folder the user chose.

#include <QString>

namespace voduzavavedur {

// The dataset's file name with every ".xml" removed (compared without case).  Only the file
// name changes: a folder called "runs.xml" in the path stays as it is.
QString datasetBaseName(const QString& datasetName);

// A file derived from a dataset: only the file name changes, every ".xml" (compared without
// case) becoming suffix, or suffix appended when the name has no ".xml"; a folder whose name
// holds ".xml" stays where it is.
QString derivedDatasetPath(const QString& datasetPath, const QString& suffix);

// The absolute path of name inside folder, or an empty text with reason set when the name
// would leave the folder: an absolute path, a ".." part, or a link (at the name itself or at
// a folder on its way) whose target lies outside the folder.  Missing parts are allowed; the
// file need not exist yet.
QString pathInsideFolder(const QString& folder, const QString& name, QString* reason);

// Empty when a result file may be written at path, else the reason it may not: the path is a
// symbolic link (writing would replace whatever the link points to), something other than a
// regular file stands there, or, when folder is given, the file's folder (links resolved) is
// not folder (links resolved).  The file need not exist.
QString resultFileRefusal(const QString& path, const QString& folder = QString());

} // namespace voduzavavedur
