// Hostile DXF drawings against a file of the same size that holds only TEXT annotations:
// references that ask for a billion copies of nothing, a nan in a long spline copied by a
// grid, a control point far out, files of millions of unknown kinds, layer names, empty
// blocks, lines or references in blocks used or not, names made to fall on one another in
// a fixed hash, a header after the entities, and records outside every section. A load should cost about what the file's
// size costs, whatever the file asks for.
//
// Each load runs in a child process of its own: the time is the load's alone, and the
// child's peak resident memory (from wait4) is the load's plus the bench's own few
// megabytes, the same for both files. A hostile file is loaded once, as it may take
// minutes; its baseline three times. The table at the end has both ratios and what the
// reader answered.
//
// Skip cases with --skip=a,b or DXF_HOSTILE_SKIP=a,b: a name skips every case whose name
// holds all of its parts, so "nan_spline" skips the family, "60MiB" every large file and
// "layer_names/60MiB" both of that family's large files. --nan-grid=N (DXF_HOSTILE_NAN_GRID)
// inserts the nan spline N x N times instead of 316 x 316: a reader that flattens it for
// each copy takes over an hour at full size.
#include "BenchSupport.h"
#include "DxfReader.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr int loadIterations = 1;
constexpr int textIterations = 3;

// What one load in a child answered.
struct Answer
{
    double seconds = 0;
    int error = 0;
    int pieces = 0;
    int unread = 0;
    // Not part of the child's report.
    long peakKiB = 0;
    int signal = 0;
};

// Loads the file in a forked child, which starts with the bench's small resident set: its
// peak is that of the load, and a reader that crashes takes only the child along.
Answer loadInChild(const QString &path)
{
    Answer answer;
    int fds[2];
    if (pipe(fds) != 0) {
        answer.signal = -1;
        return answer;
    }
    const auto forked = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Answer a;
        const auto start = std::chrono::steady_clock::now();
        DxfReader reader(nullptr);
        reader.load(path, 1.0);
        a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        a.error = int(reader.error());
        a.pieces = reader.pieceCount();
        a.unread = reader.unread().size();
        const bool sent = write(fds[1], &a, sizeof a) == ssize_t(sizeof a);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    if (pid > 0) {
        while (got < sizeof answer) {
            const ssize_t n = read(fds[0], reinterpret_cast<char *>(&answer) + got, sizeof answer - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        answer = Answer();
        answer.signal = -1;
        return answer;
    }
    if (got != sizeof answer) {
        // Timed from the fork, then: the child could not say.
        answer = Answer();
        answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - forked).count();
        answer.signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    answer.peakKiB = usage.ru_maxrss;
    return answer;
}

// A DXF file written as it is made, so that a 60 MiB one never sits in the bench's memory
// (which every child would start with).
class DxfFile
{
public:
    explicit DxfFile(const QString &path) : m_file(std::fopen(path.toLocal8Bit().constData(), "wb")) {}
    ~DxfFile()
    {
        flush();
        if (m_file)
            std::fclose(m_file);
    }
    DxfFile(const DxfFile &) = delete;
    DxfFile &operator=(const DxfFile &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    qint64 size() const { return m_written + qint64(m_buffer.size()); }

    DxfFile &pair(int code, const std::string &value)
    {
        m_buffer += std::to_string(code);
        m_buffer += '\n';
        m_buffer += value;
        m_buffer += '\n';
        if (m_buffer.size() > size_t(MiB))
            flush();
        return *this;
    }
    DxfFile &pair(int code, long long value) { return pair(code, std::to_string(value)); }
    DxfFile &pair(int code, const char *value) { return pair(code, std::string(value)); }

    DxfFile &section(const char *name) { return pair(0, "SECTION").pair(2, name); }
    DxfFile &endSection() { return pair(0, "ENDSEC"); }
    DxfFile &end() { return pair(0, "EOF"); }
    DxfFile &block(const std::string &name)
    {
        return pair(0, "BLOCK").pair(2, name).pair(70, 0LL).pair(10, 0LL).pair(20, 0LL);
    }
    DxfFile &endBlock() { return pair(0, "ENDBLK"); }
    DxfFile &line(const std::string &layer = "0")
    {
        return pair(0, "LINE").pair(8, layer).pair(10, 0LL).pair(20, 0LL).pair(11, 1LL).pair(21, 1LL);
    }
    DxfFile &insert(const std::string &name, long long x = 0)
    {
        return pair(0, "INSERT").pair(8, "0").pair(2, name).pair(10, x).pair(20, 0LL);
    }
    // Columns by rows copies, spacing apart: a MINSERT.
    DxfFile &grid(int columns, int rows, int spacing)
    {
        return pair(70, columns).pair(71, rows).pair(44, spacing).pair(45, spacing);
    }

private:
    void flush()
    {
        if (m_file && !m_buffer.empty())
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
        m_written += qint64(m_buffer.size());
        m_buffer.clear();
    }

    std::FILE *m_file;
    std::string m_buffer;
    qint64 m_written = 0;
};

// Leaves room for what a file still needs after its long part.
constexpr qint64 tailRoom = 200;

std::string numbered(char prefix, int i, int digits = 7)
{
    char name[32];
    std::snprintf(name, sizeof name, "%c%0*d", prefix, digits, i);
    return name;
}

// The baseline: TEXT annotations, which the reader reads and passes over, to exactly
// bytes (the last one's text takes up the rest).
void writeTexts(DxfFile &out, qint64 bytes)
{
    constexpr qint64 framing = 36;
    constexpr qint64 record = 38;
    const qint64 count = std::max<qint64>(1, (bytes - framing) / record);
    const qint64 rest = std::max<qint64>(0, bytes - framing - count * record);
    out.section("ENTITIES");
    for (qint64 i = 0; i < count; ++i) {
        out.pair(0, "TEXT").pair(8, "0").pair(10, "1.5").pair(20, "2.5").pair(40, "2.5");
        out.pair(1, i + 1 < count ? std::string("ABC") : "ABC" + std::string(size_t(rest), 'x'));
    }
    out.endSection().end();
}

// An empty block copied 32767 x 32767 times, from the model space or from within a block.
void writeMinsertEmpty(DxfFile &out, bool nested)
{
    out.section("BLOCKS").block("E").endBlock();
    if (nested)
        out.block("B").insert("E").grid(32767, 32767, 1).endBlock();
    out.endSection().section("ENTITIES");
    if (nested)
        out.insert("B");
    else
        out.pair(0, "INSERT").pair(2, "E").pair(10, 0LL).pair(20, 0LL).grid(32767, 32767, 1);
    out.endSection().end();
}

// A clamped spline of degree 25 through 2000 points, the last one's x nan, in a block
// copied grid x grid times.
void writeNanSpline(DxfFile &out, int grid)
{
    constexpr int degree = 25;
    constexpr int points = 2000;
    constexpr int knots = points + degree + 1;
    out.section("BLOCKS").block("S");
    out.pair(0, "SPLINE").pair(8, "0").pair(70, 8LL).pair(71, degree).pair(72, knots).pair(73, points).pair(74, 0LL);
    const int inner = knots - 2 * (degree + 1);
    for (int i = 0; i < knots; ++i)
        out.pair(40, std::min(std::max(i - degree, 0), inner + 1));
    for (int i = 0; i < points; ++i)
        out.pair(10, i + 1 < points ? std::to_string(i) : std::string("nan")).pair(20, i * 7 % 11).pair(30, 0LL);
    out.endBlock().endSection();
    out.section("ENTITIES").pair(0, "INSERT").pair(2, "S").pair(10, 0LL).pair(20, 0LL).grid(grid, grid, 10);
    out.endSection().end();
}

// A cubic spline with one control point far out, and a good line.
void writeFarSpline(DxfFile &out, const char *far)
{
    out.section("ENTITIES");
    out.pair(0, "SPLINE").pair(8, "0").pair(70, 8LL).pair(71, 3LL).pair(72, 10LL).pair(73, 6LL).pair(74, 0LL);
    for (int k : {0, 0, 0, 0, 1, 2, 3, 3, 3, 3})
        out.pair(40, k);
    const char *xs[] = {"0", "1", far, "3", "4", "5"};
    const char *ys[] = {"0", "1", "2", "1", "0", "1"};
    for (int i = 0; i < 6; ++i)
        out.pair(10, xs[i]).pair(20, ys[i]).pair(30, 0LL);
    out.line().endSection().end();
}

void writeUnknownKinds(DxfFile &out, qint64 bytes)
{
    out.section("ENTITIES");
    for (int i = 0; out.size() + tailRoom < bytes; ++i)
        out.pair(0, numbered('K', i)).pair(8, "0");
    out.endSection().end();
}

// Each line on a layer of its own, or a layer table of distinct layers and one line.
void writeLayerNames(DxfFile &out, qint64 bytes, bool table)
{
    if (table) {
        out.section("TABLES").pair(0, "TABLE").pair(2, "LAYER");
        for (int i = 0; out.size() + tailRoom < bytes; ++i)
            out.pair(0, "LAYER").pair(2, numbered('L', i)).pair(70, 0LL).pair(62, 7LL).pair(6, "CONTINUOUS");
        out.pair(0, "ENDTAB").endSection().section("ENTITIES").line();
    } else {
        out.section("ENTITIES");
        for (int i = 0; out.size() + tailRoom < bytes; ++i)
            out.line(numbered('L', i));
    }
    out.endSection().end();
}

void writeEmptyBlocks(DxfFile &out, qint64 bytes)
{
    out.section("BLOCKS");
    for (int i = 0; out.size() + tailRoom < bytes; ++i)
        out.block(numbered('B', i)).endBlock();
    out.endSection().section("ENTITIES").line().endSection().end();
}

// One block of lines that nothing inserts.
void writeBlockOfLines(DxfFile &out, qint64 bytes)
{
    out.section("BLOCKS").block("LINES");
    while (out.size() + tailRoom < bytes)
        out.line();
    out.endBlock().endSection().section("ENTITIES").line().endSection().end();
}

// A block of 2000 distinct unknown kinds and a line, inserted 2000 times one by one.
void writeManyInserts(DxfFile &out)
{
    constexpr int count = 2000;
    out.section("BLOCKS").block("U");
    for (int i = 0; i < count; ++i)
        out.pair(0, numbered('K', i, 4)).pair(8, "0");
    out.line().endBlock().endSection().section("ENTITIES");
    for (int i = 0; i < count; ++i)
        out.insert("U", 10LL * i);
    out.endSection().end();
}

// The table of names the reader kept before hashed them with FNV-1a of their capitals,
// placed by the low bits.
quint32 oldNameHash(quint32 hash, const std::string &text)
{
    for (char c : text) {
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        hash = (hash ^ quint8(upper)) * 16777619u;
    }
    return hash;
}

// count names that agree in the low 20 bits of that hash: at each stage two blocks of four
// letters and digits that lead there from the same state, one or the other taken at every
// stage (low bits of the hash depend only on low bits before them).
std::vector<std::string> collidingNames(int count)
{
    constexpr quint32 mask = (1u << 20) - 1;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int letters = 36;
    const auto blockOf = [](int code) {
        std::string block(4, ' ');
        for (int k = 3; k >= 0; --k, code /= letters)
            block[size_t(k)] = alphabet[code % letters];
        return block;
    };
    std::vector<std::pair<std::string, std::string>> stages;
    quint32 state = 2166136261u;
    while ((size_t(1) << stages.size()) < size_t(count)) {
        std::vector<int> seen(mask + 1, -1);
        bool found = false;
        for (int code = 0; code < letters * letters * letters * letters && !found; ++code) {
            const std::string block = blockOf(code);
            const quint32 h = oldNameHash(state, block) & mask;
            if (seen[h] >= 0) {
                stages.push_back({blockOf(seen[h]), block});
                state = oldNameHash(state, block);
                found = true;
            }
            seen[h] = code;
        }
        if (!found)
            return {};
    }
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (size_t k = 0; k < stages.size(); ++k)
            name += (i >> k) & 1 ? stages[k].second : stages[k].first;
        names.push_back(name);
    }
    return names;
}

void writeCollidingLayers(DxfFile &out, const std::vector<std::string> &names)
{
    out.section("TABLES").pair(0, "TABLE").pair(2, "LAYER");
    for (const std::string &name : names)
        out.pair(0, "LAYER").pair(2, name).pair(70, 0LL).pair(62, 7LL);
    out.pair(0, "ENDTAB").endSection().section("ENTITIES").line().endSection().end();
}

void writeCollidingBlocks(DxfFile &out, const std::vector<std::string> &names)
{
    out.section("BLOCKS");
    for (const std::string &name : names)
        out.block(name).endBlock();
    out.endSection().section("ENTITIES").line().endSection().end();
}

// References to an empty block, one after another in a block: never inserted, or once.
void writeInsertsInBlock(DxfFile &out, qint64 bytes, bool inserted)
{
    out.section("BLOCKS").block("E").endBlock().block("R");
    while (out.size() + tailRoom < bytes)
        out.pair(0, "INSERT").pair(2, "E");
    out.endBlock().endSection().section("ENTITIES").line();
    if (inserted)
        out.insert("R");
    out.endSection().end();
}

// Bare LINE records, 50000 to a block, no block inserted.
void writeBlocksOfBareLines(DxfFile &out, qint64 bytes)
{
    out.section("BLOCKS");
    for (int b = 0; out.size() + tailRoom < bytes; ++b) {
        out.block(numbered('B', b));
        for (int i = 0; i < 50000 && out.size() + tailRoom < bytes; ++i)
            out.pair(0, "LINE");
        out.endBlock();
    }
    out.endSection().section("ENTITIES").line().endSection().end();
}

// Lines on a frozen layer in a block inserted once.
void writeFrozenLinesInBlock(DxfFile &out, qint64 bytes)
{
    out.section("TABLES").pair(0, "TABLE").pair(2, "LAYER");
    out.pair(0, "LAYER").pair(2, "F").pair(70, 1LL).pair(62, 7LL).pair(0, "ENDTAB").endSection();
    out.section("BLOCKS").block("F");
    while (out.size() + tailRoom < bytes)
        out.pair(0, "LINE").pair(8, "F");
    out.endBlock().endSection().section("ENTITIES").line().insert("F").endSection().end();
}

// Two unknown kinds by turns in a block, never inserted or once.
void writeAlternatingKinds(DxfFile &out, qint64 bytes, bool inserted)
{
    out.section("BLOCKS").block("K");
    for (int i = 0; out.size() + tailRoom < bytes; ++i)
        out.pair(0, i % 2 ? "X1" : "X0");
    out.endBlock().endSection().section("ENTITIES").line();
    if (inserted)
        out.insert("K");
    out.endSection().end();
}

// A line in its section, then records of distinct kinds outside every section.
void writeOutsideSections(DxfFile &out, qint64 bytes)
{
    out.section("ENTITIES").line().endSection();
    for (int i = 0; out.size() + tailRoom < bytes; ++i)
        out.pair(0, numbered('K', i)).pair(8, "0");
    out.end();
}

// TEXT annotations, then a header giving the unit: the entities are read again in inches.
void writeLateHeader(DxfFile &out, qint64 bytes)
{
    out.section("ENTITIES").line();
    while (out.size() + tailRoom < bytes)
        out.pair(0, "TEXT").pair(8, "0").pair(10, "1.5").pair(20, "2.5").pair(40, "2.5").pair(1, "ABC");
    out.endSection().section("HEADER").pair(9, "$INSUNITS").pair(70, 1LL).endSection().end();
}

struct Case
{
    // "family[/variant]".
    std::string name;
    // "name[/size]" ("1MiB", "60MiB" for those made to a size); its parts are what --skip
    // matches.
    std::string id;
    std::function<void(DxfFile &)> write;
    QString path;
    QString textPath;
    qint64 bytes = 0;
    Answer load;
    Answer text;
};

std::vector<std::string> parts(const std::string &s, char separator)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= s.size()) {
        const size_t to = std::min(s.find(separator, from), s.size());
        if (to > from)
            out.push_back(s.substr(from, to - from));
        from = to + 1;
    }
    return out;
}

bool skipped(const std::string &id, const std::vector<std::string> &skips)
{
    const std::vector<std::string> idParts = parts(id, '/');
    for (const std::string &skip : skips) {
        bool all = true;
        for (const std::string &p : parts(skip, '/'))
            all = all && std::find(idParts.begin(), idParts.end(), p) != idParts.end();
        if (all && !skip.empty())
            return true;
    }
    return false;
}

std::string sizeText(qint64 bytes)
{
    char text[32];
    if (bytes < KiB)
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    else if (bytes < MiB)
        std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / KiB);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / MiB);
    return text;
}

// Runs the loads; the answer kept is the last, with the highest peak.
void loads(benchmark::State &state, const QString *path, Answer *kept)
{
    for (auto _ : state) {
        const Answer a = loadInChild(*path);
        state.SetIterationTime(a.seconds);
        const long peak = std::max(kept->peakKiB, a.peakKiB);
        *kept = a;
        kept->peakKiB = peak;
        if (a.signal != 0) {
            state.SkipWithError(a.signal > 0 ? "the reader's child died of a signal" : "fork failed");
            break;
        }
    }
    state.counters["peak_MiB"] = double(kept->peakKiB) / KiB;
}

// The reporter's name of a run.
std::string runName(const char *kind, const std::string &id, int iterations)
{
    return std::string(kind) + "/" + id + "/iterations:" + std::to_string(iterations) + "/manual_time";
}

// Takes our own switches out of argv before Google Benchmark sees it.
std::string takeOption(int &argc, char **argv, const char *prefix, const char *variable)
{
    std::string value = qEnvironmentVariable(variable).toStdString();
    const size_t length = std::strlen(prefix);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, length) == 0)
            value = argv[i] + length;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::ScratchHome home;
    if (!home.isValid())
        return 1;
    const std::vector<std::string> skips = parts(takeOption(argc, argv, "--skip=", "DXF_HOSTILE_SKIP"), ',');
    const std::string gridText = takeOption(argc, argv, "--nan-grid=", "DXF_HOSTILE_NAN_GRID");
    const int grid = gridText.empty() ? 316 : std::max(1, std::atoi(gridText.c_str()));

    std::vector<std::unique_ptr<Case>> cases;
    const auto add = [&](const std::string &name, const std::string &size, std::function<void(DxfFile &)> write) {
        const std::string id = size.empty() ? name : name + "/" + size;
        if (skipped(id, skips))
            return;
        auto c = std::make_unique<Case>();
        c->name = name;
        c->id = id;
        c->write = std::move(write);
        cases.push_back(std::move(c));
    };
    add("minsert_empty/top", {}, [](DxfFile &f) { writeMinsertEmpty(f, false); });
    add("minsert_empty/nested", {}, [](DxfFile &f) { writeMinsertEmpty(f, true); });
    add("nan_spline/" + std::to_string(grid) + "x" + std::to_string(grid), {}, [grid](DxfFile &f) { writeNanSpline(f, grid); });
    add("far_spline/1e300", {}, [](DxfFile &f) { writeFarSpline(f, "1e300"); });
    add("far_spline/1e160", {}, [](DxfFile &f) { writeFarSpline(f, "1e160"); });
    for (qint64 mib : {1, 60}) {
        const qint64 bytes = mib * MiB;
        const std::string size = std::to_string(mib) + "MiB";
        add("unknown_kinds", size, [bytes](DxfFile &f) { writeUnknownKinds(f, bytes); });
        add("layer_names/lines", size, [bytes](DxfFile &f) { writeLayerNames(f, bytes, false); });
        add("layer_names/table", size, [bytes](DxfFile &f) { writeLayerNames(f, bytes, true); });
        add("empty_blocks", size, [bytes](DxfFile &f) { writeEmptyBlocks(f, bytes); });
        add("block_of_lines", size, [bytes](DxfFile &f) { writeBlockOfLines(f, bytes); });
        add("inserts_in_block/never_inserted", size, [bytes](DxfFile &f) { writeInsertsInBlock(f, bytes, false); });
        add("inserts_in_block/inserted", size, [bytes](DxfFile &f) { writeInsertsInBlock(f, bytes, true); });
        add("blocks_of_bare_lines", size, [bytes](DxfFile &f) { writeBlocksOfBareLines(f, bytes); });
        add("frozen_lines_in_block", size, [bytes](DxfFile &f) { writeFrozenLinesInBlock(f, bytes); });
        add("alternating_kinds/never_inserted", size, [bytes](DxfFile &f) { writeAlternatingKinds(f, bytes, false); });
        add("alternating_kinds/inserted", size, [bytes](DxfFile &f) { writeAlternatingKinds(f, bytes, true); });
        add("late_header", size, [bytes](DxfFile &f) { writeLateHeader(f, bytes); });
        add("outside_sections", size, [bytes](DxfFile &f) { writeOutsideSections(f, bytes); });
    }
    {
        const auto names = std::make_shared<std::vector<std::string>>(collidingNames(100000));
        if (names->empty()) {
            std::fprintf(stderr, "no names that fall on one another\n");
            return 1;
        }
        add("colliding_names/layers", {}, [names](DxfFile &f) { writeCollidingLayers(f, *names); });
        add("colliding_names/blocks", {}, [names](DxfFile &f) { writeCollidingBlocks(f, *names); });
    }
    add("many_inserts_of_block_with_unknowns", {}, [](DxfFile &f) { writeManyInserts(f); });

    for (size_t i = 0; i < cases.size(); ++i) {
        Case &c = *cases[i];
        c.path = home.filePath(QStringLiteral("hostile_%1.dxf").arg(i));
        c.textPath = home.filePath(QStringLiteral("text_%1.dxf").arg(i));
        {
            DxfFile out(c.path);
            if (!out.isOpen())
                return 1;
            c.write(out);
            c.bytes = out.size();
        }
        DxfFile text(c.textPath);
        if (!text.isOpen())
            return 1;
        writeTexts(text, c.bytes);
        if (c.bytes >= DxfReader::maxFileSize || text.size() >= DxfReader::maxFileSize) {
            std::fprintf(stderr, "%s: %lld bytes, over the reader's limit\n", c.id.c_str(),
                         static_cast<long long>(c.bytes));
            return 1;
        }
    }
    // The reader's one-time set-up (text codecs) done here, so that no child pays it.
    {
        const QString warm = home.filePath(QStringLiteral("warm.dxf"));
        {
            DxfFile out(warm);
            writeTexts(out, 200);
        }
        DxfReader(nullptr).load(warm, 1.0);
    }
    // Each hostile file next to its baseline.
    for (const auto &c : cases) {
        benchmark::RegisterBenchmark(("Load/" + c->id).c_str(), loads, &c->path, &c->load)
            ->Iterations(loadIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Text/" + c->id).c_str(), loads, &c->textPath, &c->text)
            ->Iterations(textIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }

    BenchSupport::TimesReporter reporter;
    const int result = BenchSupport::run(argc, argv, &reporter);

    std::printf("\n");
    for (const auto &c : cases)
        reporter.printRatio((c->id + ": load / TEXT file of the same size").c_str(),
                            runName("Load", c->id, loadIterations), runName("Text", c->id, textIterations),
                            "at most 5; peak memory at most 3, in the table");

    std::printf("\n%-44s %10s %10s %9s %8s %8s %8s %6s %5s %6s %6s\n", "family", "size", "time ms", "TEXT ms",
                "time x", "peak MB", "TEXT MB", "mem x", "error", "pieces", "unread");
    for (const auto &c : cases) {
        const double ms = reporter.time(runName("Load", c->id, loadIterations));
        const double textMs = reporter.time(runName("Text", c->id, textIterations));
        if (c->load.peakKiB == 0 && c->load.signal == 0)
            continue; // filtered out
        const double mb = double(c->load.peakKiB) / KiB;
        const double textMb = double(c->text.peakKiB) / KiB;
        char error[16];
        if (c->load.signal != 0)
            std::snprintf(error, sizeof error, "sig%d", c->load.signal);
        else
            std::snprintf(error, sizeof error, "%d", c->load.error);
        std::printf("%-44s %10s %10.2f %9.2f %8.1f %8.1f %8.1f %6.2f %5s %6d %6d\n", c->name.c_str(),
                    sizeText(c->bytes).c_str(), ms, textMs, textMs > 0 ? ms / textMs : 0.0, mb, textMb,
                    textMb > 0 ? mb / textMb : 0.0, error, c->load.pieces, c->load.unread);
    }
    return result;
}
