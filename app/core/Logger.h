#pragma once

#include <fstream>
#include <mutex>
#include <string>

enum LogLevel {
    DEBUG = 0,
    INFO = 1,
    WARNING = 2,
    ERROR = 3,
    CRITICAL = 4,
};

// One log file per run in "logs/" under the working directory, one time-stamped
// line per event. Called from the GUI thread and from data-provider workers.
class Logger
{
public:
    // Keeps this many older log files when a new one is created.
    static constexpr int keptLogFiles = 152;

    Logger();
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    void log(int level, const std::string &text);
    static std::string levelName(int level);

    // Path of this run's file, relative to the working directory at start.
    const std::string &fileName() const { return m_fileName; }

    // Closes this run's file and removes it, and the logs folder too when this run made it
    // and nothing else is in it; later lines go nowhere. For runs that must leave nothing
    // in their working directory (the fuzz targets): the program never calls it.
    void discard();

private:
    static void rotate();

    std::mutex m_mutex;
    std::ofstream m_file;
    std::string m_fileName;
    bool m_madeFolder = false;
};

extern Logger logger;
