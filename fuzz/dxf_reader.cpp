// Any bytes as a DXF drawing: the reader must return, make at most its limit of items,
// each with finite coordinates, and take every item it made along when it goes.
#include "DxfReader.h"
#include "FuzzEnvironment.h"
#include "Plot.h"
#include "QCPItemArc.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>

using FuzzEnvironment::require;

namespace {

Plot *fuzzPlot()
{
    static Plot *plot = [] {
        FuzzEnvironment::init();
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

bool finite(const QCPItemPosition *position)
{
    return std::isfinite(position->coords().x()) && std::isfinite(position->coords().y());
}

void requireFinite(QCPAbstractItem *item)
{
    if (auto *line = qobject_cast<QCPItemLine *>(item)) {
        require(finite(line->start) && finite(line->end));
    } else if (auto *arc = qobject_cast<QCPItemArc *>(item)) {
        require(finite(arc->topLeft) && finite(arc->bottomRight));
        require(arc->startAngle >= 0 && arc->startAngle <= 5760);
        require(arc->spanAngle >= 0 && arc->spanAngle <= 5760);
    } else {
        require(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Plot *plot = fuzzPlot();
    const QString path = QDir::current().filePath(QStringLiteral("fuzz_input.dxf"));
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
            require(reader.items().size() <= DxfReader::maxItems);
            require(plot->itemCount() == before + reader.items().size());
            for (QCPAbstractItem *item : reader.items())
                requireFinite(item);
        }
        require(plot->itemCount() == before);
    }
    return 0;
}
