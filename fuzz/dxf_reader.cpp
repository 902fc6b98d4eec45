// Any bytes as a DXF drawing: the reader must return, make at most one drawing of at most
// its limit of lines and arcs, each with finite coordinates and arcs of circles, count what
// it left out sensibly (a few kinds named, the rest counted), say where a broken file
// breaks, and take the drawing along when it goes.
#include "DrawingItem.h"
#include "DxfReader.h"
#include "FuzzEnvironment.h"
#include "Plot.h"

#include <QApplication>
#include <QFile>

#include <cmath>
#include <cstdint>

using FuzzEnvironment::require;

namespace {

Plot *fuzzPlot()
{
    static Plot *plot = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "dxf_reader";
        static char *argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        return new Plot;
    }();
    return plot;
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// One drawing of finite lines and arcs, at most the limit of them.
void requireFinite(QCPAbstractItem *item)
{
    auto *drawing = qobject_cast<DrawingItem *>(item);
    require(drawing != nullptr);
    require(drawing->size() > 0 && drawing->size() <= DxfReader::maxItems);
    for (const DrawingItem::Piece &piece : drawing->pieces()) {
        require(finite(piece.p1) && finite(piece.p2));
        if (piece.kind == DrawingItem::Piece::Arc) {
            require(piece.p2.x() == piece.p2.y() && piece.p2.x() >= 0);
            require(piece.startAngle >= 0 && piece.startAngle <= 5760);
            require(piece.spanAngle >= 0 && piece.spanAngle <= 5760);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Plot *plot = fuzzPlot();
    const QString path = FuzzEnvironment::scratchPath(QStringLiteral("fuzz_input.dxf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const int before = plot->itemCount();
    for (double scale : {1.0, 1e6}) {
        {
            DxfReader reader(plot);
            const bool loaded = reader.load(path, scale);
            require(loaded || reader.items().isEmpty());
            require(reader.items().size() <= 1);
            require(plot->itemCount() == before + reader.items().size());
            for (QCPAbstractItem *item : reader.items()) {
                requireFinite(item);
                require(qobject_cast<DrawingItem *>(item)->size() == reader.pieceCount());
            }
            require(reader.unread().size() <= DxfReader::maxNamedKinds && reader.otherUnreadCount() >= 0);
            for (const DxfReader::Omission &omission : reader.unread())
                require(omission.count > 0 && !omission.kind.isEmpty());
            require(loaded || reader.error() != DxfReader::Error::None);
            const DxfReader::Error error = reader.error();
            if (error == DxfReader::Error::BadCode || error == DxfReader::Error::BadNumber
                || error == DxfReader::Error::Truncated)
                require(reader.errorLine() >= 1);
            require(reader.hiddenCount() >= 0 && reader.paperSpaceCount() >= 0 && reader.annotationCount() >= 0);
        }
        require(plot->itemCount() == before);
    }
    return 0;
}
