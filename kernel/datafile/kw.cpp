/*
 * Converts between keyword numbers and their texts and tells which numbers are element tags. Both
 * conversions use one array indexed by the number, so its order must follow KW::Type; the tags are
 * kept as bits of one 64-bit mask.
 */
#include "datafile/kw.h"

#include <cstdint>
#include <iterator>

namespace voduzavavedur {

namespace {

// Indexed by KW::Type.
constexpr const char* keywordTexts[] = {
    "unknown",    "VERivaderad", "VRKMconfig", "string",      "list",       "bool",      "int",
    "double",     "vector",      "group",      "table",       "color",      "toolbar",   "version",
    "item",       "properties",  "model",      "page",        "name",       "hint",      "type",
    "bitmap",     "sortable",    "appendable", "xyz",         "stagebutton", "pagebutton", "prototype",
    "relation",   "icon",        "caption",    "parent",      "attribute",  "expandable", "autoadd",
    "explosive",  "ideal",       "non-ideal",  "plotitem",    "rock",       "separator", "settings",
    "data",       "active",      "description", "transparency", "END"};
// Catches a missing or extra text, but not two texts in the wrong order.
static_assert(std::size(keywordTexts) == KW::kEnd + 1, "one text per keyword");

// Bit t is set for the element types t.
constexpr std::uint64_t elementMask = (1ULL << KW::kVERivaderad) | (1ULL << KW::kGroup) | (1ULL << KW::kTable) |
                                      (1ULL << KW::kItem) | (1ULL << KW::kProperties) | (1ULL << KW::kModel) |
                                      (1ULL << KW::kPage) | (1ULL << KW::kBitmap) | (1ULL << KW::kStagebutton) |
                                      (1ULL << KW::kPagebutton) | (1ULL << KW::kRelation) | (1ULL << KW::kSeparator);
// Stops the build when a renumbered keyword or an edited list changes the set.
static_assert(elementMask == 0x1001623c602ULL, "element set of the keyword table");

} // namespace

// kEnd passes the range test and gives "END", but that text looks up as kUnknown.
QString KW::type(Type t) {
    const int i = static_cast<int>(t);
    if (i < 0 || i > kEnd) return QString::fromLatin1(keywordTexts[kUnknown]);
    return QString::fromLatin1(keywordTexts[i]);
}

KW::Type KW::type(const QString& text) {
    if (text.isEmpty()) return kUnknown;
    // kEnd is left out: it closes the table and is no keyword of a file.
    for (int i = 0; i < kEnd; ++i)
        if (text == QLatin1String(keywordTexts[i])) return static_cast<Type>(i);
    return kUnknown;
}

bool KW::isElement(Type t) {
    // The range test comes first because shifting a 64-bit value by a negative count or by 64 and
    // more is undefined. For kGroup, bit 9 is moved to the lowest place and tested there.
    const int i = static_cast<int>(t);
    return i >= 0 && i < 64 && ((elementMask >> i) & 1U) != 0;
}

} // namespace voduzavavedur
