// Reordering of the attributes in a serialised DOM document.

#include "datafile/attributeorder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace voduzavavedur {

namespace {

// The order in which the dataset template lists the attributes it uses.
constexpr std::array<std::string_view, 7> kTemplateOrder = {"name", "type", "hint", "table", "xyz", "prototype",
                                                            "version"};

// Both views point into the bytes of the caller's document, so an Attribute is valid only while
// that array lives unchanged; sorting moves the views and copies no text.
struct Attribute {
    std::string_view name;
    std::string_view text;  // the whole ' name="value"' piece
};

// A name outside the template gets the array's size, 7, so such names tie behind the listed ones
// and the caller orders them by name.
qsizetype rankOf(std::string_view name) {
    const auto it = std::find(kTemplateOrder.begin(), kTemplateOrder.end(), name);
    return it - kTemplateOrder.begin();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the markup that starts at from with open and ends with close (both included).
qsizetype skipPast(const QByteArray& xml, qsizetype from, const char* close) {
    // Without a closing mark the markup reaches to the end of the document, which also ends the
    // caller's loop.
    const qsizetype at = xml.indexOf(close, from);
    return at < 0 ? xml.size() : at + static_cast<qsizetype>(std::string_view(close).size());
}

} // namespace

QByteArray withTemplateAttributeOrder(const QByteArray& xml) {
    QByteArray out;
    out.reserve(xml.size());
    const qsizetype n = xml.size();
    const std::string_view bytes(xml.constData(), static_cast<std::size_t>(n));
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = xml.indexOf('<', i);
        if (lt < 0) {
            out.append(xml.mid(i));
            break;
        }
        out.append(xml.mid(i, lt - i));
        // Markup that holds no attributes to sort is copied as it stands.
        qsizetype end = -1;
        // Comments and CDATA come before the general "<!" case because they may contain a '>' that
        // would end the copy too early.
        if (bytes.substr(static_cast<std::size_t>(lt)).starts_with("<!--"))
            end = skipPast(xml, lt + 4, "-->");
        else if (bytes.substr(static_cast<std::size_t>(lt)).starts_with("<![CDATA["))
            end = skipPast(xml, lt + 9, "]]>");
        else if (bytes.substr(static_cast<std::size_t>(lt)).starts_with("<?"))
            end = skipPast(xml, lt + 2, "?>");
        else if (lt + 1 < n && (xml[lt + 1] == '/' || xml[lt + 1] == '!'))
            end = skipPast(xml, lt + 1, ">");
        if (end >= 0) {
            out.append(xml.mid(lt, end - lt));
            i = end;
            continue;
        }

        // A start tag: its name, its attributes, and what closes it.
        qsizetype p = lt + 1;
        while (p < n && !isSpace(xml[p]) && xml[p] != '/' && xml[p] != '>') ++p;
        const qsizetype nameEnd = p;
        std::vector<Attribute> attributes;
        while (true) {
            qsizetype q = p;
            while (q < n && isSpace(xml[q])) ++q;
            // p stays before the spaces just skipped: in <a b="1" /> the " />" is left for the
            // next turn to copy as plain text.
            if (q >= n || xml[q] == '/' || xml[q] == '>') break;
            const qsizetype attributeName = q;
            while (q < n && xml[q] != '=' && !isSpace(xml[q])) ++q;
            const std::string_view name = bytes.substr(static_cast<std::size_t>(attributeName),
                                                       static_cast<std::size_t>(q - attributeName));
            while (q < n && xml[q] != '"' && xml[q] != '\'') ++q;
            if (q >= n) break;
            // The search is for the same quote that opened the value, so a '>' or the other kind
            // of quote inside it ends nothing.
            const qsizetype close = xml.indexOf(xml[q], q + 1);
            if (close < 0) break;
            // The piece starts at p, before the leading white space, so each attribute carries its
            // own separator wherever it lands.
            attributes.push_back({name, bytes.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(close + 1 - p))});
            p = close + 1;
        }
        // For version="1" id="x" name="n" the ranks are 6, 7 and 0, which gives name, version, id.
        std::stable_sort(attributes.begin(), attributes.end(), [](const Attribute& a, const Attribute& b) {
            const qsizetype ra = rankOf(a.name);
            const qsizetype rb = rankOf(b.name);
            return ra != rb ? ra < rb : a.name < b.name;
        });
        out.append(xml.constData() + lt, nameEnd - lt);
        for (const Attribute& a : attributes) out.append(a.text.data(), static_cast<qsizetype>(a.text.size()));
        i = p;
    }
    return out;
}

} // namespace voduzavavedur
