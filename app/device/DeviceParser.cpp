#include "DeviceParser.h"

DeviceParser::DeviceParser(QObject *parent)
    : QObject(parent)
{
}

void DeviceParser::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // A listener of a parser signal feeding again only appends: the running parse
    // holds a cursor into the buffer and picks the new bytes up itself.
    if (m_parsing)
        return;
    m_parsing = true;
    parse();
    m_parsing = false;
}
