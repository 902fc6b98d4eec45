/*
 * Reads a DXF text file as pairs of a code line and a value line. The constructor normalises the
 * bytes first: it drops a byte order mark, turns lone CR line ends into LF, cuts off trailing NUL
 * padding and passes over leading blank lines; read and readInRecord then hand out the pairs.
 * Values under numeric codes are parsed whole with from_chars in the C locale. Values out of range
 * become infinity or zero, and older Microsoft spellings of infinity and NaN are accepted. fail
 * keeps only the first error, with its line and a printable excerpt, and once the reader has
 * failed read returns false.
 */
#include "DxfPairs.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Dxf {

namespace {

bool isSpace(char c)
{
    // The six ASCII whitespace characters; a byte of 128 or more, as in a UTF-8 name, never counts
    // as space.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim(const char *&begin, const char *&end)
{
    // Both ends move inward, so a line of only spaces ends with begin == end, which read treats as
    // a blank line.
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
}

// Lines read in this first stretch of a file must be text: a NUL there is UTF-16 or bytes.
constexpr int textCheckBytes = 4096;

// "1.#INF", "-1.#QNAN", "1.#IND00", ...: infinity and NaN as the C libraries of older
// Microsoft compilers print them.
bool parseMicrosoftSpecial(const char *begin, const char *end, double &value)
{
    // The sign is noted before the length check, so "-1.#INF" gives negative infinity; six
    // characters must remain, the length of "1.#INF" or "1.#IND".
    const bool negative = begin < end && *begin == '-';
    if (begin < end && (*begin == '-' || *begin == '+'))
        ++begin;
    if (end - begin < 6 || std::memcmp(begin, "1.#", 3) != 0)
        return false;
    begin += 3;
    // begin advances only on a match, so after "QNAN" fails, "SNAN" and "IND" are tried from the
    // same place.
    const auto word = [&](const char *w) {
        const size_t n = std::strlen(w);
        if (size_t(end - begin) < n || std::memcmp(begin, w, n) != 0)
            return false;
        begin += n;
        return true;
    };
    double v = 0;
    if (word("INF"))
        v = std::numeric_limits<double>::infinity();
    else if (word("QNAN") || word("SNAN") || word("IND"))
        v = std::numeric_limits<double>::quiet_NaN();
    else
        return false;
    // Printed with a precision, the digits run on.
    if (!std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Reached only when everything after the word is digits: "1.#IND00" gives NaN, while "1.#INFx"
    // was refused above.
    value = negative ? -v : v;
    return true;
}

} // namespace

int Pair::integer() const
{
    // Non-finite values give 0; others are clamped to ±2147483647 and then truncated toward zero,
    // so 3e10 gives 2147483647 and -2.9 gives -2.
    return std::isfinite(value) ? int(std::clamp(value, -2147483647.0, 2147483647.0)) : 0;
}

bool Pair::into(int base, Vec3 &p) const
{
    // With base 10, code 10 sets x, 20 sets y and 30 sets z; any other code leaves the point
    // untouched and returns false, so the caller can test the pair further.
    if (code == base)
        p.x = value;
    else if (code == base + 10)
        p.y = value;
    else if (code == base + 20)
        p.z = value;
    else
        return false;
    return true;
}

bool isNumericCode(int code)
{
    // A value under a code outside these ranges is kept only as text and is never parsed, so it
    // cannot fail as a number.
    return (code >= 10 && code <= 79) || (code >= 90 && code <= 99) || (code >= 110 && code <= 149)
        || (code >= 160 && code <= 179) || (code >= 210 && code <= 239) || (code >= 270 && code <= 299)
        || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429)
        || (code >= 440 && code <= 469) || (code >= 1010 && code <= 1071);
}

bool parseNumber(const char *begin, const char *end, double &value)
{
    // from_chars takes no leading plus, so it is dropped here; "+-1" would then pass as -1, so it
    // is refused.
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && *begin == '-')
            return false;
    }
    // An empty text, or a lone sign, is not a number, not zero.
    if (begin == end)
        return false;
    const auto r = std::from_chars(begin, end, value);
    // Leftover text goes to the Microsoft forms: on "1.#INF", from_chars stops after "1.", so ptr
    // stops short of the end.
    if (r.ptr != end)
        return parseMicrosoftSpecial(begin, end, value);
    if (r.ec == std::errc())
        return true;
    if (r.ec != std::errc::result_out_of_range)
        return false;
    // Beyond a double: infinite, or below its smallest.
    const char *e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    // The exponent's sign decides: "1e-400" becomes 0 (and "-1e-400" becomes -0.0), while "-1e400"
    // becomes negative infinity. Without an 'e', e is end and the value counts as infinite.
    const bool negative = *begin == '-';
    const bool tiny = e + 1 < end && e[1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative)
        value = -value;
    return true;
}

bool exactDecimal(const char *begin, const char *end, Decimal &d)
{
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    // Digits go into a 128-bit mantissa. Leading zeros are skipped but still lower the exponent
    // after the point, so "0.0025" gives mantissa 25 and exponent -4.
    __int128 m = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    bool point = false;
    for (; begin < end; ++begin) {
        const char c = *begin;
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        // A character that is neither a digit nor a point ends the digits; only an exponent may
        // follow it.
        if (c < '0' || c > '9')
            break;
        any = true;
        if (m == 0 && c == '0') {
            if (point)
                --exponent;
            continue;
        }
        // Past 36 significant digits only zeros may follow; before the point each one raises the
        // exponent, so 1 followed by 40 zeros still fits, and any later non-zero digit gives up.
        if (digits >= 36) {
            if (c != '0')
                return false;
            if (!point)
                ++exponent;
            continue;
        }
        m = m * 10 + (c - '0');
        ++digits;
        if (point)
            --exponent;
    }
    // A lone point or a lone sign has no digit and is refused.
    if (!any)
        return false;
    if (begin < end) {
        if (*begin != 'e' && *begin != 'E')
            return false;
        ++begin;
        // from_chars for int takes a minus but not a plus, so the plus is skipped here.
        if (begin < end && *begin == '+')
            ++begin;
        int x = 0;
        const auto r = std::from_chars(begin, end, x);
        // Exponents beyond ±100000 are refused, which keeps their sum with the exponent from the
        // digits within an int.
        if (r.ec != std::errc() || r.ptr != end || x > 100000 || x < -100000)
            return false;
        exponent += x;
    }
    d.mantissa = negative ? -m : m;
    d.exponent = exponent;
    return true;
}

QString printable(const char *text, int size, int limit)
{
    QString shown;
    // Any byte outside printable ASCII, including each byte of a UTF-8 character, shows as '?';
    // past the limit an ellipsis marks the cut.
    for (int i = 0; i < size && i < limit; ++i)
        shown += text[i] >= ' ' && text[i] < 127 ? QChar(text[i]) : QChar('?');
    if (size > limit)
        shown += QStringLiteral("…");
    return shown;
}

PairReader::PairReader(QByteArray data) : m_data(std::move(data))
{
    // m_start remembers where the text begins after the mark, so blank ignores it.
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    m_start = m_pos;
    const char *text = m_data.constData();
    const int size = m_data.size();
    // Line ends of CR alone, as older programs write them: the first line end tells. CRs
    // before an LF (a file converted twice) are only the end of a line.
    for (int i = m_pos; i < size; ++i) {
        if (text[i] == '\n')
            break;
        // Example: in "0\r\r\nSECTION" the CRs stay and trim removes them from the line, while
        // "0\rSECTION\r" has every CR in the file turned into LF.
        if (text[i] == '\r') {
            int j = i;
            while (j < size && text[j] == '\r')
                ++j;
            if (j < size && text[j] == '\n')
                break;
            // The array was changed in place, so text is fetched again before the scan for NULs
            // uses it.
            m_data.replace('\r', '\n');
            text = m_data.constData();
            break;
        }
    }
    // NUL bytes padding the file to a block, with or without an EOF before them: whatever
    // follows the drawing is not read.
    int tail = size;
    // Walking back over trailing whitespace and NULs finds the last byte of content; the first NUL
    // after it cuts the file there, along with all that follows.
    while (tail > m_pos && (isSpace(text[tail - 1]) || text[tail - 1] == '\0'))
        --tail;
    if (const void *nul = std::memchr(text + tail, '\0', size_t(size - tail)))
        m_data.truncate(int(static_cast<const char *>(nul) - text));
    // Blank lines before the first code.
    for (int at = m_pos; at < m_data.size();) {
        const char *begin = m_data.constData() + at;
        const void *newline = std::memchr(begin, '\n', size_t(m_data.size() - at));
        const char *end = newline ? static_cast<const char *>(newline) : m_data.constData() + m_data.size();
        if (!std::all_of(begin, end, isSpace) || !newline)
            break;
        at = int(end - m_data.constData()) + 1;
        m_pos = at;
        ++m_line;
    }
}

bool PairReader::blank() const
{
    const char *text = m_data.constData();
    // Checks from just after the byte order mark to the end, whatever has been read so far.
    return std::all_of(text + m_start, text + m_data.size(), isSpace);
}

void PairReader::fail(Error e, int line, const char *text, int size)
{
    // Only the first error stands; its text, when one is given, is at most 40 printable
    // characters.
    if (failed())
        return;
    m_error = e;
    m_errorLine = line;
    if (text)
        m_errorText = printable(text, size, 40);
}

void PairReader::cutOff()
{
    if (failed())
        return;
    // The error text becomes the name of the section being read, or "?" when none was set.
    fail(Error::Truncated, m_line);
    m_errorText = m_section.isEmpty() ? QStringLiteral("?") : printable(m_section.constData(), m_section.size());
}

bool PairReader::readLine(const char *&begin, const char *&end)
{
    if (m_pos >= m_data.size())
        return false;
    const char *data = m_data.constData();
    const int size = m_data.size();
    const void *newline = std::memchr(data + m_pos, '\n', size_t(size - m_pos));
    const int lineEnd = newline ? int(static_cast<const char *>(newline) - data) : size;
    begin = data + m_pos;
    end = data + lineEnd;
    // Only lines starting within the first 4096 bytes are checked for NUL; a NUL in a later line
    // stays part of its text.
    const bool early = m_pos < textCheckBytes;
    // The position and line count move on before the check, so a line refused for a NUL is the
    // line the error reports.
    m_pos = newline ? lineEnd + 1 : size;
    ++m_line;
    if (early && std::memchr(begin, '\0', size_t(end - begin))) {
        fail(Error::NotDxf, m_line);
        return false;
    }
    return true;
}

bool PairReader::read(Pair &pair)
{
    if (failed())
        return false;
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!readLine(begin, end))
        return false;
    trim(begin, end);
    // A blank code line with only whitespace after it ends the file quietly; one with more after
    // it goes on and fails as a bad code.
    if (begin == end) {
        // Blank lines at the end of the file end it.
        const char *data = m_data.constData();
        if (std::all_of(data + m_pos, data + m_data.size(), isSpace)) {
            m_pos = m_data.size();
            return false;
        }
    }
    int code = 0;
    const auto r = std::from_chars(begin, end, code);
    // The code must be a whole integer: "10" with spaces passes after trimming, but "10a" or an
    // empty line fails as BadCode with its text.
    if (begin == end || r.ec != std::errc() || r.ptr != end) {
        fail(Error::BadCode, m_line, begin, int(end - begin));
        return false;
    }
    // A code line with no value line after it means the file was cut off in its current section.
    if (!readLine(begin, end)) {
        cutOff();
        return false;
    }
    trim(begin, end);
    pair.code = code;
    pair.text = begin;
    pair.size = int(end - begin);
    // value stays 0 for text codes; a numeric value that does not parse fails on the value's own
    // line.
    pair.value = 0;
    if (isNumericCode(code) && !parseNumber(begin, end, pair.value)) {
        fail(Error::BadNumber, m_line, begin, int(end - begin));
        return false;
    }
    return true;
}

bool PairReader::readInRecord(Pair &pair)
{
    // The mark is taken before reading, so a code 0, which starts the next record, is put back for
    // the caller's record loop.
    const Mark at = mark();
    if (!read(pair))
        return false;
    if (pair.code == 0) {
        back(at);
        return false;
    }
    return true;
}

} // namespace Dxf
