// Frame of the dataset writer: template loading, lookups, element helpers, the save, and the
// pages of the model block (main rock, stresses) and the file information.

#include "datafile/zvdata2file.h"

#include "datafile/attributeorder.h"
#include "pelmar005_64/foldersavefile.h"

#include "modeldata/modeldata.h"
#include "studies/parametricstudy.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace voduzavavedur {

namespace {

// Restores the model's tables to field units on every path out of the table writers, so that
// a failing table writer does not leave the user's tables converted.
class FieldUnitTablesGuard {
public:
    explicit FieldUnitTablesGuard(ModelData& model) : model_(model), active_(model.useFieldUnits) {
        if (active_)
            model_.convertTables(false);
    }
    ~FieldUnitTablesGuard() {
        if (active_)
            model_.convertTables(true);
    }
    FieldUnitTablesGuard(const FieldUnitTablesGuard&) = delete;
    FieldUnitTablesGuard& operator=(const FieldUnitTablesGuard&) = delete;

private:
    ModelData& model_;
    bool active_;
};

// The template's hint of an item that the dataset holds in the user's units names both units,
// the metric one first: "finish time (s) or (min)".  The written hint names the unit of the
// value beside it: the oil-field unit on the pages of a dataset in oil-field units, the metric
// unit in a metric dataset and in a repeated group's prototype (the group marked
// prototype="yes" that the item lies in), which keeps the template's metric defaults.  A group
// inside a prototype that is not marked itself (a fracture of a fracture list) holds values of
// the dataset.
void nameUnitsOfValues(QDomElement element, bool fieldUnits, bool inPrototype) {
    static const QRegularExpression pair(QStringLiteral("\\(([^()]+)\\) or \\(([^()]+)\\)"));
    if (element.tagName() == QLatin1String("group"))
        inPrototype = element.attribute(QStringLiteral("prototype")) == QLatin1String("yes");
    if (element.hasAttribute(QStringLiteral("hint"))) {
        const QString hint = element.attribute(QStringLiteral("hint"));
        QString named = hint;
        named.replace(pair, fieldUnits && !inPrototype ? QStringLiteral("(\\2)") : QStringLiteral("(\\1)"));
        if (named != hint)
            element.setAttribute(QStringLiteral("hint"), named);
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        nameUnitsOfValues(child, fieldUnits, inPrototype);
}

// The first UTF-16 unit of text that XML 1.0 cannot hold (a control character other than tab
// and the line ends, U+FFFE, U+FFFF, or half of a surrogate pair), or -1.
int unwritableUnit(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE);
        if (!allowed)
            return c;
    }
    return -1;
}

// The first unit below parent that XML cannot hold, in a text or in an element's name (the
// other attributes are the template's), with the element that holds it; -1 when there is none.
int firstUnwritable(const QDomNode& parent, QDomNode& at) {
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        int unit = -1;
        if (child.isCharacterData()) {
            unit = unwritableUnit(child.nodeValue());
        } else if (child.isElement()) {
            unit = unwritableUnit(child.toElement().attribute(QStringLiteral("name")));
            if (unit < 0 && (unit = firstUnwritable(child, at)) >= 0)
                return unit;
        }
        if (unit >= 0) {
            at = child.isElement() ? child : parent;
            return unit;
        }
    }
    return -1;
}

} // namespace

ZvData2File::ZvData2File(ModelData* model) : model_(model) {}

ZvData2File::~ZvData2File() = default;

QString ZvData2File::nameOf(const QDomNode& node) {
    return node.isElement() ? node.toElement().attribute(QStringLiteral("name")) : QString();
}

bool ZvData2File::hasChildNamed(const QDomNode& parent, const QString& name) {
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (nameOf(child) == name)
            return true;
    }
    return false;
}

QString ZvData2File::unwritableText(const QDomNode& node) {
    // The search keeps no path: the place is put together only for a text that fails.
    QDomNode at;
    const int unit = firstUnwritable(node, at);
    if (unit < 0)
        return QString();
    // The names down to the place; what the message cannot show becomes '?'.
    QStringList names;
    for (QDomNode n = at; !n.isNull() && n != node; n = n.parentNode()) {
        if (!n.isElement() || n.nodeName() == QLatin1String("model"))
            continue;
        QString name = n.toElement().attribute(QStringLiteral("name"));
        for (int u = unwritableUnit(name); u >= 0; u = unwritableUnit(name))
            name.replace(QChar(char16_t(u)), QLatin1Char('?'));
        if (!name.isEmpty())
            names.prepend(name);
    }
    return QStringLiteral("The text of '%1' holds the character U+%2, which a data file cannot hold.")
        .arg(names.join(QLatin1Char('/')), QString::number(unit, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString ZvData2File::templatePath() const {
    if (!templateOverride_.isEmpty())
        return templateOverride_;
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/zvconfig.xml");
    if (QFileInfo::exists(local))
        return local;
    return QStringLiteral(":/zv/zvconfig.xml");
}

bool ZvData2File::loadTemplate(const QString& targetName) {
    QFile source(templatePath());
    if (!source.open(QIODevice::ReadOnly)) {
        errorText_ = QStringLiteral("Failed to copy config file from resources to file '%1': %2")
                         .arg(targetName, source.errorString());
        return false;
    }
    const QByteArray bytes = source.readAll();
    source.close();

    // Bytes rather than text: the parser then honours the declaration's encoding or a
    // byte-order mark, and a template without either is read as UTF-8.
    QString message;
    int line = 0;
    int column = 0;
    document_ = QDomDocument();
    if (!document_.setContent(bytes, &message, &line, &column)) {
        errorText_ = QStringLiteral("DOM failed to load file '%1': %2, line %3, column %4")
                         .arg(targetName, message, QString::number(line), QString::number(column));
        return false;
    }
    rootElement_ = document_.firstChildElement(QStringLiteral("VERivaderad"));
    modelElement_ = QDomNode();
    if (rootElement_.isNull()) {
        errorText_ = QStringLiteral("XML file %1 does not contain rootNode 'VERivaderad").arg(targetName);
        return false;
    }
    return true;
}

bool ZvData2File::saveDocument(const QString& targetName) {
    // The document is complete before the target is touched; it is written beside it in its
    // folder and put in place only on commit, so an interrupted or failed save keeps the
    // previous dataset, and a link put in the dataset's place meanwhile is never written through.
    kavoro::FolderSaveFile out(targetName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        errorText_ = QStringLiteral("Cannot open file %1:\n%2.").arg(targetName, out.errorString());
        return false;
    }
    // UTF-8, one blank per level, and the attributes in a fixed order, so that the same model
    // gives the same bytes in every process.
    const QByteArray bytes = withTemplateAttributeOrder(document_.toByteArray(1));
    if (out.device().write(bytes) != bytes.size()) {
        errorText_ = QStringLiteral("Cannot write file %1:\n%2.").arg(targetName, out.device().errorString());
        return false;
    }
    if (!out.commit()) {
        errorText_ = QStringLiteral("Cannot write file %1:\n%2.").arg(targetName, out.errorString());
        return false;
    }
    return true;
}

bool ZvData2File::writeBd(QFile* file, BatchSimulation& batch, ParametricStudyData* study) {
    fileName_ = file->fileName();
    if (!loadTemplate(fileName_))
        return false;
    if (!writeTables())
        return false;
    if (!locateModel() || !writeMainRockPage() || !writeStressPage() || !writeJointSetPages() ||
        !writeSeamPages() || !writeResolutionPage() || !writeDepletionPage() || !writeProppantPage() ||
        !writeBoreholePage() || !writeWellTrajectoryPage() || !writeHistoryPage())
        return false;
    if (!writeFileInformationPage() || !writeSolutionPage() || !writeSimulationSequencePage() || !writeFluidsPage() ||
        !writeBatchSimulationPage(batch))
        return false;
    if (study != nullptr && !writeStudyPages(*study))
        return false;
    nameUnitsOfValues(modelElement_.toElement(), model_->useFieldUnits, false);
    // A file that the reader would refuse must not take the place of the dataset.
    if (const QString why = unwritableText(document_); !why.isEmpty()) {
        errorText_ = QStringLiteral("Cannot write file %1:\n%2").arg(fileName_, why);
        return false;
    }
    return saveDocument(fileName_);
}

bool ZvData2File::writeTables() {
    FieldUnitTablesGuard siTables(*model_);
    return writeFluidTable() && writeRockTable() && writeClusterDesignTable() && writeStageDesignTable() &&
           writeClusterColorTable() && writePumpingScheduleTable() && writeConductivityCurvesTable() && writeSimulationSequenceTable() &&
           writeDistributionTable() && writeFlowCalibrationTable() && writeJointConditionTable();
}

// ---- Lookups ----

bool ZvData2File::locateModel() {
    for (QDomNode n = rootElement_.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.nodeName() == QLatin1String("model")) {
            modelElement_ = n;
            return true;
        }
    }
    errorText_ = QStringLiteral("Invalid config file. Unable to retrieve 'Model' node from XML config file");
    return false;
}

void ZvData2File::findNamedElement(QDomNode& node, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    while (!node.isNull() && nameOf(node) != wanted)
        node = node.nextSibling();
}

bool ZvData2File::findPageProperties(QDomNode& result, const char* pageName) {
    QDomNode page = modelElement_.firstChild();
    findNamedElement(page, pageName);
    if (page.isNull()) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve '%1' node from model")
                         .arg(QLatin1String(pageName));
        return false;
    }
    result = page.firstChild();
    while (!result.isNull() && result.nodeName() != QLatin1String("properties"))
        result = result.nextSibling();
    if (result.isNull()) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve '%1/properties' node from model")
                         .arg(QLatin1String(pageName));
        return false;
    }
    return true;
}

QDomElement ZvData2File::findTable(const char* tableName) const {
    const QString wanted = QString::fromLatin1(tableName);
    for (QDomNode n = rootElement_.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.nodeName() == QLatin1String("table") && nameOf(n) == wanted)
            return n.toElement();
    }
    return QDomElement();
}

QDomElement ZvData2File::clearTable(const char* tableName, const char* missingText) {
    QDomElement table = findTable(tableName);
    if (table.isNull()) {
        errorText_ = QString::fromLatin1(missingText);
        return table;
    }
    while (table.hasChildNodes())
        table.removeChild(table.firstChild());
    return table;
}

// ---- Element helpers ----

void ZvData2File::setElementText(const QDomNode& node, const QString& text) {
    QDomElement element = node.toElement();
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText() || child.isCDATASection()) {
            child.setNodeValue(text);
            return;
        }
    }
    element.appendChild(document_.createTextNode(text));
}

void ZvData2File::setElementText(const QDomNode& node, const std::string& text) {
    setElementText(node, textOf(text));
}

QString ZvData2File::doubleText(double value) {
    // Ten significant digits as a rule.  A value they would not give back exactly (many digits,
    // or a bound near the largest double, which would round up to infinity and make the whole
    // file unreadable) is written with seventeen, which always reads back unchanged.
    const QString text = QStringLiteral("%1").arg(value, 0, 'e', 9);
    bool ok = false;
    const double back = text.toDouble(&ok);
    if ((ok && back == value) || !std::isfinite(value))
        return text;
    return QStringLiteral("%1").arg(value, 0, 'e', 16);
}

void ZvData2File::setElementDouble(const QDomNode& node, const double& value) {
    setElementText(node, doubleText(value));
}

void ZvData2File::setElementInt(const QDomNode& node, const int& value) {
    setElementText(node, QStringLiteral("%1").arg(value));
}

void ZvData2File::setElementVector(const QDomNode& node, const double* xyz) {
    setElementText(node, QStringLiteral("%1,%2,%3").arg(doubleText(xyz[0]), doubleText(xyz[1]), doubleText(xyz[2])));
}

void ZvData2File::setElementBool(const QDomNode& node, bool value) {
    setElementText(node, value ? QStringLiteral("yes") : QStringLiteral("no"));
}

QDomElement ZvData2File::appendNamedItem(QDomNode& parent, const char* tag, const QString& name,
                                         const double& value) {
    QDomElement item = document_.createElement(QString::fromLatin1(tag));
    parent.appendChild(item);
    item.setAttribute(QStringLiteral("name"), name);
    setElementDouble(item, value);
    return item;
}

QDomElement ZvData2File::appendNamedItem(QDomNode& parent, const char* tag, const QString& name,
                                         const QString& text) {
    QDomElement item = document_.createElement(QString::fromLatin1(tag));
    parent.appendChild(item);
    item.setAttribute(QStringLiteral("name"), name);
    setElementText(item, text);
    return item;
}

QDomElement ZvData2File::appendGroup(QDomNode& parent, const QString& name) {
    QDomElement group = document_.createElement(QStringLiteral("group"));
    parent.appendChild(group);
    group.setAttribute(QStringLiteral("name"), name);
    return group;
}

// ---- Main rock and stress pages ----

bool ZvData2File::writeMainRockPage() {
    QDomNode properties;
    if (!findPageProperties(properties, "mainrock"))
        return false;
    const ModelData& m = *model_;
    const double size[3] = {m.length, m.height, m.width};
    for (QDomNode item = properties.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        if (name == QLatin1String("modeltype")) {
            const char* text = m.modelType == ModelData::CubeModel      ? "cube"
                               : m.modelType == ModelData::LopBenchModel ? "lop bench"
                                                                         : "Invalid Model";
            setElementText(item, QString::fromLatin1(text));
        } else if (name == QLatin1String("mpi domain communicator")) {
            setElementText(item, m.mpiDomainCommunicator);
        } else if (name == QLatin1String("reference point")) {
            const double point[3] = {m.referencePoint.x(), m.referencePoint.y(), m.referencePoint.z()};
            setElementVector(item, point);
        } else if (name == QLatin1String("azimuth")) {
            setElementDouble(item, m.azimuth);
        } else if (name == QLatin1String("spring model")) {
            setElementText(item, m.springModel);
        } else if (name == QLatin1String("material")) {
            setElementText(item, m.material);
        } else if (name == QLatin1String("length (L)")) {
            setElementDouble(item, size[0]);
        } else if (name == QLatin1String("height (H)")) {
            setElementDouble(item, size[1]);
        } else if (name == QLatin1String("width (W)")) {
            setElementDouble(item, size[2]);
        }
    }
    return true;
}

bool ZvData2File::writeStressPage() {
    QDomNode properties;
    if (!findPageProperties(properties, "stress"))
        return false;
    if (!properties.hasChildNodes()) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve 'stress/properties/group' node from model ");
        return false;
    }
    for (QDomNode group = properties.firstChild(); !group.isNull(); group = group.nextSibling())
        writeStressGroup(group);
    return true;
}

void ZvData2File::writeStressGroup(const QDomNode& group) {
    const ModelData& m = *model_;
    static const double kNoDeviation = 0.0;
    const kavoro::DVect* sigmas[3] = {&m.sigma1, &m.sigma2, &m.sigma3};
    const double* gradients[3] = {&m.sigma1Gradient, &m.sigma2Gradient, &m.sigma3Gradient};
    for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        for (int axis = 0; axis < 3; ++axis) {
            const QString component = QStringLiteral("%1%1-Stress").arg(QChar(u"xyz"[axis]));
            if (name == component)
                setElementDouble(item, m.stressBottom[static_cast<std::size_t>(axis)]);
            else if (name == component + QStringLiteral(" Top"))
                setElementDouble(item, m.stressTop[static_cast<std::size_t>(axis)]);
            else if (name == QStringLiteral("Sigma%1").arg(axis + 1)) {
                const double record[3] = {sigmas[axis]->x(), sigmas[axis]->y(), sigmas[axis]->z()};
                setStressItems(item, record, *gradients[axis], kNoDeviation);
            }
        }
    }
}

void ZvData2File::setStressItems(const QDomNode& group, const double* record, const double& gradient,
                                 const double& deviation) {
    // record: magnitude, dip direction, dip angle.
    for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        if (name == QLatin1String("magnitude"))
            setElementDouble(item, record[0]);
        else if (name == QLatin1String("dip angle"))
            setElementDouble(item, record[2]);
        else if (name == QLatin1String("dip direction"))
            setElementDouble(item, record[1]);
        else if (name == QLatin1String("gradient"))
            setElementDouble(item, gradient);
        else if (name == QLatin1String("std deviation"))
            setElementDouble(item, deviation);
    }
}

bool ZvData2File::writeFileInformationPage() {
    QDomNode properties;
    if (!findPageProperties(properties, "file information page"))
        return false;
    for (QDomNode item = properties.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const QString name = nameOf(item);
        if (name == QLatin1String("user notes"))
            setElementText(item, model_->userNotes);
        else if (name == QLatin1String("file information"))
            setElementText(item, model_->fileInformation);
    }
    return true;
}

} // namespace voduzavavedur
