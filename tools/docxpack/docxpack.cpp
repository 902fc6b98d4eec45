// Build-time packer of the Word report templates. The template parts are kept as
// readable XML under resources/doctemplates/; this tool zips them into a .docx.
//
//   docxpack <output.docx> [--picture <entry> <width>x<height>] <folder>...
//
// Every file below each folder becomes an entry named by its relative path; a later
// folder replaces an entry of an earlier one. XML parts must be well-formed. With
// --picture a placeholder gradient PNG is added under <entry>, stored uncompressed.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QtGui/private/qzipwriter_p.h>

#include <algorithm>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "docxpack: %s\n", qPrintable(message));
    return 1;
}

bool isXmlPart(const QString &name)
{
    return name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"));
}

QString xmlProblem(const QByteArray &data)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return QStringLiteral("has a DTD");
    }
    if (xml.hasError())
        return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return {};
}

QByteArray gradientPng(int width, int height)
{
    // A plain diagonal gradient from pale blue to white.
    QImage image(width, height, QImage::Format_RGB32);
    const double span = width + height - 2 > 0 ? width + height - 2 : 1;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double t = (x + y) / span;
            line[x] = qRgb(int(0xd8 + t * (0xff - 0xd8)), int(0xe4 + t * (0xff - 0xe4)),
                           int(0xf0 + t * (0xff - 0xf0)));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The package's content types and root relationships come first, as Word writes them.
int entryRank(const QString &name)
{
    if (name == QLatin1String("[Content_Types].xml"))
        return 0;
    if (name == QLatin1String("_rels/.rels"))
        return 1;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(QStringLiteral("usage: docxpack <output.docx> [--picture <entry> <w>x<h>] <folder>..."));
    const QString output = args.takeFirst();

    QString pictureEntry;
    QSize pictureSize;
    if (args.value(0) == QLatin1String("--picture")) {
        if (args.size() < 3)
            return fail(QStringLiteral("--picture needs an entry name and a size"));
        pictureEntry = args.at(1);
        const QStringList size = args.at(2).split(QLatin1Char('x'));
        pictureSize = QSize(size.value(0).toInt(), size.value(1).toInt());
        if (size.size() != 2 || pictureSize.isEmpty())
            return fail(QStringLiteral("bad picture size %1").arg(args.at(2)));
        args = args.mid(3);
    }

    QMap<QString, QString> sources; // entry name -> file
    for (const QString &folder : qAsConst(args)) {
        const QDir root(folder);
        if (!root.exists())
            return fail(QStringLiteral("no folder %1").arg(folder));
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            sources.insert(root.relativeFilePath(file), file);
        }
    }

    QStringList names = sources.keys();
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return entryRank(a) < entryRank(b);
    });

    QByteArray package;
    QBuffer buffer(&package);
    buffer.open(QIODevice::WriteOnly);
    {
        QZipWriter zip(&buffer);
        zip.setCompressionPolicy(QZipWriter::AlwaysCompress);
        for (const QString &name : qAsConst(names)) {
            QFile file(sources.value(name));
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
            const QByteArray data = file.readAll();
            if (isXmlPart(name)) {
                const QString problem = xmlProblem(data);
                if (!problem.isEmpty())
                    return fail(QStringLiteral("%1: %2").arg(file.fileName(), problem));
            }
            zip.addFile(name, data);
        }
        if (!pictureEntry.isEmpty() && !sources.contains(pictureEntry)) {
            const QByteArray png = gradientPng(pictureSize.width(), pictureSize.height());
            if (png.isEmpty())
                return fail(QStringLiteral("cannot draw the placeholder picture"));
            zip.setCompressionPolicy(QZipWriter::NeverCompress);
            zip.addFile(pictureEntry, png);
        }
        zip.close();
        if (zip.status() != QZipWriter::NoError)
            return fail(QStringLiteral("cannot pack %1").arg(output));
    }

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
