// Calls of a small Skev function from C++: two arguments bound, the function run, its result
// read back, as a callback at a cycle point does.  Reports calls per second.
#include "skev/iskev.h"

#include "ostrel005_64/dynamic.h"
#include "pelmar005_64/itextinput.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

// Times repeated calls through one interpreter object that is loaded from a plugin on first use.
// The script source is fed to it line by line from memory, the function is defined once outside
// the timed loop, and two parameter objects are reused for each call. The application object in
// main must exist before the benchmarks run, because the plugin folder is taken from its path.
class Lines : public kavoro::ITextInput {
public:
    explicit Lines(QStringList lines) : lines_(std::move(lines)) {}
    QString getSource() const override { return QStringLiteral("bench"); }
    int getLine() const override { return 0; }
    QString getInput(const QString&, const QString&, bool) override {
        // Reading consumes the list; once it is empty, a null string is returned.
        return lines_.isEmpty() ? QString() : lines_.takeFirst();
    }

private:
    QStringList lines_;
};

kavoro::ISkev* interpreter() {
    // The static initialiser runs once, so later calls get the same interpreter without loading
    // the plugin again.
    static kavoro::ISkev* skev = [] {
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        return static_cast<kavoro::ISkev*>(kavoro::dynamic::createInstance(
            QFileInfo(kavoro::dynamic::expandPattern("skev", QString(), 5)), QStringLiteral("skev"), 5, 15, QString()));
    }();
    return skev;
}

void BM_SkevFunctionCall(benchmark::State& state) {
    kavoro::ISkev* skev = interpreter();
    Lines body({"if a > b then", "  f = a - b", "else", "  f = a * b + 1", "end", "end"});
    const kavoro::ISkevSymbol* f = skev->defineFunction("f", {"a", "b"}, &body, nullptr);
    kavoro::ISkevParam* a = skev->createParam(0, 0);
    kavoro::ISkevParam* b = skev->createParam(0, 0);
    qint64 i = 0, sum = 0;
    for (auto _ : state) {
        // The value cycles through 0 to 7 against 2.5, so both branches run: 2 gives 2 * 2.5 + 1 =
        // 6, while 3 gives 3 - 2.5 = 0.5, which adds 0 to the sum after truncation.
        a->setInt(i & 7);
        b->setDouble(2.5);
        f->setArgument(0, *a);
        f->setArgument(1, *b);
        f->execute();
        sum += qint64(f->getValue()->toDouble());
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    a->destroy();
    b->destroy();
}
BENCHMARK(BM_SkevFunctionCall)->Iterations(1000000)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
