#pragma once
// The import of a discrete fracture network from an XML file: one DFN joint set per joint of
// the file, and the small report dialog that tells how many joints were read.  Two dialects:
// "kavoro-dfn" documents (version "1.0.0") give per joint its description, aperture,
// strength and stiffness values, reference point and triangles; "joints_truncated" documents
// give only aperture, reference point and triangles, and the description and strengths of
// each joint are asked in the "JointStats Data" dialog, until the user applies an answer to
// all the following joints.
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
    void readTruncatedDocument();
    // One "joint_triangles" element, the number-th of the document (from 1).
    void readJointTriangles(int number);
    std::unique_ptr<voduzavavedur::JointSetDFN> newJointSet() const;
    // The children of the current joint element into set: aperture, reference point and
    // triangles, and with withProperties the description and the strength, stiffness and
    // impermeability values as well.
    void readJointElements(voduzavavedur::JointSetDFN& set, bool withProperties);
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
    // The truncated dialect's answer for the joints still to come, as last given.
    bool applyToNextJoints_ = false;
    QString description_;
    double tensileStrength_ = 0.0;
    double friction_ = 0.0;  // degrees
    double cohesion_ = 0.0;
    double dilationAngle_ = 0.0;
    double zeroDilationSlip_ = 0.0;
};

// The report of an import: one paragraph per line and an OK button.
class DfnIssueDlg : public QDialog {
    Q_OBJECT
public:
    DfnIssueDlg(const QStringList& issues, QWidget* parent);
};
