// The attribute order of written data files: fixed, the template's own, and the same in every
// process, so that one model always gives the same dataset bytes.

#include "datafile/attributeorder.h"
#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace datafile_attributeorder_test {

using namespace voduzavavedur;

// The variable that makes WritesTheDatasetForAnotherProcess write its dataset to that path.
const char* const kChildTarget = "FRAXO_ATTRIBUTE_ORDER_TARGET";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The attribute names of every start tag, in document order, each tag's names joined by blanks.
QStringList attributeSequences(const QByteArray& xml) {
    QStringList sequences;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        QStringList names;
        for (const QXmlStreamAttribute& a : reader.attributes()) names << a.qualifiedName().toString();
        sequences << reader.name().toString() + QLatin1Char(':') + names.join(QLatin1Char(' '));
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return sequences;
}

// A model with items, groups and copied prototypes on the pages the writer fills.
void writeModel(const QString& path) {
    ModelData model;
    model.userNotes = QStringLiteral("notes with \"quotes\" and <markup> & more");
    model.fileInformation = QStringLiteral("written by the attribute-order test");
    ZvData2File writer(&model);
    QFile file(path);
    BatchSimulation batch;
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
}

TEST(TemplateAttributeOrder, ReordersStartTagsAndCopiesAllElse) {
    struct Case {
        const char* what;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"template order first", R"(<item hint="h" type="double" name="a">1</item>)",
         R"(<item name="a" type="double" hint="h">1</item>)"},
        {"all known names", R"(<i prototype="yes" xyz="1" table="t" hint="h" type="x" name="n" version="2"/>)",
         R"(<i name="n" type="x" hint="h" table="t" xyz="1" prototype="yes" version="2"/>)"},
        {"unknown names after, by name", R"(<g zeta="1" name="n" alpha="2"/>)", R"(<g name="n" alpha="2" zeta="1"/>)"},
        {"escaped values and single quotes", R"(<g type="a&quot;>b" name='x&apos;y'/>)",
         R"(<g name='x&apos;y' type="a&quot;>b"/>)"},
        {"comments, CDATA, declarations and end tags untouched",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- <a type=\"1\" name=\"2\"> -->"
         "<r><![CDATA[<b type=\"1\" name=\"2\">]]></r>",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- <a type=\"1\" name=\"2\"> -->"
         "<r><![CDATA[<b type=\"1\" name=\"2\">]]></r>"},
        {"text and layout kept", "<r>\n <a type=\"t\" name=\"n\">x &lt;y&gt;</a>\n <b/>\n</r>\n",
         "<r>\n <a name=\"n\" type=\"t\">x &lt;y&gt;</a>\n <b/>\n</r>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withTemplateAttributeOrder(QByteArray(c.in)).toStdString(), std::string(c.out)) << c.what;
}

TEST(TemplateAttributeOrder, TheTemplateSerialisedKeepsItsOwnAttributeOrder) {
    const QByteArray original = readAll(ZvData2File(nullptr).templatePath());
    ASSERT_FALSE(original.isEmpty());
    QDomDocument document;
    ASSERT_TRUE(document.setContent(original));
    const QStringList expected = attributeSequences(original);
    ASSERT_GT(expected.size(), 1000);
    EXPECT_EQ(attributeSequences(withTemplateAttributeOrder(document.toByteArray(1))), expected);
}

// Run by the test below in a process of its own; does nothing without the variable.
TEST(TemplateAttributeOrder, WritesTheDatasetForAnotherProcess) {
    const QString target = qEnvironmentVariable(kChildTarget);
    if (target.isEmpty()) GTEST_SKIP() << "started by WritesTheSameBytesInSeparateProcesses";
    writeModel(target);
}

// Qt seeds its hashes per process, so two processes are needed to show a hash-order fault.
// The datasets are byte for byte the same, their attributes in the template's order, and the
// reader takes them.
TEST(TemplateAttributeOrder, WritesTheSameBytesInSeparateProcesses) {
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"first.xml", "second.xml"}) {
        files << dir.filePath(QString::fromLatin1(name));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildTarget), files.back());
        environment.remove(QStringLiteral("QT_HASH_SEED"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TemplateAttributeOrder.WritesTheDatasetForAnotherProcess")});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    }
    const QByteArray first = readAll(files[0]);
    ASSERT_GT(first.size(), 10000);
    EXPECT_TRUE(first == readAll(files[1])) << "the datasets of the two processes differ";

    // Every element of the template that the dataset still has keeps its attribute order.
    const QStringList templateOrder = attributeSequences(readAll(ZvData2File(nullptr).templatePath()));
    for (const QString& sequence : attributeSequences(first)) {
        if (sequence.count(QLatin1Char(' ')) >= 1) {
            EXPECT_TRUE(templateOrder.contains(sequence)) << sequence.toStdString();
        }
    }

    ModelData reread;
    BatchSimulation batch;
    const DataFileReport report = loadDataFile(files[0], nullptr, &reread, batch, nullptr);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reread.userNotes, QStringLiteral("notes with \"quotes\" and <markup> & more"));
    EXPECT_EQ(reread.fileInformation, QStringLiteral("written by the attribute-order test"));
}

}  // namespace datafile_attributeorder_test
