#pragma once

#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe the test makes, standing for any target that is not a regular file. Its
// read end stays open without blocking, so that a save that wrongly writes into the pipe
// fails the test instead of hanging it.
class Fifo
{
public:
    explicit Fifo(const QString &path)
        : m_path(path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (mkfifo(name.constData(), 0600) == 0)
            m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    }
    ~Fifo()
    {
        if (m_reader >= 0)
            ::close(m_reader);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool made() const { return m_reader >= 0; }
    // Still the pipe, not a file put in its place, and nothing written into it.
    bool untouched() const
    {
        struct stat info {};
        char byte = 0;
        return lstat(QFile::encodeName(m_path).constData(), &info) == 0 && S_ISFIFO(info.st_mode)
               && ::read(m_reader, &byte, 1) <= 0;
    }

private:
    QString m_path;
    int m_reader = -1;
};
