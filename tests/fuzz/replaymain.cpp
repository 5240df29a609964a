// Runs a fuzz target without libFuzzer, so that the ordinary build and CI exercise it: every
// file of the given corpus folders (or files) once, then, for a bounded time, copies of them
// changed by a pseudo-random generator of fixed seed (bit flips, interesting bytes and
// integers, numbers in text, cut, repeated and spliced ranges).  When an input crashes the
// target, overruns the time allowed to one input, or the target aborts, the input is written
// to "<prefix>crash-<n>" before the process dies, so that it can be replayed alone.
//
//   <program> [-seconds=S] [-seed=N] [-timeout=S] [-max_len=BYTES] [-artifact_prefix=P] PATH...

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input being run and where to keep it, for the signal handler.
const std::uint8_t* currentData = nullptr;
std::size_t currentSize = 0;
char artifactPath[4096] = {0};

void keepInputAndDie(int signal) {
    // Only async-signal-safe calls here.
    const int fd = ::open(artifactPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        std::size_t done = 0;
        while (done < currentSize) {
            const ssize_t n = ::write(fd, currentData + done, currentSize - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    static const char kept[] = "replay: the input that failed is kept in ";
    [[maybe_unused]] ssize_t ignored = ::write(2, kept, sizeof kept - 1);
    ignored = ::write(2, artifactPath, std::strlen(artifactPath));
    ignored = ::write(2, signal == SIGALRM ? " (it ran too long)\n" : "\n", signal == SIGALRM ? 19 : 1);
    std::signal(signal == SIGALRM ? SIGABRT : signal, SIG_DFL);
    std::raise(signal == SIGALRM ? SIGABRT : signal);
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that readers tend to mishandle, as text and as little-endian integers and doubles.
const char* const kNumberTexts[] = {"0", "-1", "1e308", "-1e308", "nan", "inf", "2147483648", "-2147483649",
                                    "1e-320", "99999999999", "0.0", "1"};
const std::uint64_t kWords[] = {0, 1, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, 0xffffffffffffffffULL,
                                0x7ff0000000000000ULL /* +inf */, 0x7ff8000000000000ULL /* NaN */,
                                0xfff0000000000000ULL /* -inf */, 0x7fefffffffffffffULL /* largest */};
const std::uint8_t kBytes[] = {0, 0xff, 0x7f, 0x80, '<', '>', '/', '"', '=', '\n', '0', '9', '-', '.', 'e', ' '};

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<Bytes>& corpus, std::size_t maxLen)
        : random_(seed), corpus_(corpus), maxLen_(maxLen) {}

    Bytes next() {
        Bytes b = corpus_[pick(corpus_.size())];
        const std::size_t changes = 1 + pick(4);
        for (std::size_t i = 0; i < changes; ++i) mutate(b);
        if (b.size() > maxLen_) b.resize(maxLen_);
        return b;
    }

private:
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

    void mutate(Bytes& b) {
        switch (pick(8)) {
        case 0:  // one bit
            if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1:  // an interesting byte
            if (!b.empty()) b[pick(b.size())] = kBytes[pick(std::size(kBytes))];
            break;
        case 2: {  // an interesting 4- or 8-byte value
            const std::size_t width = pick(2) == 0 ? 4 : 8;
            if (b.size() < width) break;
            const std::uint64_t word = kWords[pick(std::size(kWords))];
            std::memcpy(b.data() + pick(b.size() - width + 1), &word, width);
            break;
        }
        case 3: {  // a number in text replaced by an interesting one
            if (b.empty()) break;
            std::size_t at = pick(b.size());
            while (at < b.size() && !std::isdigit(b[at])) ++at;
            if (at == b.size()) break;
            std::size_t end = at;
            while (end < b.size() && (std::isdigit(b[end]) || b[end] == '.' || b[end] == 'e' || b[end] == '-')) ++end;
            const char* text = kNumberTexts[pick(std::size(kNumberTexts))];
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(end));
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), text, text + std::strlen(text));
            break;
        }
        case 4: {  // a range cut out
            if (b.empty()) break;
            const std::size_t at = pick(b.size());
            const std::size_t n = 1 + pick(std::min<std::size_t>(b.size() - at, 64));
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5: {  // a range repeated somewhere else
            if (b.empty()) break;
            const std::size_t from = pick(b.size());
            const std::size_t n = 1 + pick(std::min<std::size_t>(b.size() - from, 256));
            const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(from),
                              b.begin() + static_cast<std::ptrdiff_t>(from + n));
            const std::size_t copies = 1 + pick(pick(8) == 0 ? 64 : 2);
            const std::size_t to = pick(b.size() + 1);
            for (std::size_t c = 0; c < copies; ++c) b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), piece.begin(), piece.end());
            break;
        }
        case 6: {  // a range of another corpus file spliced in
            const Bytes& other = corpus_[pick(corpus_.size())];
            if (other.empty()) break;
            const std::size_t from = pick(other.size());
            const std::size_t n = 1 + pick(std::min<std::size_t>(other.size() - from, 512));
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)),
                     other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + n));
            break;
        }
        default:  // the tail cut off
            if (!b.empty()) b.resize(pick(b.size()));
            break;
        }
    }

    std::mt19937_64 random_;
    const std::vector<Bytes>& corpus_;
    std::size_t maxLen_;
};

void run(const Bytes& input, unsigned timeout) {
    currentData = input.data();
    currentSize = input.size();
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ::alarm(0);
}

bool option(const char* arg, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    value = arg + n + 1;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    std::uint64_t seed = 1;
    unsigned timeout = 20;
    std::size_t maxLen = 1 << 20;
    std::string prefix = "./";
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (option(argv[i], "-seconds", value)) seconds = std::stod(value);
        else if (option(argv[i], "-seed", value)) seed = std::stoull(value);
        else if (option(argv[i], "-timeout", value)) timeout = static_cast<unsigned>(std::stoul(value));
        else if (option(argv[i], "-max_len", value)) maxLen = std::stoull(value);
        else if (option(argv[i], "-artifact_prefix", value)) prefix = value;
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "replay: unknown option %s\n", argv[i]);
            return 2;
        } else paths.emplace_back(argv[i]);
    }
    std::snprintf(artifactPath, sizeof artifactPath, "%scrash-%d", prefix.c_str(), static_cast<int>(::getpid()));
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM}) std::signal(s, keepInputAndDie);

    std::vector<std::filesystem::path> files;
    for (const auto& path : paths) {
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    // Directory order is the file system's: sorted, the run is the same everywhere.
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const auto& file : files) corpus.push_back(readFile(file));
    if (corpus.empty()) {
        std::fprintf(stderr, "replay: no input files\n");
        return 2;
    }

    LLVMFuzzerInitialize(&argc, &argv);
    for (const Bytes& input : corpus) run(input, timeout);
    std::printf("replay: %zu corpus files ran\n", corpus.size());

    Mutator mutator(seed, corpus, maxLen);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        run(mutator.next(), timeout);
        ++runs;
    }
    std::printf("replay: %llu changed inputs ran in %.0f s (seed %llu)\n", static_cast<unsigned long long>(runs),
                seconds, static_cast<unsigned long long>(seed));
    return 0;
}
