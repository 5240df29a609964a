/*
 * Turns attribute values into command text and reads them back. commandValue and the switch
 * builders write settings out; readValue and the modify functions take them from the parser. Both
 * directions make their keywords with commandKeyword, so a change to one form needs the same
 * change on the other side. For a plot item, reading tries the attributes first, then its own
 * switches, then its CommandPhrase.
 */
#include "entitycommand.h"

#include "ostrel005_64/exception.h"

#include <QColor>
#include <QLocale>
#include <QRegularExpression>

namespace didodave {

// Plain words stay bare. Text that is empty or holds blanks or a single quote gets double quotes,
// and text holding a double quote gets single ones. With both kinds inside, the inner double
// quotes turn into single ones: a"b'c is written as "a'b'c".
QString quoteText(const QString& text) {
    if (!text.isEmpty() && !text.contains(QRegularExpression(QStringLiteral("[\\s\"']")))) return text;
    if (!text.contains(QLatin1Char('"'))) return QLatin1Char('"') + text + QLatin1Char('"');
    if (!text.contains(QLatin1Char('\''))) return QLatin1Char('\'') + text + QLatin1Char('\'');
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1Char('\'')) + QLatin1Char('"');
}

namespace {
// The fewest digits that read back to the same double, so 0.1 stays 0.1.
QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
} // namespace

QString commandValue(const Attribute& a) {
    switch (a.kind()) {
    case Attribute::Bool: return a.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    case Attribute::Int: return QString::number(a.toInt());
    case Attribute::Double: return number(a.toDouble());
    case Attribute::Text: return quoteText(a.toText());
    case Attribute::Choice: return commandKeyword(a.choices().value(a.toInt()));
    case Attribute::Color: {
        const QColor c = a.toColor();
        // Alpha is written only when the colour is not opaque: #rrggbb at alpha 255, #aarrggbb
        // below it.
        return c.name(c.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb);
    }
    case Attribute::Vector: {
        const kavoro::DVect v = a.toDVect();
        return QStringLiteral("(%1,%2,%3)").arg(number(v.x()), number(v.y()), number(v.z()));
    }
    }
    return {};
}

namespace {

// Reads the attribute's value at the token and sets it.
void readValue(Attribute& a, Parse& parser) {
    QVariant value;
    switch (a.kind()) {
    case Attribute::Bool: value = parser.toBool(); break;
    case Attribute::Int:
        // The limits are doubles and may lie beyond int, where the cast would be undefined, so
        // they are narrowed first: a maximum of 1e12 becomes 2147483647.
        value = parser.toInt(int(std::max(a.minimum(), double(std::numeric_limits<int>::min()))),
                             int(std::min(a.maximum(), double(std::numeric_limits<int>::max()))));
        break;
    case Attribute::Double: value = parser.toDouble(a.minimum(), a.maximum()); break;
    case Attribute::Text: value = parser.toString(); break;
    case Attribute::Choice: {
        QStringList words;
        for (const QString& c : a.choices()) words << commandKeyword(c);
        // The parser counts the words from 1, the attribute its choices from 0: the second choice
        // reads as 2 and is stored as 1.
        value = int(parser.toKeyword(words.join(QLatin1Char(',')))) - 1;
        break;
    }
    case Attribute::Color: {
        if (!parser.isToken()) parser.checkError(1);
        const QColor c(Parse::unquote(parser.getToken()));
        // Checked before the token is consumed, so the bad colour is still the current token when
        // checkError runs.
        if (!c.isValid()) parser.checkError(2);
        parser.increment();
        value = c;
        break;
    }
    case Attribute::Vector: {
        const kavoro::DVect v = parser.toDVect3();
        for (int i = 0; i < 3; ++i)
            if (v[std::size_t(i)] < a.minimum() || v[std::size_t(i)] > a.maximum())
                throw kavoro::Exception(QStringLiteral("Value %1 of %2 falls outside of allowed range."), v[std::size_t(i)],
                                        a.name());
        value = QVariant::fromValue(v);
        break;
    }
    }
    if (!a.accepts(value)) throw kavoro::Exception(QStringLiteral("Value not accepted for %1."), a.name());
    a.setValue(value);
}

} // namespace

bool modifyEntity(Entity& entity, Parse& parser) {
    if (!parser.isToken() || parser.isHelp()) return false;
    QStringList words;
    for (const Attribute* a : entity.attributes()) words << commandKeyword(a->name());
    if (words.isEmpty()) return false;
    unsigned index = 0;
    // isKeyword answers 0 on a match and puts the 1-based position in index, hence the -1 when
    // picking the attribute.
    if (parser.isKeyword(words.join(QLatin1Char(',')), &index) != 0) return false;
    readValue(*entity.attributes().at(int(index) - 1), parser);
    return true;
}

QStringList entitySwitches(const Entity& entity) {
    QStringList list;
    for (const Attribute* a : entity.attributes()) list << commandKeyword(a->name()) + QLatin1Char(' ') + commandValue(*a);
    return list;
}

bool modifyPlotItem(PlotItem& item, Parse& parser) {
    if (modifyEntity(item, parser)) return true;
    // modifyEntity also answers false without a token or on a help request, so both are ruled out
    // before more keywords are tried.
    if (!parser.isToken() || parser.isHelp()) return false;
    // The item's own switches, unless an attribute took the word.
    QStringList taken;
    for (const Attribute* a : item.attributes()) taken << commandKeyword(a->name());
    const QStringList own{QStringLiteral("active"), QStringLiteral("caption"), QStringLiteral("label")};
    QStringList list;
    // A taken word leaves an empty entry, which keeps the positions fixed for the switch below:
    // with an attribute named label, active is still 1 and caption 2.
    for (const QString& w : own) list << (taken.contains(w) ? QString() : w);
    unsigned index = 0;
    if (parser.isKeyword(list.join(QLatin1Char(',')), &index) != 0) {
        auto* phrase = dynamic_cast<CommandPhrase*>(&item);
        return phrase != nullptr && phrase->modifyPhrase(parser);
    }
    switch (index) {
    case 1: item.setActive(parser.toBool()); break;
    case 2: item.setShowCaption(parser.toBool()); break;
    default: item.setLabel(parser.toString()); break;
    }
    return true;
}

QString plotItemFullCommand(const PlotItem& item) {
    QStringList parts{item.keyword()};
    parts << entitySwitches(item);
    const QStringList own{QStringLiteral("active"), QStringLiteral("caption"), QStringLiteral("label")};
    QStringList taken;
    for (const Attribute* a : item.attributes()) taken << commandKeyword(a->name());
    // A switch whose word an attribute already uses is not repeated, and an empty label is not
    // written at all.
    if (!taken.contains(own[0])) parts << own[0] + (item.getActive() ? QStringLiteral(" on") : QStringLiteral(" off"));
    if (!taken.contains(own[1])) parts << own[1] + (item.showCaption() ? QStringLiteral(" on") : QStringLiteral(" off"));
    if (!taken.contains(own[2]) && !item.label().isEmpty()) parts << own[2] + QLatin1Char(' ') + quoteText(item.label());
    if (const auto* phrase = dynamic_cast<const CommandPhrase*>(&item)) parts << phrase->phraseSwitches();
    return parts.join(QLatin1Char(' '));
}

PlotItem* createPlotItemFromParse(Parse& parser, QObject* parent) {
    const PlotItemRegistry* registry = PlotItemRegistry::global_;
    if (registry == nullptr || !parser.isToken() || parser.isHelp()) return nullptr;
    const QStringList types = registry->typeNames();
    QStringList words;
    // One word per type, in the order of types, so the matched position leads straight back to the
    // type name.
    for (const QString& type : types) words << commandKeyword(registry->find(type)->keyword());
    unsigned index = 0;
    if (parser.isKeyword(words.join(QLatin1Char(',')), &index) != 0) return nullptr;
    return registry->create(types.at(int(index) - 1), parent);
}

} // namespace didodave
