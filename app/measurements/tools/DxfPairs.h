#pragma once

// The group pairs of a DXF text file and their numbers: a code line and a value line each,
// checked as they are read, so that a broken file is refused with the line where it breaks.

#include "DxfGeometry.h"
#include "DxfNameTable.h"
#include "DxfReader.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace Dxf {

using Error = DxfReader::Error;

struct Pair
{
    int code = -1;
    const char *text = nullptr;
    int size = 0;
    // Numeric codes only.
    double value = 0;

    bool is(const char *word) const
    {
        return int(std::strlen(word)) == size && std::memcmp(text, word, size_t(size)) == 0;
    }
    QByteArray bytes() const { return QByteArray(text, size); }
    double number() const { return value; }
    int integer() const;
    // Codes base, base + 10 and base + 20 are x, y and z of one point.
    bool into(int base, Vec3 &p) const;
};

// Group codes whose values are numbers; the others hold texts, names and handles.
bool isNumericCode(int code);

// The whole text as a number in the C locale: a sign, digits with a point, an exponent;
// also "nan" and "inf", and "1.#INF", "1.#QNAN", "-1.#IND" as older Microsoft libraries
// print them, which the entities that hold them are named for.
bool parseNumber(const char *begin, const char *end, double &value);

// A decimal number as written, exactly: mantissa · 10^exponent, while it has at most 36
// digits that are not trailing zeros.
struct Decimal
{
    __int128 mantissa = 0;
    int exponent = 0;
};
bool exactDecimal(const char *begin, const char *end, Decimal &d);

// Text from the file as the user is told it: printable ASCII, at most `limit` characters.
QString printable(const char *text, int size, int limit = 32);

class PairReader
{
public:
    // The file's bytes: LF, CRLF, CR CR LF or CR alone end its lines (the first line end
    // tells), blank lines before its first code and NUL bytes padding its end are passed over.
    explicit PairReader(QByteArray data);

    const QByteArray &data() const { return m_data; }
    Span spanOf(const Pair &pair) const
    {
        return {quint32(pair.text - m_data.constData()), quint32(pair.size)};
    }
    // Nothing in the file but blank lines.
    bool blank() const;

    // A place in the file to come back to.
    struct Mark
    {
        int pos;
        int line;
    };
    Mark mark() const { return {m_pos, m_line}; }
    void back(Mark m)
    {
        m_pos = m.pos;
        m_line = m.line;
    }
    int line() const { return m_line; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    // The next pair: false at the end of the file, and on a broken line, which then is the
    // error.
    bool read(Pair &pair);
    // The next pair of a record: false also before the next record's code 0, left unread.
    bool readInRecord(Pair &pair);

    // The section being read, which a file cut off is said to end in.
    void setSection(const QByteArray &name) { m_section = name; }
    void fail(Error e, int line, const char *text = nullptr, int size = 0);
    // The file ends inside the section.
    void cutOff();
    bool failed() const { return m_error != Error::None; }
    Error error() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    QString errorText() const { return m_errorText; }
    // A file broken before its first section is not taken for a DXF drawing.
    void notDxf() { m_error = Error::NotDxf; }

private:
    bool readLine(const char *&begin, const char *&end);

    QByteArray m_data;
    int m_pos = 0;
    int m_line = 0;
    int m_start = 0;
    QByteArray m_section;
    Error m_error = Error::None;
    int m_errorLine = 0;
    QString m_errorText;
};

} // namespace Dxf
