#pragma once
// The command-language face of entities (plot items, clip boxes): every attribute is a keyword
// made from its name (lower case, blanks as '_') followed by its value, so a command line can
// change any setting the control panel edits, and the current settings can be written back
// as such a line.  Value forms: on/off; a number; a text (quoted when it holds blanks); a
// choice's text in keyword form; a colour name or #rrggbb; a vector (x,y,z).

#include "parse.h"

#include "plendor005_64/plotitem.h"

namespace didodave {

// commandKeyword (the keyword form of a name) comes with the plot items.

// Reads one "keyword value" of the entity's attributes at the parser's token; false (nothing
// consumed) when the token names none of them.  A bad or missing value throws the parser's error.
bool modifyEntity(Entity& entity, Parse& parser);
// "keyword value" of every attribute, in declaration order.
QStringList entitySwitches(const Entity& entity);
// A value as a command token.
QString commandValue(const Attribute& attribute);
QString quoteText(const QString& text);

// A plot item whose settings are not (all) attributes reads and lists its own command phrase.
class CommandPhrase {
public:
    virtual ~CommandPhrase() = default;
    // Reads the item's own phrase at the parser's token; false (nothing consumed) when the token
    // opens none of it.  A bad argument throws the parser's error.
    virtual bool modifyPhrase(Parse& parser) = 0;
    // The item's own phrase as command tokens.
    virtual QStringList phraseSwitches() const = 0;
};

// As modifyEntity, plus the item's own switches "active on|off", "caption on|off" and
// "label text", then the item's own phrase (CommandPhrase).
bool modifyPlotItem(PlotItem& item, Parse& parser);
// The item's keyword followed by all its switches, its own phrase last.
QString plotItemFullCommand(const PlotItem& item);
// A new item (owned by parent) of the registered type whose keyword is at the token, which is
// consumed; null (nothing consumed) when no type's keyword matches or no registry exists.
PlotItem* createPlotItemFromParse(Parse& parser, QObject* parent);

} // namespace didodave
