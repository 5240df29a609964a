#pragma once
// The import of a discrete fracture network from an XML file: one DFN joint set per joint of
// the file ("kavoro-dfn" documents, version "1.0.0": per joint its description, aperture,
// strength and stiffness values, reference point and triangles), and the small report
// dialog that tells how many joints were read.
//
// The whole document is read before the model changes: a parse error shows its message and
// leaves the joint sets and the joint-set id counter as they were.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

class QIODevice;

namespace voduzavavedur {
class JointSetDFN;
class ModelData;
}

class DfnXmlReader : public QXmlStreamReader {
public:
    explicit DfnXmlReader(voduzavavedur::ModelData* model);
    ~DfnXmlReader();

    // The whole import: reads the file, appends its joints to the model and shows the report
    // (parented to parent); false after the error box when the file cannot be opened or read.
    bool readFile(const QString& fileName, QWidget* parent);
    // Parses the document on device into the pending joint sets; true when it holds no error.
    bool read(QIODevice* device);

    const QString& errorText() const { return errorText_; }
    const QStringList& issues() const { return issues_; }

private:
    void readDfnDocument();
    void readJoints();
    void skipElement();
    QString readText();
    double readNumber();
    void addSummary();

    voduzavavedur::ModelData* model_;  // borrowed
    QStringList issues_;
    int jointCount_ = 0;
    QString version_;
    QString errorText_;
    QString fileName_;
    std::vector<std::unique_ptr<voduzavavedur::JointSetDFN>> pending_;  // read, not yet in the model
};

// The report of an import: one paragraph per line and an OK button.
class DfnIssueDlg : public QDialog {
    Q_OBJECT
public:
    DfnIssueDlg(const QStringList& issues, QWidget* parent);
};
