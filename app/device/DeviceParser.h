#pragma once

#include <QByteArray>
#include <QObject>

// Base of the reply parsers: keeps the received bytes that no complete message used yet.
class DeviceParser : public QObject
{
    Q_OBJECT
public:
    explicit DeviceParser(QObject *parent = nullptr);

    // Appends the bytes and parses what is complete; the rest waits for the next feed.
    void feed(const QByteArray &bytes);
    const QByteArray &bufferedBytes() const { return m_buffer; }

    // Consumes every complete message that the parser's state allows.
    virtual void parse() = 0;

protected:
    QByteArray m_buffer;

private:
    bool m_parsing = false;
};
