/*
 * Turns the console program's argument words into a ConsoleOptions value and words the refusals
 * for those it cannot accept. parseOptions walks the words once from left to right, using
 * isOptionWord to tell where an option's values end and toCount, toNumber and toleranceRefusal to
 * check them. The first mistake ends the walk with an error text and no options. The thread bound
 * stands apart in threadBoundRefusal, because it depends on the processors of the running process
 * and not on the words.
 */
#include "consoleoptions.h"

#include "kernel/regressiontest.h"

#include "pelmar005_64/threadpool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace fraxocons {

namespace {

// Decides whether word starts a new option. A lone "-" is too short to be one and so counts as a
// value, while "--help" is an option because its second character is neither a digit nor a point.
bool isOptionWord(const QString& word) {
    // A negative number is a value, not an option, and so are the words of the numbers that
    // are none: a tolerance "-nan" or "-inf" is a value to refuse as such.
    if (!word.startsWith(QLatin1Char('-')) || word.size() < 2) return false;
    const QStringView rest = QStringView(word).mid(1);
    // The whole rest of the word must match, in any case: "-INF" is a value, but "-info" remains
    // an option word.
    for (const char* number : {"nan", "inf", "infinity"})
        if (rest.compare(QLatin1String(number), Qt::CaseInsensitive) == 0) return false;
    return !word.at(1).isDigit() && word.at(1) != QLatin1Char('.');
}

// Reads a decimal whole number of at least minimum. Text such as "4x" or "2.5", and a number too
// large for an int, make toInt clear ok, so they give an empty result just as a value below
// minimum does.
std::optional<int> toCount(const QString& word, int minimum) {
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok || value < minimum) return std::nullopt;
    return value;
}

std::optional<double> toNumber(const QString& word) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Why word is no tolerance of -compare (a finite number of at least 0); empty when it is one.
QString toleranceRefusal(const QString& word) {
    const QString option = QStringLiteral("Option -compare needs ");
    bool ok = false;
    const double value = word.toDouble(&ok);
    // A NaN fails value >= 0.0 and also the test for negatives below, so it ends with plus
    // infinity at the message about a finite tolerance; "-inf" is caught earlier as a negative.
    if (ok && value >= 0.0 && std::isfinite(value)) return {};
    if (ok && value < 0.0) return option + QStringLiteral("a tolerance of at least 0, not '%1'.").arg(word);
    if (ok) return option + QStringLiteral("a finite tolerance of at least 0, not '%1'.").arg(word);
    // A number beyond what a double holds: one too close to 0, or too large.
    const QByteArray bytes = word.toLatin1();
    const char* begin = bytes.constData() + (bytes.startsWith('+') ? 1 : 0);
    const char* end = bytes.constData() + bytes.size();
    long double wide = 0.0L;
    const auto [stop, error] = std::from_chars(begin, end, wide);
    // The word must be used up to its end to count as a number. Where long double has a wider
    // range than double, "1e-400" and "1e400" are both read here and get a message of their own; a
    // word that even long double cannot hold falls through to the general message.
    if (error == std::errc() && stop == end && word.size() == bytes.size() && std::isfinite(wide)) {
        if (wide < 0.0L) return option + QStringLiteral("a tolerance of at least 0, not '%1'.").arg(word);
        // Comparing with the largest double is enough to tell the two cases apart: a non-negative
        // number within double's range was accepted above, so what is left below that limit was
        // too close to 0.
        if (wide < std::numeric_limits<double>::max())
            return option + QStringLiteral("a tolerance of 0, or of at least %1 (the smallest number above 0), not "
                                           "'%2': it is smaller than any number held.")
                                .arg(QString::number(std::numeric_limits<double>::denorm_min(), 'g', 6), word);
        return option + QStringLiteral("a tolerance of at most %1, not '%2'.")
                            .arg(QString::number(std::numeric_limits<double>::max(), 'g', 6), word);
    }
    return option + QStringLiteral("a tolerance, a number of at least 0, not '%1'.").arg(word);
}

} // namespace

// With 8 processors open to this process the bound is 8 * 4 = 32 threads.
int maxThreads() { return kThreadsPerProcessor * int(kavoro::ThreadPool::currentRunnableProcessors()); }

QString threadBoundRefusal(const ConsoleOptions& options) {
    // Without -procs there is nothing to refuse. On 8 processors 32 passes and 33 is refused.
    if (!options.threads || *options.threads <= maxThreads()) return {};
    return QStringLiteral("Option -procs allows at most %1 threads (%2 per processor this process may run on), not "
                          "'%3'.")
        .arg(QString::number(maxThreads()), QString::number(kThreadsPerProcessor), QString::number(*options.threads));
}

// At the top of the loop i stands on a word that must be an option; value() moves i forward over
// the words an option takes, so that the loop's own increment lands on the next option. A surplus
// word, such as a fourth count after -doms, therefore meets the test for unexpected arguments.
std::optional<ConsoleOptions> parseOptions(const QStringList& arguments, QString& error) {
    ConsoleOptions options;
    QStringList seen;
    auto fail = [&error](const QString& text) -> std::optional<ConsoleOptions> {
        error = text;
        return std::nullopt;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        if (!isOptionWord(option)) return fail(QStringLiteral("Unexpected argument '%1'.").arg(option));
        // Spellings are compared as written, so "-h" together with "--help" is not a repetition.
        if (seen.contains(option)) return fail(QStringLiteral("Option %1 is given twice.").arg(option));
        seen << option;
        // Worked out before value() moves i, so it speaks of the word right after the option.
        // value() itself does not check the range: call it only after hasValue or an equivalent
        // test.
        const bool hasValue = i + 1 < arguments.size() && !isOptionWord(arguments.at(i + 1));
        auto value = [&]() -> QString { return arguments.at(++i); };
        auto missing = [&]() { return fail(QStringLiteral("Option %1 needs a value.").arg(option)); };

        // Help does not end the walk: a mistake in a later word is still reported.
        if (option == QLatin1String("-h") || option == QLatin1String("-help") || option == QLatin1String("--help")) {
            options.help = true;
        } else if (option == QLatin1String("-in")) {
            if (!hasValue) return missing();
            options.dataset = value();
        } else if (option == QLatin1String("-procs") || option == QLatin1String("-hist")) {
            if (!hasValue) return missing();
            const QString word = value();
            const std::optional<int> count = toCount(word, 1);
            if (!count)
                return fail(QStringLiteral("Option %1 needs a whole number of at least 1, not '%2'.").arg(option, word));
            (option == QLatin1String("-procs") ? options.threads : options.histSampling) = count;
        } else if (option == QLatin1String("-doms")) {
            if (!hasValue) return missing();
            QStringList words;
            // The first word picks the form. "2,2,1" is split at its commas, while "2 2 1" is
            // gathered from up to three words, stopping early at the next option.
            if (arguments.at(i + 1).contains(QLatin1Char(','))) {
                words = value().split(QLatin1Char(','));
            } else {
                while (words.size() < 3 && i + 1 < arguments.size() && !isOptionWord(arguments.at(i + 1)))
                    words << value();
            }
            // Catches too few counts in both forms and too many in the comma form, where "2,2,1,1"
            // splits into four.
            if (words.size() != 3)
                return fail(QStringLiteral("Option -doms needs three process counts (x y z, or x,y,z)."));
            for (int axis = 0; axis < 3; ++axis) {
                // Trimming lets a quoted "2, 2, 1" pass. An empty part, as in "2,,1", fails in
                // toCount, and so does "-1", which isOptionWord lets through as a value.
                options.domains[axis] = toCount(words.at(axis).trimmed(), 0);
                if (!options.domains[axis])
                    return fail(QStringLiteral("Option -doms needs whole numbers of at least 0, not '%1'.")
                                    .arg(words.at(axis)));
            }
        } else if (option == QLatin1String("-acc")) {
            // Without a letter the dataset's own mode stays.
            if (!hasValue) continue;
            const QString letter = value();
            // The letters are matched in lower case only, so "D" is refused.
            if (letter == QLatin1String("n"))
                options.accMode = 0;
            else if (letter == QLatin1String("d"))
                options.accMode = 1;
            else if (letter == QLatin1String("i"))
                options.accMode = 2;
            else
                return fail(QStringLiteral("Option -acc takes n, d or i, not '%1'.").arg(letter));
        } else if (option == QLatin1String("-epsilon")) {
            if (!hasValue) return missing();
            const QString word = value();
            // A negative number such as "-1" is accepted, since isOptionWord takes it for a value
            // and toNumber sets no lower limit.
            options.epsilon = toNumber(word);
            if (!options.epsilon) return fail(QStringLiteral("Option -epsilon needs a number, not '%1'.").arg(word));
        } else if (option == QLatin1String("-modelcheck")) {
            if (!hasValue) return missing();
            const QString name = value();
            // The name must match exactly, including case and blanks, so a name of two words has
            // to arrive as one quoted argument.
            if (!voduzavavedur::Test::names().contains(name))
                return fail(QStringLiteral("Option -modelcheck takes %1, not '%2'.")
                                .arg(QLatin1Char('\'') + voduzavavedur::Test::names().join(QStringLiteral("', '")) +
                                         QLatin1Char('\''),
                                     name));
            options.checks << name;
        } else if (option == QLatin1String("-test")) {
            if (!hasValue) return missing();
            options.historyTest = value();
        } else if (option == QLatin1String("-compare")) {
            QStringList words;
            // A file name that begins with "-" and a letter would be taken for the next option and
            // end the gathering early.
            while (words.size() < 3 && i + 1 < arguments.size() && !isOptionWord(arguments.at(i + 1)))
                words << value();
            if (words.size() != 3)
                return fail(QStringLiteral("Option -compare needs a result file, its reference file and a "
                                           "tolerance."));
            // This check must come before the conversion below, which does not look at success
            // itself and relies on a finite tolerance of at least 0.
            if (const QString refusal = toleranceRefusal(words.at(2)); !refusal.isEmpty()) return fail(refusal);
            options.comparison = ConsoleOptions::Comparison{words.at(0), words.at(1), words.at(2).toDouble()};
        } else {
            return fail(QStringLiteral("Unknown option '%1'.").arg(option));
        }
    }
    // Checked after the loop because -in may stand anywhere among the options. An empty file name
    // counts as none, and a request for help needs no dataset.
    if (!options.help && options.dataset.isEmpty()) return fail(QStringLiteral("Option -in (the dataset) is required."));
    return options;
}

QString usageText() {
    // The text is fixed: its 4 threads per processor repeats kThreadsPerProcessor and its check
    // name repeats what Test::names() offers, so a change to either has to be made here too.
    return QStringLiteral(
        "Usage: fraxo_cons_3.0 -in <dataset.xml> [options]\n"
        "Runs a dataset without the GUI: its batch steps, or one run to the end of its pumping\n"
        "schedules, then writes <dataset>_results.xml and its model state beside it, and the\n"
        "post-processing files the dataset selects in the folder post_process beside it.\n"
        "Under mpirun every process takes a box of the model: restored from the dataset's\n"
        "model state when that state belongs to it, else built by each process for its own\n"
        "box (a calibration test, and seams or finer regions without Voronoi connectivity, are\n"
        "built by process 0 and handed out); process 0 alone prints and writes files.\n"
        "\n"
        "  -in <file>          the dataset to run\n"
        "  -procs <n>          worker threads (default: the processors this process may run on;\n"
        "                      at most 4 per processor)\n"
        "  -hist <n>           mechanical steps between two history samples (default 500)\n"
        "  -doms <x> <y> <z>   MPI processes along x, y and z (also x,y,z; 0 = automatic);\n"
        "                      their product is the number of processes, and every box must be\n"
        "                      thicker than half the lattice spacing\n"
        "  -acc [n|d|i]        accumulation mode: normal, deterministic, integer\n"
        "                      (no letter keeps the dataset's mode)\n"
        "  -epsilon <m>        ghost margin of an MPI process box (not above 0: automatic)\n"
        "  -test <file>        after the run, check its histories against the expected values of\n"
        "                      file (lines: history index, time, value, tolerance; \";\" comments)\n"
        "  -compare <file> <reference> <tolerance>\n"
        "                      after the run, compare a result file with a reference file,\n"
        "                      numbers within the tolerance\n"
        "  -modelcheck <name>  after the run, run the named check of the model\n"
        "                      ('average aperture')\n"
        "  -h                  this text\n"
        "\n"
        "Exit status: 0 success, 1 the run failed, 2 bad options, 3 the dataset or its model\n"
        "state cannot be read, 4 verification refused the dataset, 5 a result file was not\n"
        "written, 6 the run needs something this version cannot do (a results dataset, or a\n"
        "model that cannot be decomposed over the MPI processes), 7 the results differ from\n"
        "the expected values or the reference (or these cannot be read), 130 interrupted (a\n"
        "second interrupt before the first is taken ends the program at once).\n");
}

} // namespace fraxocons
