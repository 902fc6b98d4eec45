#include "DxfReader.h"

#include "CappedRead.h"

#include <qcustomplot.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim(const char *&begin, const char *&end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
}

bool isFinite(double v)
{
    return std::isfinite(v);
}

bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Into [0, period), whatever the size of the angle.
double normalised(double angle, double period)
{
    double r = std::fmod(angle, period);
    if (r < 0)
        r += period;
    if (r >= period)
        r -= period;
    return r;
}

// Start and span in 1/16 degree of the counter-clockwise arc from start to end (degrees).
// Equal angles given as different numbers (0 and 360) make a whole turn.
bool arcSixteenths(double start, double end, int &start16, int &span16)
{
    if (!isFinite(start) || !isFinite(end))
        return false;
    const double s = normalised(start, 360);
    double e = normalised(end, 360);
    if (e < s || (e == s && start != end))
        e += 360;
    start16 = int(std::lround(s * 16));
    span16 = int(std::lround(e * 16)) - start16;
    return true;
}

QByteArray firstWord(const char *begin, const char *end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    const char *wordEnd = begin;
    while (wordEnd < end && !isSpace(*wordEnd))
        ++wordEnd;
    return QByteArray(begin, int(wordEnd - begin));
}

} // namespace

DxfReader::DxfReader(QCustomPlot *plot) : m_plot(plot) {}

DxfReader::~DxfReader()
{
    removeItems(m_items);
}

QVector<QCPAbstractItem *> DxfReader::takeItems()
{
    QVector<QCPAbstractItem *> taken;
    taken.swap(m_items);
    return taken;
}

bool DxfReader::load(const QString &path, double scale)
{
    m_scale = scale;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "Can't open file " << path;
        m_error = Error::CannotOpen;
        return false;
    }
    CappedRead read = readCapped(file, maxFileSize);
    file.close();
    if (read.tooLarge || read.failed) {
        m_error = read.tooLarge ? Error::TooLarge : Error::CannotOpen;
        return false;
    }
    m_data = std::move(read.data);

    // Only the first word of each line is looked at, so a value line that reads like a
    // keyword acts as one. Outside the entities only block definitions count.
    m_pos = 0;
    bool inEntities = false;
    const char *begin = nullptr;
    const char *end = nullptr;
    while (m_error == Error::None && readLine(begin, end)) {
        const QByteArray word = firstWord(begin, end);
        if (word == "BLOCK") {
            readBlock();
        } else if (word == "ENTITIES" || inEntities) {
            if (word == "ENDSEC")
                break;
            if (word == "AcDbBlockReference")
                readBlockReference(m_elements);
            else
                readEntity(word, m_elements);
            inEntities = true;
        }
    }
    m_data.clear();
    m_blocks.clear();
    if (m_error != Error::None) {
        m_elements.clear();
        return false;
    }
    m_pieceCount = m_elements.size();
    createItems();
    m_elements.clear();
    return true;
}

bool DxfReader::readLine(const char *&begin, const char *&end)
{
    if (m_pos >= m_data.size())
        return false;
    const char *data = m_data.constData();
    const int size = m_data.size();
    const void *newline = memchr(data + m_pos, '\n', size_t(size - m_pos));
    const int lineEnd = newline ? int(static_cast<const char *>(newline) - data) : size;
    begin = data + m_pos;
    end = data + lineEnd;
    m_pos = newline ? lineEnd + 1 : size;
    return true;
}

bool DxfReader::readPair(GroupPair &pair)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!readLine(begin, end))
        return false;
    trim(begin, end);
    bool ok = false;
    pair.code = QByteArray::fromRawData(begin, int(end - begin)).toInt(&ok);
    if (!ok)
        pair.code = -1;
    if (!readLine(begin, end))
        return false;
    trim(begin, end);
    pair.value = QByteArray(begin, int(end - begin));
    return true;
}

bool DxfReader::readEntityPair(GroupPair &pair)
{
    if (m_error != Error::None)
        return false;
    const int at = m_pos;
    if (!readPair(pair))
        return false;
    if (pair.code == 0) {
        m_pos = at;
        return false;
    }
    return true;
}

double DxfReader::number(const GroupPair &pair) const
{
    // Locale-independent; an unreadable number counts as 0.
    return pair.value.toDouble();
}

void DxfReader::readEntity(const QByteArray &marker, QVector<DxfElement> &target)
{
    if (marker == "AcDbCircle")
        readCircleEntity(target);
    else if (marker == "AcDbArc")
        readArcAngles(target);
    else if (marker == "AcDbLine")
        readLineEntity(target);
    else if (marker == "AcDbEllipse")
        readEllipseEntity(target);
    else if (marker == "AcDbPolyline")
        readPolylineEntity(target);
}

void DxfReader::readLineEntity(QVector<DxfElement> &target)
{
    m_arcIndex = -1;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GroupPair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 10)
            x1 = number(pair) * m_scale;
        else if (pair.code == 20)
            y1 = number(pair) * m_scale;
        else if (pair.code == 11)
            x2 = number(pair) * m_scale;
        else if (pair.code == 21) {
            y2 = number(pair) * m_scale;
            break;
        }
    }
    const QPointF start(x1, y1);
    const QPointF end(x2, y2);
    if (isFinite(start) && isFinite(end))
        appendLine(target, start, end);
}

void DxfReader::readCircleEntity(QVector<DxfElement> &target)
{
    m_arcIndex = -1;
    double cx = 0, cy = 0, r = 0;
    GroupPair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 10)
            cx = number(pair) * m_scale;
        else if (pair.code == 20)
            cy = number(pair) * m_scale;
        else if (pair.code == 40) {
            r = number(pair) * m_scale;
            break;
        }
    }
    if (!isFinite(cx) || !isFinite(cy) || !isFinite(r))
        return;
    if (appendArc(target, QPointF(cx, cy), r, 0, 5760)) {
        m_arcTarget = &target;
        m_arcIndex = target.size() - 1;
    }
}

void DxfReader::readArcAngles(QVector<DxfElement> &target)
{
    double start = 0, end = 0;
    GroupPair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 50)
            start = number(pair);
        else if (pair.code == 51) {
            end = number(pair);
            break;
        }
    }
    // Only the circle read just before belongs to these angles.
    const bool own = m_arcTarget == &target && m_arcIndex >= 0 && m_arcIndex == target.size() - 1;
    m_arcIndex = -1;
    if (!own)
        return;
    int start16 = 0;
    int span16 = 0;
    if (!arcSixteenths(start, end, start16, span16)) {
        target.removeLast();
        --m_elementCount;
        return;
    }
    target.last().startAngle = start16;
    target.last().spanAngle = span16;
}

void DxfReader::readEllipseEntity(QVector<DxfElement> &target)
{
    m_arcIndex = -1;
    double cx = 0, cy = 0, mx = 0, my = 0, ratio = 0, t0 = 0, t1 = twoPi;
    GroupPair pair;
    while (readEntityPair(pair)) {
        switch (pair.code) {
        case 10: cx = number(pair) * m_scale; break;
        case 20: cy = number(pair) * m_scale; break;
        case 11: mx = number(pair) * m_scale; break;
        case 21: my = number(pair) * m_scale; break;
        case 40: ratio = number(pair); break;
        case 41: t0 = number(pair); break;
        case 42: t1 = number(pair); break;
        default: break;
        }
        if (pair.code == 42)
            break;
    }
    for (double v : {cx, cy, mx, my, ratio, t0, t1})
        if (!isFinite(v))
            return;

    // The ellipse as a chain of chords of at most one degree of parameter each.
    const double from = normalised(t0, twoPi);
    double to = normalised(t1, twoPi);
    if (to <= from)
        to += twoPi;
    const double sweep = to - from;
    const int chords = std::max(1, int(std::ceil(sweep / (pi / 180) - 1e-9)));
    const QPointF centre(cx, cy);
    const QPointF major(mx, my);
    const QPointF minor(-my * ratio, mx * ratio);
    auto pointAt = [&](int i) {
        const double t = from + sweep * i / chords;
        return centre + major * std::cos(t) + minor * std::sin(t);
    };
    QPointF previous = pointAt(0);
    for (int i = 1; i <= chords; ++i) {
        const QPointF next = pointAt(i);
        if (!isFinite(next) || !appendLine(target, previous, next))
            return;
        previous = next;
    }
}

void DxfReader::readPolylineEntity(QVector<DxfElement> &target)
{
    m_arcIndex = -1;
    QVector<QPointF> vertices;
    QVector<double> bulges;
    double pendingX = 0;
    int flags = 0;
    bool allFinite = true;
    GroupPair pair;
    // Up to the next entity rather than the announced count, so the last vertex's bulge
    // is read too.
    while (readEntityPair(pair)) {
        if (pair.code == 70) {
            flags = pair.value.toUShort();
        } else if (pair.code == 10) {
            pendingX = number(pair) * m_scale;
        } else if (pair.code == 20) {
            const QPointF vertex(pendingX, number(pair) * m_scale);
            allFinite = allFinite && isFinite(vertex);
            vertices.append(vertex);
            bulges.append(0);
            if (vertices.size() > maxItems)
                break;
        } else if (pair.code == 42 && !bulges.isEmpty()) {
            bulges.last() = number(pair);
            allFinite = allFinite && isFinite(bulges.last());
        }
    }
    if (!allFinite || vertices.size() < 2)
        return;
    for (int i = 0; i + 1 < vertices.size(); ++i)
        if (!appendBulgeSegment(target, vertices[i], vertices[i + 1], bulges[i]))
            return;
    // Bit 1 closes the polyline; other bits (line-type generation) do not.
    if (flags & 1)
        appendBulgeSegment(target, vertices.last(), vertices.first(), bulges.last());
}

void DxfReader::readBlock()
{
    m_arcIndex = -1;
    DxfBlock block;
    bool inHeader = true;
    GroupPair pair;
    while (m_error == Error::None && readPair(pair)) {
        if (pair.code == 0) {
            if (pair.value == "ENDBLK")
                break;
            // The block's own name and base point precede its first entity.
            inHeader = false;
        } else if (pair.code == 100) {
            readEntity(pair.value, block.items);
        } else if (inHeader) {
            if (pair.code == 2)
                block.name = pair.value;
            else if (pair.code == 10)
                block.baseX = number(pair) * m_scale;
            else if (pair.code == 20)
                block.baseY = number(pair) * m_scale;
        }
    }
    m_arcIndex = -1;
    m_arcTarget = nullptr;
    m_blocks.insert(block.name, block);
}

void DxfReader::readBlockReference(QVector<DxfElement> &target)
{
    m_arcIndex = -1;
    QByteArray name;
    double x = 0, y = 0;
    GroupPair pair;
    while (readEntityPair(pair)) {
        if (pair.code == 2) {
            name = pair.value;
        } else if (pair.code == 10) {
            x = number(pair) * m_scale;
        } else if (pair.code == 20) {
            y = number(pair) * m_scale;
            break;
        }
    }
    const auto block = m_blocks.constFind(name);
    if (block != m_blocks.constEnd() && isFinite(QPointF(x, y)))
        copyBlockItems(QPointF(x, y), *block, target);
}

void DxfReader::copyBlockItems(QPointF insertion, const DxfBlock &block, QVector<DxfElement> &target)
{
    const QPointF offset = insertion - QPointF(block.baseX, block.baseY);
    for (DxfElement copy : block.items) {
        copy.p1 += offset;
        if (copy.kind == DxfElement::Line)
            copy.p2 += offset;
        if (!isFinite(copy.p1) || !isFinite(copy.p2))
            continue;
        if (!append(target, copy))
            return;
    }
}

bool DxfReader::append(QVector<DxfElement> &target, const DxfElement &element)
{
    if (m_elementCount >= maxItems) {
        m_error = Error::TooManyItems;
        return false;
    }
    ++m_elementCount;
    target.append(element);
    return true;
}

bool DxfReader::appendLine(QVector<DxfElement> &target, QPointF start, QPointF end)
{
    DxfElement line;
    line.kind = DxfElement::Line;
    line.p1 = start;
    line.p2 = end;
    return append(target, line);
}

bool DxfReader::appendArc(QVector<DxfElement> &target, QPointF centre, double radius, int start, int span)
{
    DxfElement arc;
    arc.kind = DxfElement::Arc;
    arc.p1 = centre;
    arc.p2 = QPointF(radius, radius);
    arc.startAngle = start;
    arc.spanAngle = span;
    return append(target, arc);
}

bool DxfReader::appendBulgeSegment(QVector<DxfElement> &target, QPointF from, QPointF to, double bulge)
{
    const QPointF chord = to - from;
    const double length = std::hypot(chord.x(), chord.y());
    if (bulge == 0 || length == 0)
        return appendLine(target, from, to);

    // The bulge is the tangent of a quarter of the included angle; positive turns
    // counter-clockwise from `from` to `to`.
    const double half = 2 * std::atan(bulge);
    const QPointF unit = chord / length;
    const QPointF left(-unit.y(), unit.x());
    const QPointF centre = (from + to) / 2 + left * (length / 2 / std::tan(half));
    const double radius = length / 2 / std::abs(std::sin(half));
    const double degrees = 180 / pi;
    const double a1 = std::atan2(from.y() - centre.y(), from.x() - centre.x()) * degrees;
    const double a2 = std::atan2(to.y() - centre.y(), to.x() - centre.x()) * degrees;
    int start = 0;
    int span = 0;
    // An arc too flat to be told from its chord stays a line.
    if (!isFinite(centre) || !isFinite(radius)
        || !arcSixteenths(bulge > 0 ? a1 : a2, bulge > 0 ? a2 : a1, start, span))
        return appendLine(target, from, to);
    return appendArc(target, centre, radius, start, span);
}

void DxfReader::createItems()
{
    if (!m_plot || m_elements.isEmpty())
        return;
    // Made on its layer: moving an item between layers scans the layers' lists.
    QCPLayer *previous = m_plot->currentLayer();
    m_plot->setCurrentLayer(QStringLiteral("overlay"));
    auto *drawing = new DrawingItem(m_plot);
    m_plot->setCurrentLayer(previous);
    drawing->setPieces(std::move(m_elements));
    m_items.append(drawing);
}

void DxfReader::removeItems(QVector<QCPAbstractItem *> &items)
{
    if (m_plot)
        for (QCPAbstractItem *item : qAsConst(items))
            m_plot->removeItem(item);
    items.clear();
}
