#pragma once
// What the study dialog tests share: a small dataset loaded into the records the model manager
// keeps (model, batch and study), and the dialog opened on them.

#include "setuptesting.h"

#include "datafile/datafileload.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace studytest {

// The records of one open dataset, as the model manager holds them.
struct Records {
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    voduzavavedur::ParametricStudyData study{&batch};
};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The small cube with one mechanical batch step of the given simulated seconds.
inline QByteArray cubeWithStep(const char* seconds) {
    QByteArray bytes = readAll(setuptest::kernelTestData(QStringLiteral("smallcube.xml")));
    const QByteArray page = QByteArray("<page name=\"batch simulation\"><properties>"
                                       "<group name=\"batch\" prototype=\"yes\"/><group name=\"batch 1\">"
                                       "<item name=\"description\" type=\"string\">run</item>"
                                       "<item name=\"simulation time\">") +
                            seconds +
                            "</item><item name=\"mechanical flag\" type=\"bool\">yes</item></group>"
                            "</properties></page>";
    bytes.replace("</model>", page + "</model>");
    return bytes;
}

// Loads bytes (a dataset) into records; false with the reason in a test failure.
inline ::testing::AssertionResult load(Records& r, const QByteArray& bytes) {
    const voduzavavedur::DataFileReport report =
        voduzavavedur::loadDataFile(bytes, QStringLiteral("base"), nullptr, &r.model, r.batch, &r.study);
    if (report.failed()) return ::testing::AssertionFailure() << report.messages().join('\n').toStdString();
    return ::testing::AssertionSuccess();
}

// The Young's modulus of the main rock of a dataset file, read back through the reader.
inline double mainRockModulus(const QString& file) {
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    if (voduzavavedur::loadDataFile(file, nullptr, &model, batch, nullptr).failed()) return -1.0;
    const auto rock = model.rockProperties.find(model.material);
    return rock == model.rockProperties.end() ? -1.0 : rock->second.youngsModulus;
}

} // namespace studytest
