#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string>

// Readers that consume from the front of a buffer. Every byte is unsigned; a fixed-width
// reader that finds fewer bytes than its width counts the missing ones as 0 and empties
// the buffer, so an empty buffer reads as 0.
std::string takeString(QByteArray &buffer, int n);
QByteArray takeBytes(QByteArray &buffer, int n);
QByteArray takeAll(QByteArray &buffer);
char takeChar(QByteArray &buffer);
quint8 takeUInt8(QByteArray &buffer);
quint16 takeUInt16BE(QByteArray &buffer);
quint32 takeUInt24BE(QByteArray &buffer);
quint32 takeUInt32BE(QByteArray &buffer);
quint16 takeUInt16LE(QByteArray &buffer);
quint32 takeUInt24LE(QByteArray &buffer);
quint32 takeUInt32LE(QByteArray &buffer);
