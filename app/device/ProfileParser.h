#pragma once

#include "DeviceParser.h"
#include "ProfilePoint.h"

#include <QVector>

class ByteCursor;

// Parser of the profilometer's stream (PROFILE, ADDITIONAL_TRACE): height reports between
// traces; during a trace its header, preliminary points, a start marker, one block of
// samples with its scale factor and a trailer; calibration text during a calibration.
class ProfileParser : public DeviceParser
{
    Q_OBJECT
public:
    enum State {
        Idle = 0,
        Preliminary = 1,
        TraceStart = 2,
        BlockLength = 3,
        Scale = 4,
        BlockHeader = 5,
        TraceBlock = 6,
        Trailer = 7,
        Calibration = 8,
    };

    explicit ProfileParser(QObject *parent = nullptr);

    void parse() override;
    int state() const { return m_state; }
    // The device moves the parser to TraceStart when it starts a trace and to
    // Calibration when it starts a calibration.
    void setState(int state) { m_state = state; }

    // The smallest block length that carries a sample.
    static constexpr int minBlockLength = 4104;
    static constexpr int pointsPerBatch = 100;

signals:
    void yValueRead(int y_value);
    void dataReset();
    void preliminaryProfilePointReceived(ProfilePoint point);
    void mainProfilePointReceived(QVector<ProfilePoint> points);
    void tracedReceived();
    void calibrationFinished();
    void extendWorkTimeScreen();
    void writeCV();

private:
    bool bytesNeeded(const ByteCursor &cursor) const;
    void parseStep(ByteCursor &cursor);
    void parseIdle(ByteCursor &cursor);
    void parsePreliminary(ByteCursor &cursor);
    void parsePreliminaryPoint(ByteCursor &cursor);
    void parseTraceStart(ByteCursor &cursor);
    void parseBlockLength(ByteCursor &cursor);
    void parseScale(ByteCursor &cursor);
    void parseBlockHeader(ByteCursor &cursor);
    void parseTraceBlock(ByteCursor &cursor);
    void parseTrailer(ByteCursor &cursor);
    void parseCalibration(ByteCursor &cursor);
    // Bytes of samples in the current block (T).
    int sampleBytes() const;
    // Samples the block step reads: T / 2, at least one.
    int blockSamples() const;
    void dropMalformedBlock(const char *why);

    int m_state = Idle;
    int m_blockLength = 0;
    int m_sampleCounter = 0;
    int m_sampleDensity = 1;
    int m_heightScale = 0;
    int m_blockPosition = 0;
    QVector<ProfilePoint> m_batch;
    // End of the calibration text seen so far, so that "Stage 6" split between two
    // arrivals is still found.
    QByteArray m_calibrationTail;
};
