#pragma once
// The attribute order of written data files.  The DOM keeps an element's attributes in a hash
// that Qt seeds per process, so its own serialisation lists them in an order that changes from
// run to run; the dataset's bytes, and the fingerprint of it that heads a model-state file,
// would then differ between two runs of the same model.

#include <QByteArray>

namespace voduzavavedur {

// The serialised document xml with the attributes of every start tag in the template's order:
// "name", "type", "hint", "table", "xyz", "prototype", "version", then any others by name.
// Everything else (declarations, comments, CDATA, text, spacing, escapes) is copied unchanged.
// xml must be well formed, with attribute values in double quotes as the DOM writes them.
QByteArray withTemplateAttributeOrder(const QByteArray& xml);

} // namespace voduzavavedur
