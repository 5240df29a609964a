// The console host run as a user runs it: command files (or typed input) in, the transcript on
// standard output, the exit status and the files it writes out.
#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "../engine/piecepairsweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes text into the file name of the test's folder.
void writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A state file of the header of state with payload after it: the header's payload size and
// digest made anew, as the host's save makes them.
QByteArray signedState(const QByteArray& state, const QByteArray& payload) {
    QByteArray file = state.left(41) + payload;
    qToLittleEndian<quint64>(quint64(payload.size()), file.data() + 13);
    file.replace(21, 20, QCryptographicHash::hash(payload, QCryptographicHash::Sha1));
    return file;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QDir data(QStringLiteral(MORVANE_HOST_TEST_DATA));
        for (const QFileInfo& file : data.entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), dir.filePath(file.fileName())));
        // The program's settings live in the test's own folder: a value of the group
        // "environment" for the percent references, and nothing of the user's.
        QSettings store(dir.filePath("config/kavoro/Morvane500.conf"), QSettings::IniFormat);
        store.setValue("environment/MORVANE_SETTING", "from-settings");
        store.sync();
    }

    // Runs the program in the test's folder with the arguments, input fed to standard input,
    // the tests' own plug-ins named to it.  Answers standard output with the folder written as
    // <dir>, the program's as <bin> and the tests' plug-in folder as <plugins>.
    QString run(const QStringList& arguments, const QByteArray& input = QByteArray()) {
        QProcess process;
        start(process, arguments);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return finish(process);
    }

    void start(QProcess& process, const QStringList& arguments,
               const QString& program = QStringLiteral(MORVANE_CONS_PROGRAM)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.remove("MORVANE_SETTING");
        for (const QString& name : extraEnvironment.keys()) env.insert(name, extraEnvironment.value(name));
        if (withTestPlugins) env.insert("FRAXO_TEST_PLUGINS", QStringLiteral(MORVANE_TEST_PLUGINS));
        else env.remove("FRAXO_TEST_PLUGINS");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the program on the arguments and sends it the signal once it has run for afterMs
    // past its first output (it writes once its plug-ins are loaded); whileRunning, when
    // given, looks at the running program just before.  Answers standard output as run does.
    QString runUntilSignal(const QStringList& arguments, int signal, int afterMs,
                           const std::function<void(QProcess&)>& whileRunning = {}) {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForReadyRead(30000));
        QThread::msleep(afterMs);
        if (whileRunning) whileRunning(process);
        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(60000));
        return finish(process);
    }

    QString finish(QProcess& process) {
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        errors = QString::fromUtf8(process.readAllStandardError());
        QString out = QString::fromUtf8(process.readAllStandardOutput());
        out.replace(QFileInfo(QStringLiteral(MORVANE_CONS_PROGRAM)).absolutePath(), "<bin>");
        out.replace(QStringLiteral(MORVANE_TEST_PLUGINS), "<plugins>");
        out.replace(QDir(dir.path()).canonicalPath(), "<dir>");
        out.replace(dir.path(), "<dir>");
        return out;
    }

    QString expected(const char* name) const { return QString::fromUtf8(readAll(dir.filePath(name))); }

    QTemporaryDir dir;
    // Set for the program beside what start sets.
    QProcessEnvironment extraEnvironment;
    int exitCode = -1;
    QString errors;
    bool withTestPlugins = true;
};

// Each command file runs to its transcript: the road of a line through the input stack, the
// tokenizer with its macros and percent references, the commands and the error report.
TEST_F(HostTest, CommandFilesGiveTheirTranscripts) {
    struct Case {
        const char* file;
        const char* transcript;
        int exitCode;
    };
    const Case cases[] = {
        {"basics.dat", "basics.out", 0},
        {"labels.dat", "labels.out", 0},
        {"failing.dat", "failing.out", 1},
        {"state.dat", "state.out", 0},
        {"expect.dat", "expect.out", 1},
        {"project.dat", "project.out", 0},
        {"skev.dat", "skev.out", 0},
        {"skevcontacts.dat", "skevcontacts.out", 0},
        {"skevswitches.dat", "skevswitches.out", 0},
        {"model.dat", "model.out", 0},
        {"relem.dat", "relem.out", 0},
        {"relemrange.dat", "relemrange.out", 0},
        {"groups.dat", "groups.out", 1},
        {"groupstate.dat", "groupstate.out", 1},
        {"containers.dat", "containers.out", 0},
        {"cycling.dat", "cycling.out", 0},
        {"histories.dat", "histories.out", 0},
        {"tables.dat", "tables.out", 0},
        {"traces.dat", "traces.out", 0},
        {"callbacks.dat", "callbacks.out", 0},
        {"processes.dat", "processes.out", 0},
        {"stonegroups.dat", "stonegroups.out", 0},
        {"stonestate.dat", "stonestate.out", 0},
        {"collision.dat", "collision.out", 0},
        {"damped.dat", "damped.out", 0},
        {"slide.dat", "slide.out", 0},
        {"ctimestep.dat", "ctimestep.out", 0},
        {"cstate.dat", "cstate.out", 0},
        {"cplugin.dat", "cplugin.out", 0},
        {"cenergy.dat", "cenergy.out", 0},
        {"cmat.dat", "cmat.out", 0},
        {"cmaterrors.dat", "cmaterrors.out", 0},
        {"cmatstate.dat", "cmatstate.out", 0},
        {"ccommand.dat", "ccommand.out", 0},
        {"clisting.dat", "clisting.out", 0},
        {"creplace.dat", "creplace.out", 0},
        {"pbond.dat", "pbond.out", 0},
        {"pbondstiff.dat", "pbondstiff.out", 0},
        {"pbondbond.dat", "pbondbond.out", 0},
        {"sjslide.dat", "sjslide.out", 0},
        {"bstate.dat", "bstate.out", 0},
        {"sjstate.dat", "sjstate.out", 0},
        {"thermal.dat", "thermal.out", 0},
        {"thermaleq.dat", "thermaleq.out", 0},
        {"thermalinherit.dat", "thermalinherit.out", 0},
        {"stress.dat", "stress.out", 0},
        {"cconserve.dat", "cconserve.out", 0},
        {"slipwork.dat", "slipwork.out", 0},
        {"cenergysum.dat", "cenergysum.out", 0},
        {"geometry.dat", "geometry.out", 0},
        {"geomedit.dat", "geomedit.out", 0},
        {"geomerrors.dat", "geomerrors.out", 0},
        {"geomstate.dat", "geomstate.out", 0},
        {"geomfiles.dat", "geomfiles.out", 0},
        {"geomgroup.dat", "geomgroup.out", 0},
        {"geomdxf.dat", "geomdxf.out", 0},
        {"geomexport.dat", "geomexport.out", 0},
        {"geomchain.dat", "geomchain.out", 0},
        {"extensions.dat", "extensions.out", 0},
        {"pcouple.dat", "pcouple.out", 0},
        {"initialize.dat", "initialize.out", 0},
        {"thermalgroups.dat", "thermalgroups.out", 0},
        {"docs.dat", "docs.out", 0},
        {"domain.dat", "domain.out", 0},
        {"domainmotion.dat", "domainmotion.out", 0},
        {"processslave.dat", "processslave.out", 0},
        {"cmatnew.dat", "cmatnew.out", 0},
        {"geomgroups.dat", "geomgroups.out", 0},
        {"skevpieces.dat", "skevpieces.out", 0},
        {"pinherit.dat", "pinherit.out", 0},
        {"nonfinite.dat", "nonfinite.out", 0},
        {"teardown.dat", "teardown.out", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({c.file}), expected(c.transcript)) << c.file;
        EXPECT_EQ(exitCode, c.exitCode) << c.file;
    }
}

// "document all file" writes every document that "document" lists, each opened by a line
// with its name: a command's grammar, the help of a history type and of a range element kind.
TEST_F(HostTest, EveryDocumentIsWrittenAsText) {
    const QString out = run({"docs.dat"});
    const QString text = QString::fromUtf8(readAll(dir.filePath("documents.txt")));
    EXPECT_TRUE(text.startsWith("[DOCUMENT] ")) << text.left(200).toStdString();
    for (const char* document :
         {"[DOCUMENT] group\nGRoup [ANY]\n  [+] CReate /string/ <Owner /string/>\n  [+] CLean\n",
          "[DOCUMENT] Geometry group pieces\n[DEFINE] (geometrygroup) = pieces\n",
          "[DOCUMENT] History kinetic energy\nenergy kinetic|strain|total: the energy of all pieces\n",
          "[DOCUMENT] RangeElement Group\n[DEFINE] (range_elem) = GRoup /string/ <[ANY]>\n  [+] SLOT [ONE]\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(document))) << document;
    const qsizetype from = out.indexOf("Morvane> document\n");
    ASSERT_GE(from, 0);
    const QStringList names = out.mid(from).section("Morvane> ", 1, 1).split('\n', Qt::SkipEmptyParts).mid(1);
    EXPECT_GT(names.size(), 5);
    EXPECT_EQ(text.count("[DOCUMENT] "), names.size());
    for (const QString& name : names) EXPECT_TRUE(text.contains("[DOCUMENT] " + name + "\n")) << name.toStdString();
    // The refused empty name wrote no hidden file of the extension alone.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".txt")));
    // Each name listed, as a help word lists it too, shows its document.
    const qsizetype help = out.indexOf("Morvane> document ?\n");
    ASSERT_GE(help, 0);
    const QString listed = out.mid(help).section("Morvane> ", 1, 1);
    QByteArray input;
    for (const QString& name : names) {
        EXPECT_TRUE(listed.contains("\n     " + name + "\n")) << name.toStdString();
        input += "document " + name.toUtf8() + "\n";
    }
    run({}, input);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
}

// A state whose contacts and default slot hold a plug-in model, restored by a copy of the
// program without the plug-in models' folder: the archive's warning is shown and the pieces
// come back; the contact of the missing model is dropped.
TEST_F(HostTest, RestoringWithoutAPluginModelWarnsAndKeepsTheRest) {
    run({"cplugin.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QDir bin(QFileInfo(QStringLiteral(MORVANE_CONS_PROGRAM)).absolutePath());
    QDir bare(dir.filePath("bare"));
    ASSERT_TRUE(bare.mkpath("plugins/commands"));
    for (const char* name : {"morvane_cons", "libmorvanehost_5.so", "libskev_5.so"})
        ASSERT_TRUE(QFile::copy(bin.filePath(name), bare.filePath(name))) << name;
    // The test command plug-ins beside the copy, but no contact models anywhere.
    const QDir commands(QStringLiteral(MORVANE_TEST_PLUGINS "/commands"));
    for (const QFileInfo& file : commands.entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), bare.filePath("plugins/commands/" + file.fileName())));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FRAXO_TEST_PLUGINS");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(bare.filePath("morvane_cons"), {});
    ASSERT_TRUE(process.waitForStarted());
    process.write("list cmodels\nrestore cplugin.sav\nlist pieces\nlist contact\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Contact models: Linear, LinearCBond, LinearPBond, Null, SmoothJoint\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Could not load contact constitutive model TestSpring.\n"
                             "Model state restored from cplugin.sav.\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Piece 2: displacement 0.49990000000000001, velocity 0, y 0, yvelocity 0\n"))
        << out.toStdString();
    EXPECT_FALSE(out.contains("Contact 1:")) << out.toStdString();
}

// The numbers of a listing line: "<prefix>: a b, c d ..." answers every number after the colon.
QList<double> numbersAfter(const QString& out, const QString& prefix, int occurrence) {
    QList<double> values;
    int at = -1;
    for (int k = 0; k <= occurrence; ++k) {
        at = int(out.indexOf(prefix, at + 1));
        if (at < 0) return values;
    }
    const QString line = out.mid(at, out.indexOf('\n', at) - at);
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e[-+]?\\d+)?"));
    auto it = number.globalMatch(line.mid(line.indexOf(':') + 1));
    while (it.hasNext()) values << it.next().captured(0).toDouble();
    return values;
}

// Two 1 kg pieces meeting head-on through the Linear model, checked against the linear
// oscillator of the pair (effective mass 0.5 kg): the contact lasts pi*sqrt(0.5/kn) and
// gives back the approach speed, or exp(-pi*b/sqrt(1-b*b)) of it with normal damping b; a
// pressed pair dragged sideways holds its shear at fric times the normal force.
TEST_F(HostTest, ContactsBetweenPiecesFollowTheLinearLaw) {
    const double duration = M_PI * std::sqrt(0.5 / 1.0e6) / 1.0e-6; // in cycles of 1e-6 s
    QString out = run({"collision.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    // Overlap after 2211 cycles and after 2232: still touching, then apart.
    const QList<double> during = numbersAfter(out, "Contact 1", 0), after = numbersAfter(out, "Contact 1", 1);
    ASSERT_GE(during.size(), 4);
    ASSERT_GE(after.size(), 4);
    // The numbers of a contact line: its id, the two pieces (the second read as negative),
    // overlap, normal and shear force.
    EXPECT_GT(during[2], 0.0);
    EXPECT_LT(after[2], 0.0);
    EXPECT_GT(2211.0, duration * 0.995);
    EXPECT_LT(2232.0, duration * 1.005);
    const QList<double> first = numbersAfter(out, "Piece 1", 0), second = numbersAfter(out, "Piece 2", 0);
    // Piece lines: displacement, velocity, y, velocity across.
    ASSERT_GE(second.size(), 2);
    EXPECT_NEAR(second[1] - first[1], 1.0, 0.005);

    out = run({"damped.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const double beta = 0.2, restitution = std::exp(-M_PI * beta / std::sqrt(1.0 - beta * beta));
    const QList<double> v1 = numbersAfter(out, "Piece 1", 0), v2 = numbersAfter(out, "Piece 2", 0);
    ASSERT_GE(v2.size(), 2);
    EXPECT_NEAR((v2[1] - v1[1]) / restitution, 1.0, 0.01);

    out = run({"slide.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QList<double> pressed = numbersAfter(out, "Contact 1", 0);
    ASSERT_GE(pressed.size(), 5);
    EXPECT_GT(pressed[3], 900.0);
    EXPECT_NEAR(std::fabs(pressed[4]), 0.5 * pressed[3], 1e-9 * pressed[3]);
    EXPECT_TRUE(out.contains("sliding yes")) << out.toStdString();
    // The Skev function on the change to sliding ran once, told the new state 0 (sliding).
    EXPECT_TRUE(out.contains("skev print(slides, state)\n1\t0\n")) << out.toStdString();

    // The energy listing: the value of a partition in the listing after the given one.
    out = run({"cenergy.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    auto energy = [&](const char* name, int occurrence) {
        const QRegularExpression row(QStringLiteral("^ +%1 +(\\S+) +(true|false)$").arg(name),
                                     QRegularExpression::MultilineOption);
        auto it = row.globalMatch(out);
        for (int k = 0; it.hasNext(); ++k) {
            const QRegularExpressionMatch m = it.next();
            if (k == occurrence) return m.captured(1).toDouble();
        }
        return std::nan("");
    };
    const double brought = 0.25; // J: two 1 kg pieces at 0.5 m/s
    EXPECT_NEAR(energy("kinetic", 0) + energy("e_strain", 0) - energy("e_dampwork", 0), brought, 1e-3 * brought);
    EXPECT_GT(energy("e_strain", 0), 0.1);
    EXPECT_NEAR(-energy("e_dampwork", 1), brought - energy("kinetic", 1), 0.01 * (brought - energy("kinetic", 1)));
    EXPECT_EQ(energy("e_slipwork", 1), 0.0);

    // Attached once the contact exists, the function hears its model slide once in the run
    // and once again in the run continued from the restored state.
    out = run({"cstate.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_EQ(out.count("skev print(slides)\n1\n"), 2) << out.toStdString();

    out = run({"ctimestep.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QList<double> step = numbersAfter(out, "Timestep", 1);
    ASSERT_EQ(step.size(), 1);
    EXPECT_NEAR(step[0], 0.8 * std::sqrt(0.5 * 0.381966 / 1.0e6), 1e-6 * step[0]);
}

// A contact's model replaced by the table or the contact command hands its load to the new
// model: the shear part of the linear force and, between two models with a dashpot, the
// dashpot force move over, and the accumulated energies go on; a parallel bond takes nothing
// from a linear model, and no model takes anything from the null model.
TEST_F(HostTest, AReplacedContactModelHandsItsLoadToTheNewOne) {
    const QString out = run({"creplace.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    // The (normal, shear 1, shear 2) of each row of the property listing of the given name.
    auto rows = [&](const char* name) {
        QList<QList<double>> found;
        const QRegularExpression row(QStringLiteral("^ +piece-piece +1 +%1 +\\(([^,]+),([^,]+),([^)]+)\\)").arg(name),
                                     QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            found << QList<double>{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
        }
        return found;
    };
    const QList<QList<double>> linear = rows("lin_f"), dashpot = rows("dp_f");
    ASSERT_EQ(linear.size(), 7) << out.toStdString();
    ASSERT_EQ(dashpot.size(), 3) << out.toStdString();
    // Loaded for 100 cycles: pressed (1000 N) and sheared.
    EXPECT_GT(linear[0][0], 900.0);
    EXPECT_LT(linear[0][1], -50.0);
    // The table's model again (both with a dashpot), then a linear model without a dashpot
    // a cycle later: each takes the shear force but not the normal one.
    EXPECT_EQ(linear[1], (QList<double>{0.0, linear[0][1], 0.0}));
    EXPECT_EQ(dashpot[1], dashpot[0]);
    EXPECT_NE(dashpot[0][1], 0.0);
    EXPECT_EQ(linear[2][0], 0.0);
    EXPECT_LT(linear[2][1], linear[1][1]);
    EXPECT_EQ(dashpot[2], (QList<double>{0.0, 0.0, 0.0}));
    // A parallel bond from the linear model: nothing; from a parallel bond: the shear force;
    // the linear model from the parallel bond: the shear force; from the null model: nothing.
    EXPECT_EQ(linear[3], (QList<double>{0.0, 0.0, 0.0}));
    EXPECT_LT(linear[4][1], 0.0);
    EXPECT_EQ(linear[5], linear[4]);
    EXPECT_EQ(linear[6], (QList<double>{0.0, 0.0, 0.0}));
    // The contact's shear force a cycle after a replacement by a model without a dashpot: on
    // from the taken-over force, or from 0 when nothing was taken over.
    const double increment = -1.0; // about ks times the 1e-6 m dragged in a cycle
    const QList<double> afterLinear = numbersAfter(out, "Contact 1", 1), afterBond = numbersAfter(out, "Contact 1", 2),
                        afterNull = numbersAfter(out, "Contact 1", 3);
    // pieces, overlap, force
    for (const QList<double>* c : {&afterLinear, &afterBond, &afterNull}) ASSERT_EQ(c->size(), 5);
    EXPECT_NEAR(afterLinear[4], linear[2][1] + increment, 0.1);
    EXPECT_NEAR(afterBond[4], increment, 0.1);
    EXPECT_NEAR(afterNull[4], increment, 0.1);
    // The damping work goes on from what the old models did; without a dashpot it stays.
    const QRegularExpression damping(QStringLiteral("^ +e_dampwork +(\\S+) "), QRegularExpression::MultilineOption);
    QList<double> work;
    for (auto it = damping.globalMatch(out); it.hasNext();) work << it.next().captured(1).toDouble();
    ASSERT_EQ(work.size(), 3) << out.toStdString();
    EXPECT_LT(work[0], 0.0);
    EXPECT_NEAR(work[1], work[0], 0.02 * std::fabs(work[0]));
    EXPECT_NE(work[1], work[0]);
    EXPECT_EQ(work[2], work[1]);
    // The thermal contact whose model the table gives again heats its piece as before.
    const QList<double> warmed = numbersAfter(out, "Piece 2", 2);
    ASSERT_EQ(warmed.size(), 2) << out.toStdString();
    EXPECT_NEAR(warmed[0], 100.0 - 50.0 * std::pow(0.995, 4), 1e-9);
}

// The assignment table through the cmat command: each listing of the contacts shows the
// normal stiffness (force over overlap) that the table gave each contact at that point.
// Slots reach existing contacts only through "apply" (and only those in its range), a slot
// put in front of another takes the lower index, a slot's method runs on the contact
// (deformability: kn = ec (1/c1 + 1/c2) = ec for two ends of radius 0.5), and a default
// changed through the detection hand-shake reaches the contacts made after it.
TEST_F(HostTest, TheAssignmentTableGivesContactsTheirModels) {
    const QString out = run({"cmat.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const auto stiffness = [&](int contact, int listing) {
        const QList<double> v = numbersAfter(out, QStringLiteral("Contact %1:").arg(contact), listing);
        return v.size() >= 4 && v[2] > 0.0 ? v[3] / v[2] : std::nan("");
    };
    struct Row {
        int listing;
        double kn1, kn2, kn3; // 0: no such contact
    };
    const Row rows[] = {
        {0, 1e5, 1e5, 0},   {1, 1e5, 1e5, 0},   {2, 3e6, 2e6, 0},     {3, 3e6, 2e6, 0},
        {4, 3e6, 4e6, 0},   {5, 2.5e6, 4e6, 0}, {6, 2.5e6, 4e6, 5e5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.listing);
        EXPECT_NEAR(stiffness(1, r.listing), r.kn1, 1e-6 * r.kn1);
        EXPECT_NEAR(stiffness(2, r.listing), r.kn2, 1e-6 * r.kn2);
        if (r.kn3 > 0.0) {
            EXPECT_NEAR(stiffness(3, r.listing - 6), r.kn3, 1e-6 * r.kn3); // listed from the seventh on
        }
    }
    // The models named in the listings: the bonded model from slot 1 once applied.
    EXPECT_TRUE(out.contains("Contact 1: pieces 1-2, model LinearCBond")) << out.toStdString();
    // The table's own listings: a row per writable property, the flag only where the
    // property inherits; the bonded slot's ks was given with "inherit false".
    const QRegularExpression slot(QStringLiteral("^ {9}1 {26}Id 1 +LinearCBond +kn +3e\\+06 +on\n +ks +1e\\+06 +off\n"),
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(slot.match(out).hasMatch()) << out.toStdString();
    // In place: ks of the type's default, kn's inheritance off, fric on every default; the
    // property that the model lacks is a warning, not an error.
    const QRegularExpression modified(QStringLiteral("piece-piece +Linear +0 +kn +5e\\+05 +off\n +ks +2e\\+05 +on\n +fric +0.25 +on\n"));
    EXPECT_TRUE(modified.match(out).hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains("cmat modify default property fric 0.25 cb_tenf 1\nProperty cb_tenf not recognized by contact model Linear!\nMorvane>"))
        << out.toStdString();
}

// Every refused cmat line gives its message (the transcript holds them word for word) and
// changes nothing: the listing after the refused lines is the listing before them.
TEST_F(HostTest, RefusedAssignmentTableLinesChangeNothing) {
    const QString out = run({"cmaterrors.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_FALSE(out.contains("Error expected but not found.")) << out.toStdString();
    const QStringList listings = out.split(QStringLiteral("Morvane> cmat list\n"));
    ASSERT_EQ(listings.size(), 3);
    const QString before = listings[1].left(listings[1].indexOf(QStringLiteral("Morvane>")));
    EXPECT_TRUE(before.contains(QRegularExpression(QStringLiteral("\\n {9}1 {26}Id 1 +Linear +kn +1e\\+06 +on\\n"))))
        << before.toStdString();
    EXPECT_EQ(listings[2], before);
}

// The assignment table's block (with its slots' models) and the cmat command's entry of the
// command list read back what they wrote; the restored table goes on assigning models.
TEST_F(HostTest, ARestoredAssignmentTableSavesToTheSameBytes) {
    const QString out = run({"cmatstate.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray a = readAll(dir.filePath("cmatstate1.sav"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("cmatstate2.sav")), a);
    for (const char* block : {"CommandList", "ContactModelList", "CMAT"})
        EXPECT_TRUE(a.contains(block)) << block;
    // After the restore: slot 1 (kn 3e6), slot 4's method (ec 2e6) again on contact 2, and
    // the restored default (kn 1e5) on the contact made after the restore.
    const auto stiffness = [&](int contact) {
        const QList<double> v = numbersAfter(out, QStringLiteral("Contact %1:").arg(contact), contact == 3 ? 0 : 1);
        return v.size() >= 4 && v[2] > 0.0 ? v[3] / v[2] : std::nan("");
    };
    EXPECT_NEAR(stiffness(1), 3e6, 3.0);
    EXPECT_NEAR(stiffness(2), 2e6, 2.0);
    EXPECT_NEAR(stiffness(3), 1e5, 0.1);
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("piece-piece +Linear +0.001 +kn +1e\\+05 +on\\n"))))
        << out.toStdString();
}

// The value of an energy partition in the energy listing of the given occurrence.
double energyIn(const QString& out, const char* name, int occurrence) {
    const QRegularExpression row(QStringLiteral("^ +%1 +(\\S+) +(true|false)$").arg(name),
                                 QRegularExpression::MultilineOption);
    auto it = row.globalMatch(out);
    for (int k = 0; it.hasNext(); ++k) {
        const QRegularExpressionMatch m = it.next();
        if (k == occurrence) return m.captured(1).toDouble();
    }
    return std::nan("");
}

// The energies of contacts, tracked by the mechanical process: an undamped collision keeps the
// pieces' kinetic plus the contact's strain energy at the 0.25 J brought, within the leapfrog
// scheme's omega * dt of it (omega = sqrt(kn / 0.5 kg)); a pressed pair dragged sideways
// does fric * Fn times its slip (relative displacement across less the shear stretch fs / ks)
// as slip work, with the sign of the model's formula; and between three pieces the strain,
// slip and damping partitions sum both contacts, so that with the pieces' kinetic and spring
// energies they balance what the model held after its first cycle.
TEST_F(HostTest, ContactEnergiesBalanceTheWorkOfTheLaw) {
    QString out = run({"cconserve.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const double bound = std::sqrt(1.0e6 / 0.5) * 1.0e-6 * 0.25;
    for (int k = 0; k < 5; ++k) {
        const double total = energyIn(out, "kinetic", k) + energyIn(out, "e_strain", k);
        EXPECT_NEAR(total, 0.25, bound) << k;
        EXPECT_EQ(energyIn(out, "e_dampwork", k), 0.0) << k;
    }
    // Half-way the contact holds most of it; at the end the pieces have it back.
    EXPECT_GT(energyIn(out, "e_strain", 2), 0.2);
    EXPECT_LT(energyIn(out, "e_strain", 4), 1e-6);

    out = run({"slipwork.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QList<double> contact = numbersAfter(out, "Contact 1", 0);
    const QList<double> first = numbersAfter(out, "Piece 1", 0), second = numbersAfter(out, "Piece 2", 0);
    ASSERT_GE(contact.size(), 5);
    ASSERT_GE(first.size(), 3);
    ASSERT_GE(second.size(), 3);
    EXPECT_TRUE(out.contains("sliding yes")) << out.toStdString();
    const double fn = contact[3], fs = std::fabs(contact[4]);
    const double slip = (second[2] - first[2]) - fs / 1.0e6;
    ASSERT_GT(slip, 0.0);
    EXPECT_NEAR(-energyIn(out, "e_slipwork", 0) / (0.5 * fn * slip), 1.0, 0.01);

    out = run({"cenergysum.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_EQ(out.count("sliding yes"), 2) << out.toStdString();
    auto held = [&](int k) {
        return energyIn(out, "kinetic", k) + energyIn(out, "strain", k) + energyIn(out, "e_strain", k) -
               energyIn(out, "e_slipwork", k) - energyIn(out, "e_dampwork", k);
    };
    EXPECT_LT(energyIn(out, "e_slipwork", 1), -0.01);
    EXPECT_LT(energyIn(out, "e_dampwork", 1), -0.01);
    // Against the 0.5 J of the dragged piece: one contact left out would miss some 0.6 J.
    EXPECT_NEAR(held(1), held(0), 2e-3 * 0.5);
}

// Heat through the host's thermal contacts and their ThermalPipe model: a pipe between pieces
// held at 100 and 50 with thres 2 over a length of 5 carries (100 - 50) / (2 * 5) = 5 W, a
// contact of the Null model none, and a pipe without resistance fails; two
// pieces of capacities 2 and 3 J/K joined by R = 10 K/W approach each other's temperature as
// exp(-t / tau) with tau = R * 2 * 3 / (2 + 3) = 12 s while their heat stays 350 J; the run
// continued after a restore ends where the uninterrupted one did.
TEST_F(HostTest, HeatFlowsThroughThermalPipes) {
    QString out = run({"thermal.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QList<double> pipe = numbersAfter(out, "Thermal contact 1", 0);
    // The pieces (the second read as negative), length and power.
    ASSERT_EQ(pipe.size(), 4);
    EXPECT_DOUBLE_EQ(pipe[2], 5.0);
    EXPECT_DOUBLE_EQ(pipe[3], 5.0);
    EXPECT_TRUE(out.contains("Thermal contact 2: pieces 3-1, model Null, length 5, power 0\n")) << out.toStdString();
    const QList<double> cold = numbersAfter(out, "Piece 3: temperature", 0);
    ASSERT_EQ(cold.size(), 2);
    EXPECT_EQ(cold[0], 0.0);
    EXPECT_TRUE(out.contains("Morvane> expect error cycle 1\nThermal resistance is 0 in active thermal pipe !\n"))
        << out.toStdString();

    out = run({"thermaleq.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const double c1 = 2.0, c2 = 3.0, tau = 10.0 * c1 * c2 / (c1 + c2), t = 1200 * 0.01;
    for (int run = 0; run < 2; ++run) {
        const QList<double> first = numbersAfter(out, "Piece 1: temperature", run);
        const QList<double> second = numbersAfter(out, "Piece 2: temperature", run);
        ASSERT_EQ(first.size(), 2);
        ASSERT_EQ(second.size(), 2);
        EXPECT_NEAR((first[0] - second[0]) / (50.0 * std::exp(-t / tau)), 1.0, 0.005);
        EXPECT_NEAR(c1 * first[0] + c2 * second[0], c1 * 100.0 + c2 * 50.0, 1e-9 * 350.0);
    }
    const qsizetype firstList = out.indexOf("Morvane> list thermal\n");
    const qsizetype secondList = out.indexOf("Morvane> list thermal\n", firstList + 1);
    ASSERT_GT(secondList, firstList);
    const QString uninterrupted = out.mid(firstList, out.indexOf("Morvane> restore", firstList) - firstList);
    EXPECT_EQ(out.mid(secondList, uninterrupted.size()), uninterrupted);
    const QList<double> step = numbersAfter(out, "Timestep", 1);
    ASSERT_EQ(step.size(), 1);
    EXPECT_NEAR(step[0], 0.5 * c1 / (1.0 / 10.0), 1e-12 * step[0]);
}

// A parallel bond between two pieces that a thermal pipe joins too takes up the pipe
// temperature's change of each step: pb_kn A L thexp dT more compression, with A = pi R^2 of the
// bond radius R = 0.5 and the pipe length L = 1.  The pipe (set to 75) reads 100 - 25 q^(n-1)
// in step n, q = 0.975 the warming piece's factor, so the bond's force after n steps is
// pb_kn A L thexp 25 (1 - q^(n-1)); the force of each step pushes the pieces at the next, so
// after four steps the heavy second piece moves at dt/m times the forces of the first three.
// A broken bond takes nothing more.
TEST_F(HostTest, AParallelBondExpandsWithTheThermalPipeOfItsPieces) {
    const QString out = run({"pcouple.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const double knA = 1.0e6 * M_PI * 0.25, expansion = 1.0 * 1.0e-5, q = 0.975, dt = 0.5, mass = 1.0e30;
    const auto bond = [&](int steps) { return knA * expansion * 25.0 * (1.0 - std::pow(q, steps - 1)); };
    // The contact line: pieces (two numbers), overlap, force (normal, shear).
    const QList<double> bonded = numbersAfter(out, "Contact 1", 0), broken = numbersAfter(out, "Contact 1", 1);
    ASSERT_EQ(bonded.size(), 5) << out.toStdString();
    ASSERT_EQ(broken.size(), 5) << out.toStdString();
    EXPECT_NEAR(bonded[3], bond(4), 1e-12 * bond(4));
    EXPECT_EQ(broken[3], 0.0);
    // The piece lines: displacement, velocity, y, velocity across.
    const QList<double> first = numbersAfter(out, "Piece 1", 0), second = numbersAfter(out, "Piece 2", 0);
    ASSERT_GE(second.size(), 2);
    const double pushed = dt / mass * (bond(1) + bond(2) + bond(3));
    EXPECT_NEAR(second[1], pushed, 1e-12 * pushed);
    EXPECT_EQ(first[1], -second[1]);
}

// The host's pieces as the module's model objects: a piece's stress sums its contact's
// (position - centre) times the force on it, -(0.5 - 0.0005) * 1000 N along x for both pieces of
// a pair pressed by 1000 N; its ball's volume inside a sphere is the ball's 4/3 pi r^3 inside a
// large one and the lens pi (R + r - d)^2 (d^2 + 2dr - 3r^2 + 2dR + 6rR - 3R^2) / (12 d) with a
// sphere of radius 0.5 at 0.5 from its centre, within the octree walk's 1 %.
TEST_F(HostTest, PiecesAnswerTheirStressAndTheirVolumeInASphere) {
    const QString out = run({"stress.dat"});
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QList<double> contact = numbersAfter(out, "Contact 1", 0);
    ASSERT_GE(contact.size(), 4);
    const double overlap = contact[2], normal = contact[3];
    EXPECT_NEAR(normal, 1000.0, 1e-9);
    for (const char* piece : {"Stress of piece 1", "Stress of piece 2"}) {
        const QList<double> m = numbersAfter(out, piece, 0);
        ASSERT_EQ(m.size(), 9) << piece;
        EXPECT_NEAR(m[0], -(0.5 - 0.5 * overlap) * normal, 1e-9) << piece;
        for (int k = 1; k < 9; ++k) EXPECT_EQ(m[k], 0.0) << piece << k;
    }
    const double r = 0.5, R = 0.5, d = 0.5;
    const double lens = M_PI * (R + r - d) * (R + r - d) * (d * d + 2 * d * r - 3 * r * r + 2 * d * R + 6 * r * R - 3 * R * R) /
                        (12.0 * d);
    const QList<double> whole = numbersAfter(out, "Volume of piece 1 in the sphere", 0);
    const QList<double> part = numbersAfter(out, "Volume of piece 1 in the sphere", 1);
    ASSERT_EQ(whole.size(), 1);
    ASSERT_EQ(part.size(), 1);
    EXPECT_NEAR(whole[0] / (4.0 / 3.0 * M_PI * r * r * r), 1.0, 0.01);
    EXPECT_NEAR(part[0] / lens, 1.0, 0.01);
    EXPECT_TRUE(out.contains("Piece 3 has no contacts: it does not exist or has no radius.\n")) << out.toStdString();
}

// Restored Skev callbacks are bound again only when every event they listen to is registered:
// a state file whose general event the program has not registered is refused whole, and the
// same file restores once the event is there.
TEST_F(HostTest, RestoredCallbacksNeedTheirEventsRegistered) {
    run({"callbacks.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_EQ(run({"callbacksrestore.dat"}), expected("callbacksrestore.out"));
    EXPECT_EQ(exitCode, 0);
}

// Save, restore and save again give the same bytes: every block (settings, macros, globals,
// domain, the command list and its plug-ins) reads back what it wrote.
TEST_F(HostTest, ARestoredStateSavesToTheSameBytes) {
    struct Case {
        const char* file;
        const char* first;
        const char* second;
        const char* own = nullptr; // a block that the case's state must hold besides the common ones
    };
    for (const Case& c : {Case{"state.dat", "a.sav", "b.sav"}, Case{"model.dat", "m1.sav", "m2.sav"},
                          Case{"tables.dat", "t1.sav", "t2.sav"}, Case{"traces.dat", "r1.sav", "r2.sav"},
                          Case{"callbacks.dat", "callbacks.sav", "callbacks2.sav"},
                          Case{"clisting.dat", "clisting1.sav", "clisting2.sav", "ContactCommand"},
                          Case{"bstate.dat", "b1.sav", "b2.sav"}, Case{"sjstate.dat", "j1.sav", "j2.sav"},
                          Case{"thermalgroups.dat", "thermalgroups1.sav", "thermalgroups2.sav"},
                          Case{"geomstate.dat", "g1.sav", "g2.sav"},
                          Case{"extensions.dat", "x1.sav", "x2.sav", "ExtensionArray"}}) {
        SCOPED_TRACE(c.file);
        run({c.file});
        ASSERT_EQ(exitCode, 0) << errors.toStdString();
        const QByteArray a = readAll(dir.filePath(c.first));
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(readAll(dir.filePath(c.second)), a);
        for (const char* block : {"Settings", "Macro", "Globals", "Domain", "CommandList", "CommandPlugin", "Count"})
            EXPECT_TRUE(a.contains(block)) << block;
        if (c.own) {
            EXPECT_TRUE(a.contains(c.own)) << c.own;
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("morvane.sav")));
    }
}

// The solve limits travel with the model state: a state saved with limits, restored in a new
// host, lists them and a solve stops at them.  A state written before the limits were kept
// restores as it did, without any.
TEST_F(HostTest, TheSolveLimitsTravelWithTheModelState) {
    const QByteArray model = "cmat modify default model linear property kn 1e4 ks 1e4\n"
                             "piece mass 1 displacement -0.0995 radius 0.1\n"
                             "piece mass 1 displacement 0.0995 radius 0.1\n"
                             "process timestep fix 1e-4\n";
    run({}, model + "process solve age 0.00095 cycle 7\nsave limits.sav\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QString out = run({}, "restore limits.sav\nprocess list\nsolve\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString() << out.toStdString();
    EXPECT_TRUE(out.contains("Morvane> process list\nCycle limit of 7 in mechanical process.\nAge limit of 0.00095 in "
                             "mechanical process.\nMorvane> solve\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Cycle limit of 7 met in mechanical process.\nAge limit of 0.00095 met in mechanical "
                             "process.\n"))
        << out.toStdString();

    const QString earlier = run({}, "restore state-without-solve-limits.sav\nprocess list\ncycle 2\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString() << earlier.toStdString();
    EXPECT_TRUE(earlier.contains("Model state restored from state-without-solve-limits.sav.\n")) << earlier.toStdString();
    EXPECT_TRUE(earlier.contains("Morvane> process list\nMorvane> cycle 2\n")) << earlier.toStdString();
}

// A restored solve limit is held to the bounds that "process solve" holds a typed one to: a
// state whose limit is not a number, negative, infinite or a cycle count beyond them is
// refused, naming the limit, and the model keeps its own limits.  Each state is one saved
// with a cycle limit of 123456789 and an age of 0.25, those values changed and signed anew.
TEST_F(HostTest, RestoredSolveLimitsOutsideTheirBoundsAreRefused) {
    run({}, "piece mass 1 displacement 0.1\nprocess solve cycle 123456789 age 0.25\nsave limits.sav\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray saved = readAll(dir.filePath("limits.sav"));
    QByteArray stored(16, '\0');
    qToLittleEndian<quint64>(123456789u, stored.data());
    qToLittleEndian<double>(0.25, stored.data() + 8);
    const qsizetype at = saved.indexOf(stored, 41);
    ASSERT_GT(at, 0);
    ASSERT_EQ(saved.indexOf(stored, at + 1), -1);
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        quint64 cycle;
        double age;
        const char* refusal;
    } cases[] = {
        {"an age that is not a number", 123456789u, std::nan(""), "Solve limit age (nan) of mechanical process"},
        {"a negative age", 123456789u, -1.0, "Solve limit age (-1) of mechanical process"},
        {"an infinite age", 123456789u, inf, "Solve limit age (inf) of mechanical process"},
        {"the largest cycle count", std::numeric_limits<quint64>::max(), 0.25,
         "Solve limit cycle (18446744073709551615) of mechanical process"},
        {"a cycle count one beyond a typed one's", 2147483648u, 0.25,
         "Solve limit cycle (2147483648) of mechanical process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray payload = saved.mid(41);
        qToLittleEndian<quint64>(c.cycle, payload.data() + at - 41);
        qToLittleEndian<double>(c.age, payload.data() + at - 41 + 8);
        writeFile(dir, "bad.sav", signedState(saved, payload));
        const QString out = run({}, "set echo off\nprocess solve cycle 5\nrestore bad.sav\nprocess list\n");
        EXPECT_EQ(exitCode, 1) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("bad.sav was not restored: %1 falls outside of allowed range.\n")
                                     .arg(QLatin1String(c.refusal))))
            << out.toStdString();
        // The listing after the refusal: the limit typed before it, and no other.
        EXPECT_TRUE(out.contains("keyboard.\nCycle limit of 5 in mechanical process.\n")) << out.toStdString();
        EXPECT_EQ(out.count(" limit of "), 1) << out.toStdString();
    }
}

// The geometry command's block holds the geometric sets with their nodes, edges and polygons.
TEST_F(HostTest, TheGeometryTravelsWithTheModelState) {
    run({"geomstate.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray a = readAll(dir.filePath("g1.sav"));
    for (const char* block : {"GeometryCommand", "CommandPlugin", "GeomSet", "UDNode", "UDEdge", "UDPoly", "PieceObjects"})
        EXPECT_TRUE(a.contains(block)) << block;
}

// Polygon commands that fail, each at another step, take back everything they made: the state
// saved before them and the one saved after them are the same bytes.
TEST_F(HostTest, AFailedPolygonLeavesTheSetAsItWas) {
    run({"geomerrors.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray before = readAll(dir.filePath("e1.sav"));
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("e2.sav")), before);
}

// A geometry file name that reaches outside the working folder through a symbolic link, or
// by an absolute name, is refused for reading and for writing; what lies outside is untouched.
TEST_F(HostTest, GeometryFilesOutsideTheWorkingFolderAreRefused) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = QDir(outside.path()).filePath("kept.geom");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not to be touched\n");
    }
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.geom")));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("away")));
    const QString lines = QStringLiteral(
                              "set echo off\ngeometry node (0,0,0)\nexpect error geometry import link.geom\n"
                              "expect error geometry export link.geom\nexpect error geometry export away/new.geom\n"
                              "expect error geometry export %1\nexpect error geometry import %2\n")
                              .arg(QDir(outside.path()).filePath("new.geom"), target);
    const QString out = run({}, lines.toUtf8());
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_EQ(out.count("lies outside the working folder: it is not used."), 4) << out.toStdString();
    EXPECT_TRUE(out.contains("<dir>/link.geom is a symbolic link: the geometry is not written through it."))
        << out.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("not to be touched\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir(outside.path()).filePath("new.geom")));
}

// The containers of the model state (the host's range and group lists, a plug-in's group list
// with a gap in its ids) read back what they wrote: save, restore, remap and save again give
// the same bytes.
TEST_F(HostTest, RestoredContainersSaveToTheSameBytes) {
    run({"containers.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray first = readAll(dir.filePath("c1.sav"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("c2.sav")), first);
    for (const char* block : {"RangeList", "GroupList", "FlexContainer", "Keep", "Group"})
        EXPECT_TRUE(first.contains(block)) << block;
}

// A range kept by a plug-in, with elements of the plug-in's kinds, reads back what it wrote.
TEST_F(HostTest, ARestoredRangeSavesToTheSameBytes) {
    run({"relemrange.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray a = readAll(dir.filePath("r1.sav"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("r2.sav")), a);
    for (const char* block : {"Relem", "Range", "RangeElement", "RangeElementUIntPtr", "RangeElementUIntPtrList"})
        EXPECT_TRUE(a.contains(block)) << block;
}

// Groups kept in the model state read back what they wrote.
TEST_F(HostTest, RestoredGroupsSaveToTheSameBytes) {
    run({"groupstate.dat"});
    const QByteArray a = readAll(dir.filePath("g1.sav"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("g2.sav")), a);
    for (const char* block : {"GroupList", "FlexContainer", "Group"}) EXPECT_TRUE(a.contains(block)) << block;
}

// Groups, memberships shared between objects, ranges and named ranges read back what they
// wrote; a range element of a kind that nothing registers is refused by its type id and the
// model stays as it was.
TEST_F(HostTest, RestoredMembershipsAndNamedRangesSaveToTheSameBytes) {
    run({"stonestate.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray a = readAll(dir.filePath("s1.sav"));
    ASSERT_GT(a.size(), 41);
    EXPECT_EQ(readAll(dir.filePath("s2.sav")), a);
    for (const char* block : {"GroupObjectAll", "GroupTree", "GroupEntry", "GroupObject", "ThingData", "RangeList",
                              "RangeElementGroup", "Stones"})
        EXPECT_TRUE(a.contains(block)) << block;

    // The group element's type id, as the range records write it, becomes one nobody knows;
    // the digest of the payload (after the 41 header bytes) is made anew.
    QByteArray known(4, '\0'), unknown(4, '\0');
    qToLittleEndian<qint32>(1283546004, known.data());
    qToLittleEndian<qint32>(1283546099, unknown.data());
    QByteArray payload = a.mid(41);
    ASSERT_TRUE(payload.contains(known));
    payload.replace(known, unknown);
    writeFile(dir, "unknown.sav", signedState(a, payload));
    const QString text = run({}, "set echo off\nstone make 1\nrestore unknown.sav\nstone slots\n");
    EXPECT_TRUE(text.contains("unknown.sav was not restored: Attempt to restore an unknown RangeElement type "
                              "(1283546099)\n"))
        << text.toStdString();
    // The stone keeps the slots it had (the notices the restore's roll-back raises aside).
    const QString kept = QString(text).remove(QRegularExpression(QStringLiteral("Notice level \\d+ mask \\d+\\.\n")));
    EXPECT_TRUE(kept.endsWith("stone 1: \n")) << text.toStdString();
}

// Named ranges that refer to each other (pq to xy, xy to pq) in a restored state would send
// the next range test round without end: the state is refused, naming them, and the model
// keeps what it had.  The state is one whose pq refers to xy and xz to pq, xz renamed xy.
TEST_F(HostTest, AStateWhoseNamedRangesReferToEachOtherIsRefused) {
    run({"rangecycle.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray saved = readAll(dir.filePath("rangecycle.sav"));
    ASSERT_FALSE(saved.isEmpty());
    // A name as the archive writes it: its length in bytes, then its UTF-16 characters.
    const auto name = [](const char16_t* text) {
        const QString s = QString::fromUtf16(text);
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(quint32(s.size() * 2), bytes.data());
        for (const QChar c : s) bytes += char(c.unicode() & 0xff), bytes += char(c.unicode() >> 8);
        return bytes;
    };
    QByteArray payload = saved.mid(41);
    ASSERT_EQ(payload.count(name(u"xz")), 1);
    payload.replace(name(u"xz"), name(u"xy"));
    writeFile(dir, "loop.sav", signedState(saved, payload));
    EXPECT_EQ(run({"rangecyclerestore.dat"}), expected("rangecyclerestore.out"));
    EXPECT_EQ(exitCode, 0);
}

// Typed input goes on after an error; a damaged or truncated state is refused with a message
// and the model stays as it was.
TEST_F(HostTest, ABadStateIsRefusedAndChangesNothing) {
    run({"state.dat"});
    const QByteArray good = readAll(dir.filePath("a.sav"));
    ASSERT_FALSE(good.isEmpty());
    QByteArray damaged = good;
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x40);
    for (const auto& [name, bytes] : {std::pair{"cut.sav", good.left(good.size() / 2)}, std::pair{"bad.sav", damaged}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString out = run({}, "set echo off\nmacro kept hello kept\nrestore cut.sav\nrestore bad.sav\n"
                                "restore missing.sav\nmacro list\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.contains(QStringLiteral("State archive truncated: %1 bytes of payload expected, %2 found.\n"
                                            "While processing line 3 of keyboard.")
                                 .arg(good.size() - 41)
                                 .arg(good.size() / 2 - 41)))
        << out.toStdString();
    EXPECT_TRUE(out.contains("State archive damaged: its checksum does not match its contents.\n"
                             "While processing line 4 of keyboard."))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Error opening <dir>/missing.sav.")) << out.toStdString();
    // The macro list after the refusals: only the macro defined before them.
    EXPECT_TRUE(out.endsWith("missing.sav.\nWhile processing line 5 of keyboard.\nkept = hello kept\n"))
        << out.toStdString();
    EXPECT_EQ(out.count(" = "), 1) << out.toStdString();
}

// A restore refused after the geometric sets were read rolls back without following the
// archive indices their elements still hold in place of links, and the host goes on with the
// model it had: for a state cut short after the sets (and signed anew), and for a state that a
// host with command plug-ins wrote, restored by a copy of the program without them.
TEST_F(HostTest, ARefusedRestoreOfGeometryKeepsTheModel) {
    run({}, "geometry set first polygon positions (0,0,0) (1,0,0) (1,1,0) extrude (0,0,1)\nsave g.sav\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray good = readAll(dir.filePath("g.sav"));
    QByteArray payload = good.mid(41);
    // Up to the length field of the block name that follows the commands' blocks.
    const qsizetype at = payload.indexOf("HostModel") - 4;
    ASSERT_GT(at, payload.indexOf("UDPoly"));
    payload.truncate(at);
    writeFile(dir, "cut.sav", signedState(good, payload));
    // What the model holds afterwards: the set made before the restore, and nothing of the state.
    const auto kept = [](const QString& text) {
        return text.contains(QRegularExpression(" +1 +kept +1 +0 +0 \n")) && !text.contains("first");
    };
    QString out = run({}, "set echo off\ngeometry set kept node (5,5,5)\nrestore cut.sav\nlist geometry\nhello after\n");
    EXPECT_EQ(exitCode, 1) << out.right(300).toStdString();
    EXPECT_TRUE(out.contains("cut.sav was not restored: ")) << out.right(300).toStdString();
    EXPECT_TRUE(kept(out)) << out.right(300).toStdString();
    EXPECT_TRUE(out.endsWith("Hello after\n")) << out.right(300).toStdString();

    // The program and its interpreter without any command plug-in.
    const QDir bin(QFileInfo(QStringLiteral(MORVANE_CONS_PROGRAM)).absolutePath());
    QDir bare(dir.filePath("bare"));
    ASSERT_TRUE(bare.mkpath("."));
    for (const char* name : {"morvane_cons", "libmorvanehost_5.so", "libskev_5.so"})
        ASSERT_TRUE(QFile::copy(bin.filePath(name), bare.filePath(name))) << name;
    withTestPlugins = false;
    QProcess process;
    start(process, {}, bare.filePath("morvane_cons"));
    process.write("set echo off\ngeometry set kept node (5,5,5)\nrestore g.sav\nlist geometry\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    out = finish(process);
    EXPECT_EQ(exitCode, 1) << out.right(300).toStdString();
    EXPECT_TRUE(out.contains("g.sav was not restored: Command plugin Hello not found, cannot restore.\n"))
        << out.right(300).toStdString();
    EXPECT_TRUE(kept(out)) << out.right(300).toStdString();
}

// A state file is written whole through a temporary file and never through a symbolic link.
TEST_F(HostTest, AStateIsNotWrittenThroughALink) {
    ASSERT_TRUE(QFile::link(dir.filePath("target.sav"), dir.filePath("link.sav")));
    const QString out = run({}, "save link.sav\nsave plain\n");
    EXPECT_TRUE(out.contains("<dir>/link.sav is a symbolic link: the state is not written through it.\n"
                             "While processing line 1 of keyboard."))
        << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("target.sav")));
    // Without a suffix the state file gets ".sav"; nothing else is left beside it.
    EXPECT_TRUE(out.contains("Model state saved to plain.sav.")) << out.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"plain*"}, QDir::Files) == QStringList{"plain.sav"});
}

// Skev values that a reader refuses: each message names the token and, for a value of a type
// the reader does not take, explains the failed conversion in the help.
TEST_F(HostTest, RefusedSkevValuesGiveTheirMessages) {
    const QByteArray setup = "skev global x, n, s, a\nskev x = 5\nskev n = -1\nskev s = 'text'\n"
                             "skev a = array(4, 5)\nskev define f(p, q)\nf = p + q\nend\n";
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"probe int 0 10 @y", "SKEV symbol 'y' not found.\n"},
        {"probe int 6 10 x", "Parameter 5 (x) falls outside of allowed range.\nExpected tokens:\n"},
        {"probe uint 0 10 n", "Bad conversion of parameter number 5 (n).\nExpected tokens:\n"},
        {"probe ulong 0 10 n", "Bad conversion of parameter number 5 (n).\nExpected tokens:\n"},
        {"probe real 0 10 s", "Bad conversion of parameter number 5 (s).\n"
                              "    Failed to convert SKEV parameter of type String to real.\nExpected tokens:\n"},
        {"probe int 0 100 f(1)", "SKEV function arguments must be separated by ',' characters.\n"},
        {"probe int 0 100 f 1,2",
         "SKEV function f requires 2 arguments, which must be preceded by a '(' character.\n"},
        {"probe int 0 100 f(1,", "Skev function f requires 2 arguments.\n"},
        {"probe int 0 100 a(2 3)", "SKEV array indices must be separated by a ','.\n"},
        {"probe int 0 100 a(5,1)", "Parameter 6 (5) falls outside of allowed range.\nExpected tokens:\n"
                                   "     integer between 1 and 4\n"},
        {"probe param (1,2,3", "Error in vector specification syntax at parameter number 5 (3).\n"},
        {"skev io.open('file.txt', 'w')", "SKEV symbol 'io' is not defined.\n"},
        {"skev os.execute('touch file.txt')", "SKEV symbol 'os' is not defined.\n"},
        // The metatables of values are not handed out, so no metamethod meets a value of
        // another kind than its own, nor an address a script chose.
        {"skev x = getmetatable(f).__call(index(0x414141414140, 0), 1)",
         "attempt to call a nil value (field '__call')\n"},
        {"skev x = getmetatable(vec2(1, 2)).__len({})", "attempt to call a nil value (field '__len')\n"},
        {"skev x = string.format('%p', {})", "SKEV scripts get no addresses: string.format takes no '%p'\n"},
        {"skev x = error(setmetatable({}, {__tostring = function() error('again') end}))",
         "(error object is not a string)\n"},
        // Nothing a script keeps outlives a restore, and no finalizer outlives the host.
        {"skev rawset(_ENV, 'keep', f)", "bad argument #1 to 'rawset' (table expected, got userdata)\n"},
        {"skev string.keep = f", "The SKEV libraries and environment take no raw fields\n"},
        {"skev x = setmetatable({}, {__gc = function() print('late') end})", "SKEV tables take no __gc finalizer\n"},
        // A Skev value's copy of a text counts against the scripts' memory.
        {"skev x = string.rep('a', 1e8)",
         "The SKEV scripts' memory limit of 256 MB cannot hold a text of 200000000 bytes.\n"},
        // An error raised while a bracketed expression or a typed line runs names what was
        // written, as its compile error does, not the function it was compiled into.
        {"probe int 0 10 [1 + nil]",
         "\nError in the SKEV expression [1 + nil]: attempt to perform arithmetic on a nil value\n"},
        {"probe int 0 10 [string.rep('ab', 2^27)]",
         "\nThe SKEV expression [string.rep('ab', 2^27)] ran out of memory.\n"},
        {"probe int 0 10 [f(x, s)]", "\nError in SKEV function f: f:1: attempt to add a 'number' with a 'string'\n"},
        {"skev x = 1 + nil", "\nError in the SKEV line x = 1 + nil: attempt to perform arithmetic on a nil value\n"},
    };
    for (const Case& c : cases) {
        const QString out = run({}, "set echo off\n" + setup + c.line + "\n");
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.message))) << c.line << "\n" << out.toStdString();
        EXPECT_FALSE(out.contains("KavoroTempSymbol")) << c.line << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains("While processing line 10 of keyboard.\n")) << c.line << "\n" << out.toStdString();
        EXPECT_EQ(exitCode, 1) << c.line;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("file.txt")));
}

// Range element phrases that a kind refuses, and tokens that end a kind's phrase and that no
// kind reads.
TEST_F(HostTest, RefusedRangeElementPhrasesGiveTheirMessages) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"relem id 0", "Parameter 3 (0) falls outside of allowed range.\nExpected tokens:\n     unsigned long >= than 1\n"},
        {"relem x 3 tolerance", "Missing expected parameter number 5.\nExpected tokens:\n     floating point value\n"},
        {"relem x high", "Bad conversion of parameter number 3 (high).\n"},
        {"relem list 3 0", "    IdList 3 \n    words: list|3\nNo range element kind reads 0.\n"},
        {"relem id 7 3", "    Id 7\n    words: id 7 7 \nNo range element kind reads 3.\n"},
    };
    for (const Case& c : cases) {
        const QString out = run({}, QByteArray("set echo off\n") + c.line + "\n");
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.message))) << c.line << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains("While processing line 2 of keyboard.\n")) << c.line << "\n" << out.toStdString();
        EXPECT_EQ(exitCode, 1) << c.line;
    }
}

// A line of the module's commands that goes on after what the command reads, that holds a
// help word, or that is refused later on (a range element nobody knows, a value a model
// refuses, a file that is not there) changes nothing: the model's state saved before and after
// it is the same, and what the command would have made (a group, a set, a file) is not there.
TEST_F(HostTest, RefusedModuleLinesChangeNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"geometry remove edges bar", "Unused extra parameter 4 (bar) found on command line.\n"},
        {"geometry remove nodes bogus", "Unused extra parameter 4 (bogus) found on command line.\n"},
        {"geometry remove edges range foo", "Bad conversion of parameter number 5 (foo).\nExpected tokens:\n"},
        {"geometry remove edges range", "Missing expected parameter number 5.\nExpected tokens:\n"},
        {"geometry remove ?", "Expected tokens:\n     Keywords: edges noclean nodes polygons range set \n"},
        {"geometry remove set b ?", "Expected tokens:\n"},
        {"contact model Null ?", "Expected tokens:\n"},
        {"group create g zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"contact group first zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"contact group first slot 2 ?", "Expected tokens:\n"},
        {"contact property kn 1 zz", "Unused extra parameter 5 (zz) found on command line.\n"},
        {"contact model Null property kn -1", "Negative kn not allowed.\n"},
        {"contact inhibit on zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"contact inhibit ?", "Expected tokens:\n"},
        {"geometry export f.geom zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"geometry polygon positions (0,0,0) (1,0,0) (1,1,0) zz",
         "Unused extra parameter 13 (zz) found on command line.\n"},
        {"geometry node (3,3,3) group wall zz", "Unused extra parameter 8 (zz) found on command line.\n"},
        {"geometry copy target c group wall bogus", "Unused extra parameter 7 (bogus) found on command line.\n"},
        {"geometry set c node (1,1,1) zz", "Unused extra parameter 8 (zz) found on command line.\n"},
        {"geometry import nosuch.geom set c", "File <dir>/nosuch.geom does not exist.\n"},
        // The named range the phrase defines is not defined.
        {"geometry remove nodes range name r group rock zz", "Unused extra parameter 9 (zz) found on command line.\n"},
        // Every switch of "set" reads its value and the line's end before it sets anything; a
        // word that is no boolean is refused as such.
        {"set skev safe_conversion maybe",
         "Bad conversion of parameter number 4 (maybe).\nExpected tokens:\n     boolean (true,false,yes,no,on,off)\n"},
        {"set skev autocreate off zz", "Unused extra parameter 5 (zz) found on command line.\n"},
        {"set log on extra", "Unused extra parameter 4 (extra) found on command line.\n"},
        {"set log maybe", "Bad conversion of parameter number 3 (maybe).\n"},
        {"set logfile refused.log extra", "Unused extra parameter 4 (extra) found on command line.\n"},
        {"set echo off zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"set case_sensitivity on zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"set cust1 refused zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"set hist_rep 7 zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"set trace_rep 7 zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"spring stiffness 5 zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        // The process list's handlers set what they read; the line's end refuses it all.
        {"process energy on zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"process energy mechanical on zz", "Unused extra parameter 5 (zz) found on command line.\n"},
        {"process timestep fix 1e-3 zz", "Unused extra parameter 5 (zz) found on command line.\n"},
        {"process configure thermal zz", "Unused extra parameter 4 (zz) found on command line.\n"},
        {"process use thermal on zz", "Unused extra parameter 5 (zz) found on command line.\n"},
        // The solve limits of a line are read whole before any is set.
        {"process solve age 9 cycle 3 bogus", "Unused extra parameter 7 (bogus) found on command line.\n"},
        {"solve age 11 cycle 2 bogus", "Unused extra parameter 6 (bogus) found on command line.\n"},
        {"process solve age [1+1] bogus", "Unused extra parameter 5 (bogus) found on command line.\n"},
        {"process solve mechanical cycle 4 zz", "Unused extra parameter 6 (zz) found on command line.\n"},
        // A script value of a refused line leaves nothing: neither what its function did nor
        // the function its expression was compiled into.
        {"title [bump] extra", "Unused extra parameter 3 (extra) found on command line.\n"},
        {"set hist_rep [bump] extra", "Unused extra parameter 4 (extra) found on command line.\n"},
        {"piece mass [bump] bogus 1", "Unused extra parameter 4 (bogus) found on command line.\n"},
        {"piece mass bump bogus 1", "Unused extra parameter 4 (bogus) found on command line.\n"},
        {"title [bump] ?", "Expected tokens:\n"},
        {"contact property kn [bump] zz", "Unused extra parameter 5 (zz) found on command line.\n"},
    };
    QByteArray input = "skev define bump\nn = n + 1\nbump = n\nend\nskev n = 0\nskev k = 3\n"
                       "cmat modify default model linear property kn 1e4 ks 1e4\n"
                       "piece mass 1 displacement -0.0995 radius 0.1\n"
                       "piece mass 1 displacement 0.0995 radius 0.1\n"
                       "process timestep fix 1e-4\n"
                       "cycle 1\n"
                       "contact group rock\n"
                       "geometry set b node (2,2,2)\n"
                       "geometry set a polygon positions (0,0,0) (1,0,0) (1,1,0)\n";
    int n = 0;
    for (const Case& c : cases) {
        input += QStringLiteral("save before%1.sav\n%2\nsave after%1.sav\n").arg(n).arg(c.line).toUtf8();
        ++n;
    }
    // What the state does not hold: the function never counted, the interpreter's switches
    // are as they were (safe conversion off: "k" is read as the symbol; automatic creation on:
    // a new global can be made), and the log's header shows no customer title.
    const QString out = run({}, input + "group list\ngeometry list\nskev print(n)\nskev fresh = 1\ntitle k\n"
                                        "process list\nset logfile final.log\nset log on\nset log off\n");
    // No solve limit of a refused line was set.
    EXPECT_TRUE(out.contains("Morvane> skev print(n)\n0\nMorvane> skev fresh = 1\nMorvane> title k\n"
                             "Morvane> process list\nMorvane> set logfile final.log\n"))
        << out.toStdString();
    EXPECT_TRUE(readAll(dir.filePath("final.log")).contains("\n* \n* \n* Job Title: 3\n"))
        << readAll(dir.filePath("final.log")).toStdString();
    n = 0;
    for (const Case& c : cases) {
        const qsizetype at = out.indexOf(QStringLiteral("Morvane> %1\n").arg(c.line));
        ASSERT_GE(at, 0) << c.line;
        const QString answer = out.mid(at).section(QStringLiteral("Morvane> "), 1, 1);
        EXPECT_TRUE(answer.contains(QString::fromUtf8(c.message))) << c.line << "\n" << answer.toStdString();
        const QByteArray before = readAll(dir.filePath(QStringLiteral("before%1.sav").arg(n)));
        EXPECT_FALSE(before.isEmpty()) << c.line;
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("after%1.sav").arg(n))), before) << c.line;
        ++n;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f.geom")));
    for (const char* log : {"morvane.log", "refused.log"}) EXPECT_FALSE(QFileInfo::exists(dir.filePath(log))) << log;
    const QString lists = out.mid(out.lastIndexOf("Morvane> group list\n"));
    for (const char* made : {"first", "wall", " c ", " g "}) EXPECT_FALSE(lists.contains(made)) << made;
    EXPECT_TRUE(lists.contains("rock")) << lists.toStdString();

    // Without a set, the set a command would have worked on is not made either.
    run({}, "save empty1.sav\ngeometry node (1,1,1) zz\ngeometry remove ?\nsave empty2.sav\n");
    EXPECT_EQ(readAll(dir.filePath("empty2.sav")), readAll(dir.filePath("empty1.sav")));
}

// The four standard parameter messages with their help, and "?" listing what is expected.
TEST_F(HostTest, BadParametersGiveTheStandardMessages) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"call sub.dat line x", "Bad conversion of parameter number 4 (x).\nExpected tokens:\n     integer >= than 0\n"},
        {"title", "Missing expected parameter number 2.\nExpected tokens:\n     String\n"},
        {"call sub.dat line -1",
         "Parameter 4 (-1) falls outside of allowed range.\nExpected tokens:\n     integer >= than 0\n"},
        {"quit now", "Unused extra parameter 2 (now) found on command line.\n"},
        {"bogus", "Bad conversion of parameter number 1 (bogus).\nExpected tokens:\n"
                  "     Keywords: call cmat contact cycle document domain expect geometry \n"
                  "               group hello history list macro new piece plot probe \n"
                  "               process quit relem restore save set skev solve spring \n"
                  "               stone table title trace \n"},
        {"expect mistake title", "Bad conversion of parameter number 2 (mistake).\nExpected tokens:\n"
                                 "     Keywords: error \n"},
        {"new project later", "Unused extra parameter 3 (later) found on command line.\n"},
    };
    for (const Case& c : cases) {
        const QString out = run({}, QByteArray(c.line) + "\n");
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.message) + "While processing line 1 of keyboard.\n"))
            << c.line << "\n" << out.toStdString();
        EXPECT_EQ(exitCode, 1) << c.line;
    }
    // A help word lists what is expected at its place, and is no error.
    const QString help = run({}, "set ?\nhelp\n");
    EXPECT_TRUE(help.contains("Morvane> set ?\nExpected tokens:\n     Keywords: case_sensitivity cust1 cust2 echo "
                              "hist_rep log logfile \n               skev trace_rep \n"))
        << help.toStdString();
    EXPECT_TRUE(help.contains("Morvane> help\nExpected tokens:\n     Keywords: call cmat contact cycle document domain "
                              "expect geometry \n               group hello history list macro new piece plot probe \n"
                              "               process quit relem restore save set skev solve spring \n"
                              "               stone table title trace \n"))
        << help.toStdString();
    EXPECT_EQ(exitCode, 0);
}

// A help word after a whole command lists what may still come there: nothing after a command
// that ends there (not the help of the value it just read), the optional words of one that
// takes more.  Help on a command right after its keyword shows its grammar document, which
// names only what the command takes.  A bracketed expression that does not compile is one
// error, naming the expression.
TEST_F(HostTest, HelpWordsListWhatMayComeAtTheirPlace) {
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"domain extent -1 1 -1 1 -1 1 ?", "Expected tokens:\nMorvane> "},
        {"set skev autocreate on ?", "Expected tokens:\nMorvane> "},
        {"set log off ?", "Expected tokens:\nMorvane> "},
        {"list domain ?", "Expected tokens:\nMorvane> "},
        {"cycle 0 ?", "Expected tokens:\nMorvane> "},
        {"piece mass 1 ?", "Expected tokens:\n     Keywords: capacity displacement mass radius temperature velocity \n"
                           "               yvelocity \nMorvane> "},
        {"group ?", "Expected tokens:\n     Keywords: create list print \nGRoup [ANY]\n"
                    "  [+] CReate /string/ <Owner /string/>\n  [+] CLean\n  [+] CHange /string/ /string/\n"
                    "  [+] List\n  [+] (group)\n  [.]\n% EOF  \nMorvane> "},
    };
    QByteArray input = "set echo off\n";
    for (const Case& c : cases) input += QByteArray("set echo on\n") + c.line + "\nset echo off\n";
    const QString out = run({}, input + "save after.sav\n");
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    for (const Case& c : cases)
        EXPECT_TRUE(out.contains(QStringLiteral("Morvane> %1\n%2").arg(c.line, c.answer)))
            << c.line << "\n" << out.toStdString();
    // The help words set nothing: no log was opened, no piece made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("morvane.log")));
    run({}, "set echo off\nsave fresh.sav\n");
    EXPECT_EQ(readAll(dir.filePath("after.sav")), readAll(dir.filePath("fresh.sav")));

    const QString compile = run({}, "title [1+\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(compile.contains("Morvane> title [1+\nUnable to compile the SKEV expression [1+]: unexpected symbol near "
                                 "<eof>\nWhile processing line 1 of keyboard.\n"))
        << compile.toStdString();
    EXPECT_EQ(compile.count("Unable to compile"), 1) << compile.toStdString();
    EXPECT_FALSE(compile.contains("$$")) << compile.toStdString();
}

// A help word at each place of the skev command lists what may come there.
TEST_F(HostTest, HelpWordsListWhatTheSkevCommandTakes) {
    struct Case {
        const char* line;
        const char* help;
    };
    const Case cases[] = {
        {"skev ?", "     SKEV statement\n     Keywords: callback define \n"},
        {"skev define ?", "     SKEV function name\n"},
        {"skev define f ?", "     SKEV argument name\n"},
        {"skev callback ?", "     Keywords: add events list remove \n"},
        {"skev callback add ?", "     Keywords: bond_change group_added group_removed piece_added \n"
                                "               piece_removed slide_change \n"},
        {"skev callback remove ?", "     Keywords: at bond_change group_added group_removed piece_added \n"
                                   "               piece_removed slide_change \n"},
        {"skev callback add piece_added ?", "     SKEV Symbol\n"},
        {"skev callback remove at ?", "     cycle point\n"},
        {"skev callback remove at 10 ?", "     SKEV Symbol\n"},
    };
    QByteArray input = "set echo off\n";
    for (const Case& c : cases) input += QByteArray(c.line) + "\nhello next\n";
    const QString out = run({}, input);
    for (const Case& c : cases)
        EXPECT_TRUE(out.contains("Expected tokens:\n" + QString::fromUtf8(c.help) + "Hello next\n")) << c.line;
    // A help word is no error, and asks nothing of the interpreter.
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_FALSE(out.contains("Unable to compile")) << out.toStdString();
}

// Typed input announces errors the same way: the announced one is shown and is no failure, one
// that does not come is, and typed input goes on after it.
TEST_F(HostTest, TypedInputAnnouncesErrorsToo) {
    const QString out = run({}, "set echo off\nexpect error quit now\nhello between\nexpect error hello x\nhello after\n");
    EXPECT_TRUE(out.contains("Unused extra parameter 4 (now) found on command line.\nWhile processing line 2 of "
                             "keyboard.\nHello between\nHello x\nError expected but not found.\n"
                             "While processing line 4 of keyboard.\nHello after\n"))
        << out.toStdString();
    EXPECT_EQ(exitCode, 1);
    // Only the error that did not come counts as one.
    EXPECT_TRUE(run({}, "expect error quit now\nhello\n").contains("Hello"));
    EXPECT_EQ(exitCode, 0);
}

// "set log on" opens the log with its header block, "set log off" closes it with its footer,
// and every line printed in between is in the log once.
TEST_F(HostTest, TheLogHoldsWhatWasPrintedBetweenItsBlocks) {
    run({}, "set logfile run.log\nset log on\nhello logged\nset log off\nhello not logged\n");
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    const QString log = QString::fromUtf8(readAll(dir.filePath("run.log")));
    const QStringList lines = log.split('\n');
    ASSERT_GE(lines.size(), 10) << log.toStdString();
    EXPECT_TRUE(lines[1].startsWith("* Logging started at ")) << log.toStdString();
    EXPECT_EQ(log.count("Hello logged"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("Morvane> hello logged\n--- Hello logged\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("not logged"));
    EXPECT_TRUE(log.contains("* Logging ended at ")) << log.toStdString();
    EXPECT_GT(log.indexOf("* Logging ended at "), log.indexOf("Hello logged"));
}

// The customer titles are the user's: set in one run, they head the log of the next.
TEST_F(HostTest, CustomerTitlesSetInOneRunHeadTheLogOfTheNext) {
    run({}, "set cust1 \"Client A\"\nset cust2 'Site B'\n");
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    run({}, "set logfile titles.log\nset log on\nset log off\n");
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    const QString log = QString::fromUtf8(readAll(dir.filePath("titles.log")));
    EXPECT_TRUE(log.contains("\n* Client A\n* Site B\n* Job Title: \n")) << log.toStdString();
}

// "set logfile" names a plain file, there or to be made in a folder that exists: a symbolic
// link (to a file or to nowhere), a folder, an empty name or a missing folder is refused, and
// a log that is on goes on where it was.
TEST_F(HostTest, TheLogGoesOnlyToAPlainFileOfItsName) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFile(dir, "kept.txt", "kept\n");
    ASSERT_TRUE(QFile::link(outside.filePath("new.log"), dir.filePath("dangling.log")));
    ASSERT_TRUE(QFile::link(dir.filePath("kept.txt"), dir.filePath("linked.log")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"set logfile dangling.log", "<dir>/dangling.log is a symbolic link: the log is not written through it."},
        {"set logfile linked", "<dir>/linked.log is a symbolic link: the log is not written through it."},
        {"set logfile .", "<dir>/. is no regular file: the log is not written there."},
        {"set logfile folder", "<dir>/folder is no regular file: the log is not written there."},
        {"set logfile ''", "The log file's name is empty."},
        {"set logfile nowhere/run", "The folder of <dir>/nowhere/run.log does not exist."},
        // The name a script value stands for is checked as a typed name is.
        {"set logfile ['.']", "<dir>/. is no regular file: the log is not written there."},
        {"set logfile ['folder']", "<dir>/folder is no regular file: the log is not written there."},
        {"set logfile ['']", "The log file's name is empty."},
        {"set logfile ['/dev/full']", "/dev/full is no regular file: the log is not written there."},
    };
    QByteArray input = "set logfile run.log\nset log on\n";
    for (const Case& c : cases) input += QByteArray(c.line) + "\n";
    const QString out = run({}, input + "hello after\nset log off\n");
    EXPECT_EQ(exitCode, 1);
    int line = 3;
    for (const Case& c : cases)
        EXPECT_TRUE(out.contains(QStringLiteral("%1\nWhile processing line %2 of keyboard.\n").arg(c.message).arg(line++)))
            << c.line << "\n" << out.toStdString();
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(readAll(dir.filePath("kept.txt")), "kept\n");
    for (const char* made : {"..log", "folder.log", ".log", "folder/.log"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(made))) << made;
    EXPECT_FALSE(QFileInfo::exists("/dev/full.log"));
    const QString log = QString::fromUtf8(readAll(dir.filePath("run.log")));
    EXPECT_TRUE(log.contains("Morvane> hello after\n")) << log.toStdString();
    EXPECT_EQ(log.count("* Logging started at "), 1) << log.toStdString();
}

// Plug-ins load from plugins/commands beside the program, and from the tests' own folder that
// the tests name, by their plain names: the test command answers its keyword, and a library
// there that is no plug-in is refused by name.
TEST_F(HostTest, CommandPlugInsLoadFromThePluginFoldersOnly) {
    const QString out = run({}, "hello plug-in\n");
    EXPECT_TRUE(out.startsWith("<plugins>/commands/libcommandbogus_5.so is not a plug-in of type command.\n"
                               "command plugin Hello loaded.\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Hello plug-in\n"));
    // A library named like a plug-in in the working folder is not looked at.
    QFile::copy(QStringLiteral(MORVANE_TEST_PLUGINS "/commands/libcommandhello_5.so"),
                dir.filePath("libcommandother_5.so"));
    // hello, the probe of the Skev tests, the range element kinds and the stones, and the
    // contact model of the plug-in folder (its second library names a built-in model)
    EXPECT_EQ(run({}, "hello\n").count("loaded."), 6);
}

// A run that the tests do not point at their plug-ins loads what the product ships and nothing
// else: no plug-in report, and help names none of the test commands or contact models.
TEST_F(HostTest, APlainRunLoadsNoTestPlugIn) {
    withTestPlugins = false;
    const QString out = run({}, "help\nlist cmodels\n");
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_FALSE(out.contains("plugin")) << out.toStdString();
    EXPECT_TRUE(out.contains("cmat")) << out.toStdString();
    for (const char* test : {"hello", "probe", "relem", "stone", "TestSpring", "Notice level"})
        EXPECT_FALSE(out.contains(QLatin1String(test), Qt::CaseInsensitive)) << test << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains("Contact models: Linear, LinearCBond, LinearPBond, Null, SmoothJoint\n")) << out.toStdString();
}

// SIGINT stops a long run of cycles in a called file at the next check, naming where each open
// file stood (the outer file at its call, the middle one at its call, the inner one at the cycle
// command), the cycle reached, and the file and line of the command it stopped.
TEST_F(HostTest, AnInterruptNamesTheFilesTheLineAndTheCycleReached) {
    writeFile(dir, "outer.dat", "set echo off\ncall mid.dat\nhello after\n");
    writeFile(dir, "mid.dat", "; the middle file\n;\ncall inner.dat\n");
    writeFile(dir, "inner.dat", "piece mass 1 displacement 0.1\nspring stiffness 4\nprocess timestep fix 0.01\n"
                                "cycle 2000000000\n");
    const QString out = runUntilSignal({"outer.dat"}, SIGINT, 300);
    EXPECT_EQ(exitCode, 2) << out.right(300).toStdString();
    const QRegularExpression stop("Processing interrupted\\. Input stood at \\(0,2\\) \\(1,3\\) \\(2,4\\) cycle (\\d+)\\.\n"
                                  "While processing line 4 of <dir>/inner\\.dat\\.\n$");
    const QRegularExpressionMatch m = stop.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.right(300).toStdString();
    EXPECT_GE(m.captured(1).toLongLong(), 1);
    EXPECT_FALSE(out.contains("Hello after"));
}

// SIGINT stops a long geometry import at the reader's next check: the import reports what it
// added so far, and the run ends with the interrupt.
TEST_F(HostTest, AnInterruptStopsALongGeometryImport) {
    QByteArray stl;
    for (int i = 0; i < 400000; ++i)
        stl += QStringLiteral("solid s%1\nfacet normal 0 0 1\nouter loop\nvertex %1 0 0\nvertex %1 1 0\n"
                              "vertex %1 0 1\nendloop\nendfacet\nendsolid\n").arg(i).toLatin1();
    writeFile(dir, "many.stl", stl);
    writeFile(dir, "import.dat", "set echo off\ngeometry import many.stl\nhello after\n");
    const QString out = runUntilSignal({"import.dat"}, SIGINT, 500);
    EXPECT_EQ(exitCode, 2) << out.right(300).toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("\\d+ nodes, \\d+ edges, and \\d+ polygons added to geometry set many\\.\n"
                                                "Processing interrupted\\. Input stood at \\(0,2\\)\\.\n")))
        << out.right(300).toStdString();
    EXPECT_FALSE(out.contains("Hello after"));
}

// SIGTERM stops the host as SIGINT does, at the next check, and the stores of histories and
// traces leave no file behind: each store's file has no name from the moment it is open, so
// not even SIGKILL could leave one.  A host that waits for typed input ends at SIGTERM too.
TEST_F(HostTest, SigtermStopsTheHostAndNoStoreFileOutlivesIt) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
    writeFile(dir, "long.dat", "set echo off\npiece mass 1 displacement 0.1 radius 0.1\nspring stiffness 4\n"
                               "process timestep fix 0.01\nhistory displacement\ntrace piece 1\nset hist_rep 1\n"
                               "set trace_rep 1\ncycle 2000000000\n");
    extraEnvironment.insert("TMPDIR", dir.filePath("tmp"));
    const QString out = runUntilSignal({"long.dat"}, SIGTERM, 500, [&](QProcess& process) {
        // Both stores are open in the temporary folder, and their files have no name there.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(process.processId()));
        int held = 0;
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (QFileInfo(fd.filePath()).symLinkTarget().startsWith(dir.filePath("tmp"))) ++held;
        EXPECT_EQ(held, 2);
        EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    });
    EXPECT_EQ(exitCode, 2) << out.right(300).toStdString();
    EXPECT_TRUE(out.contains("Processing interrupted. Input stood at (0,9) cycle ")) << out.right(300).toStdString();
    EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");

    // Typed input that has not ended: the host waits for the next line until SIGTERM comes.
    QProcess waiting;
    start(waiting, {});
    waiting.write("hello waiting\n");
    while (!waiting.readAllStandardOutput().contains("Hello waiting")) ASSERT_TRUE(waiting.waitForReadyRead(30000));
    ::kill(pid_t(waiting.processId()), SIGTERM);
    EXPECT_TRUE(waiting.waitForFinished(30000));
    EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(waiting.exitCode(), 2);
}

// The program's own options and arguments: a usage text with the exit statuses, and a status
// of 1 for a command file that cannot be read, an option it does not know or a second file.
TEST_F(HostTest, TheProgramTellsItsUsageAndFailsOnAFileItCannotRead) {
    for (const char* help : {"-h", "--help"}) {
        const QString out = run({help});
        EXPECT_EQ(exitCode, 0) << help;
        EXPECT_TRUE(out.startsWith("Usage: morvane_cons [-h | --help] [file]\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("Exit status:\n  0  the input ran to its end\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("  2  SIGINT or SIGTERM stopped the run\n")) << out.toStdString();
    }
    struct Case {
        QStringList arguments;
        const char* message; // on standard output, or on standard error for the program's own
    };
    const Case cases[] = {
        {{"nosuch.dat"}, "Error opening <dir>/nosuch.dat.\n"},
        {{"config"}, "Error opening <dir>/config: it is not a regular file.\n"},
        {{"-x"}, "Unknown option -x.\nUsage: morvane_cons"},
        {{"basics.dat", "model.dat"}, "One command file at most.\nUsage: morvane_cons"},
    };
    for (const Case& c : cases) {
        const QString out = run(c.arguments);
        EXPECT_EQ(exitCode, 1) << c.message;
        EXPECT_TRUE(out.contains(c.message) || errors.startsWith(c.message)) << out.toStdString() << errors.toStdString();
    }
}

// A standard stream the console cannot use is an error of the run, with its message on
// standard error: closed standard input (the console would read what took its descriptor) or
// output, input that cannot be read (a folder) and output that cannot be written (a full
// device).  A closed input with a command file only answers prompts with their first answer.
TEST_F(HostTest, AStandardStreamThatFailsFailsTheRun) {
    writeFile(dir, "a.dat", "hello there\n");
    struct Case {
        const char* redirection;
        const char* arguments;
        const char* message; // on standard error; empty for none
        int exitCode;
    };
    const Case cases[] = {
        {"<&-", "", "Standard input is closed: there are no commands to read.\n", 1},
        {"<&-", "a.dat", "", 0},
        {">&-", "a.dat", "Standard output is closed: the console has nowhere to write.\n", 1},
        {"< config", "", "Error reading standard input: Is a directory.\n", 1},
        {"> /dev/full", "a.dat", "Error writing standard output: No space left on device.\n", 1},
        {"> /dev/full < a.dat", "", "Error writing standard output: No space left on device.\n", 1},
    };
    for (const Case& c : cases) {
        QProcess process;
        const QString script = QStringLiteral("exec \"$0\" %1 %2").arg(QString::fromLatin1(c.arguments),
                                                                      QString::fromLatin1(c.redirection));
        start(process, {QStringLiteral("-c"), script, QStringLiteral(MORVANE_CONS_PROGRAM)}, QStringLiteral("/bin/sh"));
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000)) << script.toStdString();
        const QString out = finish(process);
        EXPECT_EQ(exitCode, c.exitCode) << script.toStdString();
        EXPECT_EQ(errors, QString::fromLatin1(c.message)) << script.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(out.contains("Hello there\n")) << out.toStdString();
        }
    }
    // With a command file the run stops at the first command whose text could not be written:
    // the command after it is not run.
    writeFile(dir, "b.dat", "hello there\nsave after.sav\n");
    {
        QProcess process;
        const QString script = QStringLiteral("exec \"$0\" b.dat > /dev/full");
        start(process, {QStringLiteral("-c"), script, QStringLiteral(MORVANE_CONS_PROGRAM)}, QStringLiteral("/bin/sh"));
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        finish(process);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(errors, QStringLiteral("Error writing standard output: No space left on device.\n"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("after.sav"))) << "the command after the failed write ran";
    }
    // An empty file name is named as such.
    const QString out = run({QString()});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.contains("Error opening \"\": the command file's name is empty.\n")) << out.toStdString();
}

// Nothing that reads a file named by a command waits on a named pipe (nor on any other file
// that is no regular one): each is refused with its message, and typed input goes on.
TEST_F(HostTest, NoReaderWaitsOnANamedPipe) {
    for (const char* name : {"pipe.dat", "pipe.sav", "pipe.txt", "pipe.stl", "pipe.dxf", "pipe.geom", "pipe.log"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0) << name;
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"call pipe.dat", "Error opening <dir>/pipe.dat: it is not a regular file."},
        {"restore pipe.sav", "Error opening <dir>/pipe.sav: it is not a regular file."},
        {"table 1 read pipe.txt", "Error opening <dir>/pipe.txt: it is not a regular file."},
        {"geometry import pipe.stl", "File <dir>/pipe.stl is not a regular file."},
        {"geometry import pipe.dxf", "File <dir>/pipe.dxf is not a regular file."},
        {"geometry import pipe.geom", "File <dir>/pipe.geom is not a regular file."},
        // A pipe, and a pipe whose name the log's extension would be added to.
        {"set logfile pipe.log", "<dir>/pipe.log is no regular file: the log is not written there."},
        {"set logfile pipe", "<dir>/pipe is no regular file: the log is not written there."},
        {"set logfile ['pipe']", "<dir>/pipe is no regular file: the log is not written there."},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    QByteArray input;
    for (const Case& c : cases) input += QByteArray(c.line) + "\n";
    const QString out = run({}, input + "hello after\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pipe.log.log")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("morvane.log")));
    int line = 1;
    for (const Case& c : cases)
        EXPECT_TRUE(out.contains(QStringLiteral("%1\nWhile processing line %2 of keyboard.\n").arg(c.message).arg(line++)))
            << c.line << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains("Morvane> hello after\nHello after\n")) << out.toStdString();
    // The command file named on the command line.
    EXPECT_TRUE(run({"pipe.dat"}).contains("Error opening <dir>/pipe.dat: it is not a regular file.\n"));
    EXPECT_EQ(exitCode, 1);
}

// An input line is bounded, typed or read from a file: one longer than 2^20 characters is
// refused as an error of its own line and passed over, and typed input goes on after it; a
// command file that calls itself stops at the depth of the input stack.
TEST_F(HostTest, OverlongLinesAndEndlessCallsAreRefused) {
    const QByteArray longest = "; " + QByteArray((1 << 20) - 2, 'x');
    const QByteArray tooLong = longest + "x";
    QString out = run({}, "hello first\n" + tooLong + "\nhello second\n" + longest + "\nhello third\n" +
                              QByteArray(3 << 20, 'y') + "\nhello fourth\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.contains("Hello first\nInput line longer than 1048576 characters.\n"
                             "While processing line 2 of keyboard.\nMorvane> hello second\nHello second\n"))
        << out.right(400).toStdString();
    EXPECT_TRUE(out.contains("\nMorvane> hello third\nHello third\nInput line longer than 1048576 characters.\n"
                             "While processing line 6 of keyboard.\nMorvane> hello fourth\nHello fourth\n"))
        << out.right(400).toStdString();
    EXPECT_EQ(out.count("Input line longer"), 2);

    writeFile(dir, "long.dat", "hello first\n" + longest + "\n" + tooLong + "\nhello after\n");
    out = run({"long.dat"});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.endsWith("Input line longer than 1048576 characters.\nWhile processing line 3 of <dir>/long.dat.\n"))
        << out.right(300).toStdString();

    // A command continued over lines is bounded the same way: the lines of one that grows past
    // the bound are passed over to its end, it is refused, and typed input goes on.
    const QByteArray half = "hello " + QByteArray(1 << 19, 'y') + " &\n";
    out = run({}, "hello first\n" + half + half + "end\nhello second\n" + half + "end\nhello third\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.contains("\nContinued command longer than 1048576 characters.\nWhile processing line 4 of keyboard.\n"
                             "Morvane> hello second\nHello second\n"))
        << out.right(400).toStdString();
    EXPECT_EQ(out.count("Continued command longer"), 1);
    EXPECT_TRUE(out.endsWith("Morvane> hello third\nHello third\n")) << out.right(300).toStdString();

    writeFile(dir, "self.dat", "; calls itself\ncall self.dat\n");
    out = run({}, "call self.dat\nhello after\n");
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.contains("Input nested deeper than 256 sources.\nWhile processing line 2 of <dir>/self.dat.\n"
                             "Morvane> hello after\nHello after\n"))
        << out.right(300).toStdString();
}

// A restored state opens its log only inside the working folder, links resolved: through a
// linked folder, a link in the log's place or one that leads nowhere it is refused with the
// archive's warning, and nothing is written outside; a real folder inside takes the log.
TEST_F(HostTest, ARestoredLogStaysInsideTheWorkingFolder) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    run({}, "set logfile logs/run.log\nset log on\nhello saved\nsave s.sav\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_TRUE(QFile::remove(dir.filePath("logs/run.log")));

    // The real folder first: the restored log is opened there.
    QString out = run({}, "restore s.sav\nhello restored\n");
    EXPECT_TRUE(readAll(dir.filePath("logs/run.log")).contains("Hello restored")) << out.toStdString();

    const auto refused = [&](const char* what) {
        const QString text = run({}, "restore s.sav\nhello restored\n");
        EXPECT_TRUE(text.contains("Log file logs/run.log lies outside the current directory and was not opened.\n"
                                  "Model state restored from s.sav.\n"))
            << what << "\n" << text.toStdString();
        EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << what;
    };
    ASSERT_TRUE(QDir(dir.filePath("logs")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("logs")));
    refused("a linked folder");
    ASSERT_TRUE(QFile::remove(dir.filePath("logs")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    ASSERT_TRUE(QFile::link(outside.filePath("run.log"), dir.filePath("logs/run.log")));
    refused("a link to a file not there yet");
}

// SIGINT stops an endless Skev loop at the interpreter's interrupt check, and the run ends
// with the interrupt's report.
TEST_F(HostTest, AnInterruptStopsAnEndlessSkevLoop) {
    QFile file(dir.filePath("spin.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("set echo off\nskev spins = 0 while true do spins = spins + 1 end\nhello after\n");
    file.close();
    QProcess process;
    start(process, {"spin.dat"});
    ASSERT_TRUE(process.waitForReadyRead(30000));
    QThread::msleep(300);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = finish(process);
    EXPECT_EQ(exitCode, 2) << out.right(300).toStdString();
    EXPECT_TRUE(out.contains("Processing interrupted.")) << out.right(300).toStdString();
    EXPECT_FALSE(out.contains("Hello after"));
}

// SIGINT stops a script that would not end by itself: an endless loop, an xpcall whose message
// handler loops after the stop, a pattern that backtracks without end, an error object whose
// text never comes.  Typed input goes on after the stop, with the model as it was.
TEST_F(HostTest, AnInterruptStopsScriptsThatWouldNotEnd) {
    const char* const scripts[] = {
        "skev spins = 0 while true do spins = spins + 1 end",
        "skev xpcall(function() while true do end end, function(e) while true do end end)",
        "skev x = string.find(string.rep('a', 5000), string.rep('a-', 12) .. 'b')",
        "skev x = error(setmetatable({}, {__tostring = function() while true do end end}))",
    };
    for (const char* script : scripts) {
        QProcess process;
        start(process, {});
        process.write(QByteArray("set echo off\npiece mass 1 displacement 0.5\n") + script +
                      "\nlist pieces\nhello after\n");
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForReadyRead(30000));
        QThread::msleep(300);
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(60000)) << script;
        const QString out = finish(process);
        EXPECT_EQ(exitCode, 2) << script << "\n" << out.right(300).toStdString();
        const qsizetype stop = out.indexOf("Processing interrupted. Input stood at the console.\n");
        EXPECT_GE(stop, 0) << script << "\n" << out.right(300).toStdString();
        EXPECT_GT(out.indexOf("Piece 1: displacement 0.5,"), stop) << script << "\n" << out.right(300).toStdString();
        EXPECT_TRUE(out.endsWith("Hello after\n")) << script << "\n" << out.right(300).toStdString();
    }
}

// The lines "Piece 1: displacement x, velocity v" and "Process mechanical: cycles n, age t"
// of a transcript, in order, as (t, x) pairs: each piece listing follows a process listing.
QList<QPair<double, double>> agesAndDisplacements(const QString& out) {
    QList<QPair<double, double>> pairs;
    double age = -1.0;
    const QRegularExpression ageLine("Process mechanical: cycles \\d+, age (\\S+),");
    const QRegularExpression pieceLine("Piece 1: displacement (\\S+),");
    for (const QString& line : out.split('\n')) {
        if (const auto m = ageLine.match(line); m.hasMatch()) age = m.captured(1).toDouble();
        if (const auto m = pieceLine.match(line); m.hasMatch()) pairs.append({age, m.captured(1).toDouble()});
    }
    return pairs;
}

const char* const oscillatorSetUp = "set echo off\npiece mass 1 displacement 0.1\nspring stiffness 4\n"
                                    "process timestep fix 0.01\n";

// The leapfrog's displacement is A cos(w' t) with cos(w' dt) = 1 - (w dt)^2 / 2, so it differs
// from A cos(w t) by at most A |w' - w| t.
TEST_F(HostTest, TheOscillatorFollowsTheCosineWithinTheLeapfrogBound) {
    QByteArray input = oscillatorSetUp;
    for (int i = 0; i < 4; ++i) input += "cycle 157\nlist process\nlist pieces\n";
    const auto pairs = agesAndDisplacements(run({}, input));
    ASSERT_EQ(pairs.size(), 4);
    const double a = 0.1, w = 2.0, dt = 0.01;
    const double wLeap = std::acos(1.0 - w * w * dt * dt / 2.0) / dt;
    for (const auto& [t, x] : pairs) {
        EXPECT_NEAR(x, a * std::cos(w * t), a * std::abs(wLeap - w) * t + 1e-12) << "t = " << t;
        // The bound is tight enough to see the scheme's error, not only round-off.
        EXPECT_GT(std::abs(x - a * std::cos(w * t)), 1e-9) << "t = " << t;
    }
    EXPECT_NEAR(pairs.last().first, 4 * 157 * dt, 1e-9);
}

// A run saved, restored and continued lists bitwise what the run without a break lists, and a
// restored state saves to the bytes it was read from.
TEST_F(HostTest, CyclingContinuesBitwiseAcrossSaveAndRestore) {
    const QString straight = run({}, QByteArray(oscillatorSetUp) + "cycle 100\nlist process\nlist pieces\n");
    const QString broken = run({}, QByteArray(oscillatorSetUp) +
                                       "cycle 40\nsave s.sav\nnew\nrestore s.sav\nsave t.sav\n"
                                       "cycle 60\nlist process\nlist pieces\n");
    const auto tail = [](const QString& out) { return out.mid(out.indexOf("Process fluid")); };
    EXPECT_EQ(tail(broken), tail(straight));
    EXPECT_TRUE(tail(straight).contains("Process mechanical: cycles 100"));
    const QByteArray first = readAll(dir.filePath("s.sav"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(readAll(dir.filePath("t.sav")), first);
}

// The "step value" lines of a history as the host writes them.
QList<QPair<quint64, double>> historySamples(const QString& text) {
    QList<QPair<quint64, double>> samples;
    const QRegularExpression line("^(\\d+) (\\S+)$", QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        samples.append({m.captured(1).toULongLong(), m.captured(2).toDouble()});
    }
    return samples;
}

// The displacement history sampled every 7 cycles, written to a file and read back from the
// store, is the leapfrog's A cos(w' t) to round-off, and follows A cos(w t) within the bound
// of the scheme's error.
TEST_F(HostTest, TheDisplacementHistoryFollowsTheCosine) {
    run({}, QByteArray(oscillatorSetUp) + "set hist_rep 7\nhistory displacement\ncycle 700\n"
                                           "history write 1 file x.txt\n");
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const auto samples = historySamples(QString::fromUtf8(readAll(dir.filePath("x.txt"))));
    ASSERT_EQ(samples.size(), 100);
    const double a = 0.1, w = 2.0, dt = 0.01;
    const double wLeap = std::acos(1.0 - w * w * dt * dt / 2.0) / dt;
    for (int i = 0; i < samples.size(); ++i) {
        const auto [step, x] = samples[i];
        ASSERT_EQ(step, quint64(7 * (i + 1)));
        const double t = step * dt;
        EXPECT_NEAR(x, a * std::cos(wLeap * t), 1e-12) << "step " << step;
        EXPECT_NEAR(x, a * std::cos(w * t), a * std::abs(wLeap - w) * t + 1e-12) << "step " << step;
    }
}

// Saved, restored and continued, a run's histories hold bitwise the samples of the run
// without a break, and the restored state saves to the bytes it was read from.
TEST_F(HostTest, HistoriesContinueBitwiseAcrossSaveAndRestore) {
    const QByteArray setUp = QByteArray(oscillatorSetUp) +
                             "set hist_rep 3\nhistory displacement\nhistory velocity label v\n"
                             "history energy kinetic\n";
    const QByteArray write = "history write 1\nhistory write 2\nhistory write 3\nhistory list range\n";
    const QString straight = run({}, setUp + "cycle 100\n" + write);
    const QString broken = run({}, setUp + "cycle 40\nsave s.sav\nnew\nrestore s.sav\nsave t.sav\ncycle 60\n" + write);
    // Written with 17 digits, each sample reads back to the double it was.
    EXPECT_EQ(historySamples(broken), historySamples(straight));
    EXPECT_EQ(historySamples(straight).size(), 3 * 33);
    const auto table = [](const QString& out) { return out.mid(out.lastIndexOf("List of histories ...")); };
    EXPECT_EQ(table(broken), table(straight));
    EXPECT_TRUE(table(straight).contains("    2 velocity of piece 1                 3      99 ")) << table(straight).toStdString();
    const QByteArray first = readAll(dir.filePath("s.sav"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.contains("HistoryList"));
    EXPECT_EQ(readAll(dir.filePath("t.sav")), first);
}

// A history or a table is written whole through a temporary file, never through a symbolic
// link.
TEST_F(HostTest, StoresAreNotWrittenThroughALink) {
    struct Case {
        const char* commands;
        const char* message;
    };
    const Case cases[] = {
        {"history displacement\ncycle 10\nhistory write 1 file link.txt\n",
         "link.txt is a symbolic link: the history is not written through it."},
        {"table 1 add 0 0\ntable 1 write link.txt\n", "link.txt is a symbolic link: the table is not written through it."},
    };
    QFile target(dir.filePath("target.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep\n");
    target.close();
    ASSERT_TRUE(QFile::link(dir.filePath("target.txt"), dir.filePath("link.txt")));
    for (const Case& c : cases) {
        const QString out = run({}, QByteArray(oscillatorSetUp) + c.commands);
        EXPECT_TRUE(out.contains(c.message)) << out.toStdString();
        EXPECT_EQ(readAll(dir.filePath("target.txt")), "keep\n");
    }
}

// A table file written and read into another table writes the same bytes again.
TEST_F(HostTest, ATableFileRoundTripsByteForByte) {
    run({"tables.dat"});
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray ramp = readAll(dir.filePath("ramp.txt"));
    EXPECT_EQ(ramp, "ramp\n3 0.0\n 0.00000000e+00  0.00000000e+00\n 1.00000000e+00  2.00000000e+00\n"
                    " 2.00000000e+00  5.00000000e+00\n");
    EXPECT_EQ(readAll(dir.filePath("copy.txt")), ramp);
    EXPECT_TRUE(readAll(dir.filePath("t1.sav")).contains("TableList"));
}

// The status table of a run of cycles reaches the log: the process columns' titles, their
// underlines and the last row, cycles since the reset and in all.
TEST_F(HostTest, TheCyclingStatusOfTheLastCycleIsLogged) {
    run({}, QByteArray(oscillatorSetUp) + "set logfile run.log\nset log on\ncycle 3\nset log off\n");
    const QString log = QString::fromUtf8(readAll(dir.filePath("run.log")));
    EXPECT_TRUE(log.contains("mech Cyc      Total     mech Time         Total\n"
                             "-------- ---------- ------------- ------------- \n"
                             "       3          3   3.00000e-02   3.00000e-02 \n"))
        << log.toStdString();
}

// The detection's sweep finds the pairs of pieces that a test of every pair finds, in the same
// order and with the same orientation (so contacts get the same ids as before): pieces of
// random radii in a short row, some level with each other, some without a surface, some with
// lower ends alike, detected with and without a reach.
TEST(PiecePairSweep, FindsThePairsOfATestOfEveryPairInItsOrder) {
    struct Pieces {
        std::vector<double> xs, radii;
        std::size_t size() const { return xs.size(); }
        double x(std::size_t i) const { return xs[i]; }
        double radius(std::size_t i) const { return radii[i]; }
    };
    using Pairs = std::vector<std::pair<unsigned, unsigned>>;
    const auto everyPair = [](const Pieces& p, double reach) {
        Pairs out;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p.radius(i) <= 0.0) continue;
            for (std::size_t j = i + 1; j < p.size(); ++j) {
                if (p.radius(j) <= 0.0) continue;
                const double dx = p.x(j) - p.x(i);
                if (std::fabs(dx) - p.radius(i) - p.radius(j) > reach) continue;
                out.emplace_back(unsigned(dx >= 0.0 ? i : j), unsigned(dx >= 0.0 ? j : i));
            }
        }
        return out;
    };
    morvanehost::PiecePairSweep sweep;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, 12.0), size(0.05, 1.2);
    std::size_t total = 0;
    for (int round = 0; round < 200; ++round) {
        Pieces p;
        const int n = 2 + round % 40;
        for (int i = 0; i < n; ++i) {
            // Every fifth piece level with the one before, every seventh without a surface.
            p.xs.push_back(i % 5 == 4 ? p.xs.back() : std::round(place(random) * 4.0) / 4.0);
            p.radii.push_back(i % 7 == 6 ? 0.0 : std::round(size(random) * 8.0) / 8.0);
        }
        for (const double reach : {0.0, 0.3}) {
            Pairs found;
            sweep.forEachPairWithin(p, reach, [&](unsigned a, unsigned b) { found.emplace_back(a, b); });
            EXPECT_EQ(found, everyPair(p, reach)) << "round " << round << " reach " << reach;
            total += found.size();
        }
    }
    EXPECT_GT(total, 1000u);  // the rows are crowded enough to test the order
    // A piece at no finite place touches nothing, where the test of every pair found it beside
    // every piece.
    Pieces lost{{0.0, std::numeric_limits<double>::quiet_NaN(), 0.9}, {0.5, 0.5, 0.5}};
    Pairs found;
    sweep.forEachPairWithin(lost, 0.0, [&](unsigned a, unsigned b) { found.emplace_back(a, b); });
    EXPECT_EQ(found, (Pairs{{0u, 2u}}));
}

// The annotated command files of examples/module-host run, as a user runs them on a copy, with
// only what the product ships, to the values their comments work out by hand.
TEST_F(HostTest, TheAnnotatedExamplesShowWhatTheirCommentsSay) {
    withTestPlugins = false;
    const QDir examples(QStringLiteral(FRAXO_EXAMPLES_DIR "/module-host"));
    // The examples take the place of the test files of the same names.
    for (const QFileInfo& file : examples.entryInfoList(QDir::Files)) {
        QFile::remove(dir.filePath(file.fileName()));
        ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), dir.filePath(file.fileName()))) << file.fileName().toStdString();
    }
    const auto runExample = [&](const char* name) {
        const QString out = run({QLatin1String(name)});
        EXPECT_EQ(exitCode, 0) << name << "\n" << out.toStdString() << errors.toStdString();
        EXPECT_FALSE(out.contains("plugin")) << out.toStdString();
        return out;
    };

    // Elastic collision: peak overlap v / omega = 1 / sqrt(1e6 / 0.5) m, force kn times that;
    // afterwards each ball moves away at 0.5 m/s.
    const QString collision = runExample("collision.dat");
    const QList<double> peak = numbersAfter(collision, "Contact 1:", 0);
    ASSERT_GE(peak.size(), 5) << collision.toStdString();
    EXPECT_NEAR(peak[2], 1.0 / std::sqrt(2e6), 1e-6);
    EXPECT_NEAR(peak[3], 1e6 / std::sqrt(2e6), 1.0);
    EXPECT_TRUE(collision.contains(QRegularExpression("Contact 1: .*overlap -.*force 0 0"))) << collision.toStdString();
    EXPECT_NEAR(numbersAfter(collision, "Piece 1:", 0).value(1), -0.5, 1e-4);
    EXPECT_NEAR(numbersAfter(collision, "Piece 2:", 0).value(1), 0.5, 1e-4);

    // Two capacities joined by 10 K/W: the heat 350 J stays, the difference falls as exp(-t/12 s).
    const QString thermal = runExample("thermal-pipes.dat");
    for (int at : {0, 1}) {
        const double hot = numbersAfter(thermal, "Piece 1:", at).value(0);
        const double cold = numbersAfter(thermal, "Piece 2:", at).value(0);
        EXPECT_NEAR(2 * hot + 3 * cold, 350.0, 1e-9) << at;
        EXPECT_NEAR(hot - cold, 50.0 * std::exp(at == 0 ? -1.0 : -5.0), 0.002 * 50.0 * std::exp(at == 0 ? -1.0 : -5.0) + 1e-3)
            << at;
    }

    // Four shared corners, six edges, four triangles; the inside piece meets the one surface
    // once, the outside one not at all; the written copy reads back whole.
    const QString geometry = runExample("geometry-import.dat");
    EXPECT_TRUE(geometry.contains("4 nodes, 6 edges, and 4 polygons added to geometry set solid.\n")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("Piece 1: (1,1)\nPiece 2: No Intersections\n")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("4 nodes, 6 edges, and 4 polygons added to geometry set copy.\n")) << geometry.toStdString();

    // Three pieces counted while the callback is in place, the fourth not; 25 cycles counted.
    const QString callback = runExample("skev-callback.dat");
    EXPECT_EQ(callback.count("pieces added:\t3\n"), 2) << callback.toStdString();
    EXPECT_TRUE(callback.contains("Morvane> skev print(cycles)\n25\n")) << callback.toStdString();
}

} // namespace
