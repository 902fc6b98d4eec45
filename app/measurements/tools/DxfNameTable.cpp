/*
 * Keeps a case-insensitive table of names, each a span into one byte array, and gives every
 * distinct name an index in order of first insertion. Names are hashed with a SipHash keyed once
 * per process from the system generator and placed in open-addressed slots probed linearly. insert
 * looks a name up before adding it and grows the slots to keep them at most half full, so every
 * probe reaches an empty slot.
 */
#include "DxfNameTable.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Dxf {

namespace {

char upper(char c)
{
    // Only ASCII a to z are folded; all other bytes compare as they are.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

quint64 rotated(quint64 x, int bits)
{
    // Called only with shifts from 13 to 32.
    return (x << bits) | (x >> (64 - bits));
}

struct SipHash
{
    quint64 v0, v1, v2, v3;

    SipHash(quint64 k0, quint64 k1)
        : v0(k0 ^ 0x736f6d6570736575ull)
        , v1(k1 ^ 0x646f72616e646f6dull)
        , v2(k0 ^ 0x6c7967656e657261ull)
        , v3(k1 ^ 0x7465646279746573ull)
    {
    }
    void round()
    {
        v0 += v1;
        v1 = rotated(v1, 13);
        v1 ^= v0;
        v0 = rotated(v0, 32);
        v2 += v3;
        v3 = rotated(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotated(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotated(v1, 17);
        v1 ^= v2;
        v2 = rotated(v2, 32);
    }
    void add(quint64 word)
    {
        v3 ^= word;
        round();
        v0 ^= word;
    }
    quint64 finish()
    {
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// Drawn once per process.
struct Key
{
    quint64 k0;
    quint64 k1;
};

const Key &key()
{
    // Both halves are drawn on first use and kept for the life of the process.
    static const Key k{QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    return k;
}

} // namespace

quint32 NameTable::hashOf(Span name) const
{
    // SipHash-1-3 of the name in capitals.
    const char *text = m_data.constData() + name.offset;
    SipHash h(key().k0, key().k1);
    quint64 word = 0;
    quint32 i = 0;
    for (; i < name.length; ++i) {
        // Bytes fill each 64-bit word from the low byte up, eight to a word. In "ab", 'A' is the
        // lowest byte and 'B' the next.
        word |= quint64(quint8(upper(text[i]))) << (8 * (i % 8));
        if (i % 8 == 7) {
            h.add(word);
            word = 0;
        }
    }
    // The last word carries the leftover bytes and the length, modulo 256, in its top byte.
    h.add(word | (quint64(name.length) << 56));
    const quint64 full = h.finish();
    // Both halves are folded together into the 32-bit hash that is stored with each entry.
    return quint32(full ^ (full >> 32));
}

bool NameTable::equal(Span a, Span b) const
{
    if (a.length != b.length)
        return false;
    const char *x = m_data.constData() + a.offset;
    const char *y = m_data.constData() + b.offset;
    for (quint32 i = 0; i < a.length; ++i)
        if (upper(x[i]) != upper(y[i]))
            return false;
    return true;
}

int NameTable::find(Span name) const
{
    return m_slots.empty() ? -1 : find(name, hashOf(name));
}

int NameTable::find(Span name, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    // Slot counts are powers of two, so the mask wraps the probe. The loop ends because at least
    // half the slots are empty.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const qint32 at = m_slots[i];
        if (at < 0)
            return -1;
        if (m_entries[size_t(at)].hash == hash && equal(m_entries[size_t(at)].name, name))
            return at;
    }
}

int NameTable::insert(Span name)
{
    const quint32 hash = hashOf(name);
    const int found = m_slots.empty() ? -1 : find(name, hash);
    if (found >= 0)
        return found;
    // With 16 slots, the eighth name gives 8 × 2 = 16 and fits. The ninth gives 18 > 16, so the
    // slots grow to 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        grow();
    const int index = int(m_entries.size());
    m_entries.push_back({name, hash});
    place(index);
    return index;
}

void NameTable::place(int index)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = m_entries[size_t(index)].hash & mask;
    while (m_slots[i] >= 0)
        i = (i + 1) & mask;
    m_slots[i] = index;
}

void NameTable::grow()
{
    // The first growth makes 16 slots, and each later one doubles them, so the count stays a power
    // of two. Every entry is placed again under the new mask.
    m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), -1);
    for (size_t i = 0; i < m_entries.size(); ++i)
        place(int(i));
}

} // namespace Dxf
