/*
 * Keeps one log file per run: the global logger names it after the local start time, prunes older
 * log files, and opens the new file for appending. Lines are time-stamped and written under one
 * mutex, which the destructor and discard() also take; once the file is closed, lines are dropped.
 */
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ctime>
#include <iostream>

namespace {

std::string formatNow(const char *pattern)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    // strftime returns 0 if the text exceeds 64 bytes, which gives an empty string; the patterns
    // used here are shorter.
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

} // namespace

Logger logger;

Logger::Logger()
{
    m_fileName = formatNow("logs/%Y_%m_%d_%H_%M_%S.txt");
    // Checked before mkpath, so that discard() removes only a folder this run created.
    m_madeFolder = !QFileInfo::exists(QStringLiteral("logs"));
    QDir().mkpath(QStringLiteral("logs"));
    rotate();

    // Opened once to truncate any file of the same name, then reopened for appending.
    m_file.open(m_fileName, std::ios::out | std::ios::trunc);
    m_file.close();
    m_file.open(m_fileName, std::ios::out | std::ios::app);
    if (!m_file.is_open()) {
        std::cerr << "Error opening log file." << std::endl;
    }
}

Logger::~Logger()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.close();
}

void Logger::discard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file.is_open()) {
        m_file.close();
        QFile::remove(QString::fromStdString(m_fileName));
    }
    if (m_madeFolder)
        QDir().rmdir(QStringLiteral("logs")); // only when empty
    m_madeFolder = false;
}

// Only the program's own log files directly inside logs/ are candidates: a user's
// file or folder placed there is never deleted.
void Logger::rotate()
{
    static const QRegularExpression logName(
        QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.txt$"));
    QDir dir(QDir::currentPath() + QStringLiteral("/logs"));
    QStringList logs;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && logName.match(entry.fileName()).hasMatch())
            logs.append(entry.fileName());
    }
    // Names sort by their time stamp, so the first entries are the oldest, and rotate runs before
    // this run's file exists. Example: 155 old logs delete the 3 oldest; 152 or fewer delete none.
    for (int i = 0; i < logs.size() - keptLogFiles; ++i)
        dir.remove(logs.at(i));
}

std::string Logger::levelName(int level)
{
    switch (level) {
    case DEBUG: return "DEBUG";
    case INFO: return "INFO";
    case WARNING: return "WARNING";
    case ERROR: return "ERROR";
    case CRITICAL: return "CRITICAL";
    default: return "UNKNOWN";
    }
}

void Logger::log(int level, const std::string &text)
{
    std::string line;
    line.reserve(text.size() + 40);
    line += '[';
    line += formatNow("%Y-%m-%d %H:%M:%S");
    line += "] ";
    line += levelName(level);
    line += ": ";
    line += text;
    line += '\n';

    // Formatting happens outside the lock, and each line is flushed at once so the file stays
    // current.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file.is_open())
        return;
    m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_file.flush();
}
