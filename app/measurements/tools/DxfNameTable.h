#pragma once

// Names met in a DXF file (layers, blocks), kept by their place in the file and found again
// by their text without regard to the case of ASCII letters.

#include "DxfChunked.h"

#include <QByteArray>

#include <vector>

namespace Dxf {

// A stretch of the file by its place: a name kept so costs a few bytes whatever its length.
struct Span
{
    quint32 offset = 0;
    quint32 length = 0;
};

// Open addressing over a hash keyed afresh in each process: a file cannot choose names that
// fall on one another, whatever it holds.
class NameTable
{
public:
    explicit NameTable(const QByteArray &data) : m_data(data) {}

    // Its index, or -1.
    int find(Span name) const;
    // Its index; new names are numbered on.
    int insert(Span name);
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        Span name;
        quint32 hash;
    };

    quint32 hashOf(Span name) const;
    int find(Span name, quint32 hash) const;
    bool equal(Span a, Span b) const;
    void place(int index);
    void grow();

    const QByteArray &m_data;
    Chunked<Entry> m_entries;
    std::vector<qint32> m_slots;
};

} // namespace Dxf
