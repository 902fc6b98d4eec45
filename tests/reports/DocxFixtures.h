#pragma once

// Helpers of the Word report tests: small zip packages built in memory, the embedded
// templates, and reading a written package back.

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPair>
#include <QString>
#include <QVector>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

namespace DocxFixtures {

using Entry = QPair<QString, QByteArray>;

// A zip package of the entries in order; a name ending in "/" is a directory entry.
inline QByteArray zip(const QVector<Entry> &entries,
                      QZipWriter::CompressionPolicy policy = QZipWriter::AlwaysCompress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    writer.setCompressionPolicy(policy);
    for (const Entry &entry : entries) {
        if (entry.first.endsWith(QLatin1Char('/')))
            writer.addDirectory(entry.first);
        else
            writer.addFile(entry.first, entry.second);
    }
    writer.close();
    return bytes;
}

// Sets the size that the central directory declares for an entry.
inline void declareSize(QByteArray &package, const QByteArray &name, quint32 size)
{
    for (int pos = package.indexOf("PK\x01\x02"); pos >= 0; pos = package.indexOf("PK\x01\x02", pos + 1)) {
        if (package.mid(pos + 46, name.size()) != name)
            continue;
        for (int i = 0; i < 4; ++i)
            package[pos + 24 + i] = char((size >> (8 * i)) & 0xff);
    }
}

inline QByteArray documentXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body>" + body + "</w:body></w:document>";
}

// The smallest package a report can be made from.
inline QVector<Entry> minimalPackage()
{
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("word/document.xml"),
         documentXml("<w:p><w:r><w:t>Comment</w:t></w:r></w:p>")},
    };
}

inline QByteArray embeddedTemplate(const QString &name)
{
    QFile file(QStringLiteral(":/doctemplates/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a package, in its order: name -> data (directories with empty data).
inline QVector<Entry> entries(const QByteArray &package)
{
    QBuffer buffer;
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    QZipReader reader(&buffer);
    QVector<Entry> result;
    const QVector<QZipReader::FileInfo> infos = reader.fileInfoList();
    for (const QZipReader::FileInfo &info : infos)
        result.append({info.isDir ? info.filePath + QLatin1Char('/') : info.filePath,
                       info.isDir ? QByteArray() : reader.fileData(info.filePath)});
    return result;
}

inline QByteArray entry(const QVector<Entry> &entries, const QString &name)
{
    for (const Entry &e : entries) {
        if (e.first == name)
            return e.second;
    }
    return {};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parsed the way the reports parse: qualified names, no namespace processing.
inline QDomDocument parse(const QByteArray &xml, QString *error = nullptr)
{
    QDomDocument document;
    document.setContent(xml, false, error);
    return document;
}

inline QImage png(const QByteArray &data)
{
    return QImage::fromData(data, "PNG");
}

// The text of every w:t below node, joined by "|".
inline QString texts(const QDomNode &node)
{
    QStringList parts;
    const QDomNodeList list = node.toElement().isNull()
                                  ? node.toDocument().elementsByTagName(QStringLiteral("w:t"))
                                  : node.toElement().elementsByTagName(QStringLiteral("w:t"));
    for (int i = 0; i < list.size(); ++i)
        parts.append(list.item(i).toElement().text());
    return parts.join(QLatin1Char('|'));
}

// The w:w values of the w:gridCol of a table, joined by ",".
inline QString gridColumns(const QDomElement &table)
{
    QStringList widths;
    const QDomElement grid = table.firstChildElement(QStringLiteral("w:tblGrid"));
    for (QDomElement col = grid.firstChildElement(QStringLiteral("w:gridCol")); !col.isNull();
         col = col.nextSiblingElement(QStringLiteral("w:gridCol")))
        widths.append(col.attribute(QStringLiteral("w:w")));
    return widths.join(QLatin1Char(','));
}

// The names of the child elements, joined by ",".
inline QString childNames(const QDomElement &element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        names.append(child.tagName());
    return names.join(QLatin1Char(','));
}

} // namespace DocxFixtures
