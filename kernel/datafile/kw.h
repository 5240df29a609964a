#pragma once
// The keyword table of the dataset files: the fixed texts that may stand in a file as element
// tags, item types and attribute names, each known by its number.  The numbers are stored in
// every tree node and compared by every reader, so they never change.

#include <QString>

namespace voduzavavedur {

class KW {
public:
    // Index into the keyword table.  kEnd only closes the table and is never the result of a
    // text lookup; every text outside the table looks up as kUnknown.
    enum Type : int {
        kUnknown = 0,
        kVERivaderad = 1,
        kVRKMconfig = 2,
        kString = 3,
        kList = 4,
        kBool = 5,
        kInt = 6,
        kDouble = 7,
        kVector = 8,
        kGroup = 9,
        kTable = 10,
        kColor = 11,
        kToolbar = 12,
        kVersion = 13,
        kItem = 14,
        kProperties = 15,
        kModel = 16,
        kPage = 17,
        kName = 18,
        kHint = 19,
        kType = 20,
        kBitmap = 21,
        kSortable = 22,
        kAppendable = 23,
        kXyz = 24,
        kStagebutton = 25,
        kPagebutton = 26,
        kPrototype = 27,
        kRelation = 28,
        kIcon = 29,
        kCaption = 30,
        kParent = 31,
        kAttribute = 32,
        kExpandable = 33,
        kAutoadd = 34,
        kExplosive = 35,
        kIdeal = 36,
        kNonIdeal = 37,
        kPlotitem = 38,
        kRock = 39,
        kSeparator = 40,
        kSettings = 41,
        kData = 42,
        kActive = 43,
        kDescription = 44,
        kTransparency = 45,
        kEnd = 46
    };

    // The text of a table value; a number outside the table gives the text of kUnknown.
    static QString type(Type t);
    // The value whose text equals text exactly (case-sensitive, untrimmed); kUnknown otherwise.
    static Type type(const QString& text);
    // True for the values written as tags of their own (VERivaderad, group, table, item,
    // properties, model, page, bitmap, stagebutton, pagebutton, relation, separator).
    static bool isElement(Type t);

    // The same conversions, so that an instance can be passed where a converter is wanted.
    QString operator()(Type t) const { return type(t); }
    Type operator()(const QString& text) const { return type(text); }

    // The text of a true flag in a dataset file.
    static const char* yes() { return "yes"; }
    // The two root versions the dataset loaders accept.
    static const char* v1() { return "1.0.0"; }
    static const char* v2() { return "2.0.0"; }
    static const char* blast() { return "Ruziv"; }
    static const char* resetModel() { return "Reset Model"; }
};

} // namespace voduzavavedur
