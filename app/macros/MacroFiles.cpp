#include "MacroFiles.h"

#include "Logger.h"
#include "MacroNotices.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>

namespace {

const QString macroSuffix = QStringLiteral(".txt");

QString macroPath(const QString &name)
{
    return macrosFolderPath() + QLatin1Char('/') + name + macroSuffix;
}

// Always '.' as decimal point: QString's conversions use the C locale.
double finiteOrZero(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

QString macrosFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
         + QStringLiteral("/Ardentix/Macross");
}

bool isValidMacroName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QStringList listMacros()
{
    const QString folder = macrosFolderPath();
    if (!QDir().mkpath(folder))
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (QString &name : names) {
        if (name.endsWith(macroSuffix))
            name.chop(macroSuffix.size());
    }
    return names;
}

bool saveMacro(const QString &name, const QList<MacroStep> &steps)
{
    if (!isValidMacroName(name))
        return false;
    QSaveFile file(macroPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    {
        QTextStream out(&file);
        out.setLocale(QLocale::c());
        for (const MacroStep &step : steps)
            out << step.type << '\t' << step.value << '\n';
        out.flush();
        if (out.status() != QTextStream::Ok) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

QList<MacroStep> loadMacro(const QString &name, QString *problem)
{
    QList<MacroStep> steps;
    if (!isValidMacroName(name))
        return steps;
    QFile file(macroPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    // Read whole but bounded: a file of any size must not fill the memory or the editor.
    const QByteArray content = file.read(maxMacroFileBytes + 1);
    QString refusal;
    if (content.size() > maxMacroFileBytes)
        refusal = QStringLiteral("файл больше %1 МБ").arg(maxMacroFileBytes >> 20);
    else if (content.contains('\0'))
        refusal = QStringLiteral("файл не текстовый");
    if (refusal.isEmpty()) {
        QTextStream in(content);
        QString line;
        while (in.readLineInto(&line)) {
            // A blank line (say, one left at the end of a hand-edited file) is no step.
            if (line.trimmed().isEmpty())
                continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            MacroStep step;
            bool ok = false;
            const int type = fields.at(0).toInt(&ok, 10);
            step.type = ok ? type : 0;
            step.value = fields.size() > 1 ? finiteOrZero(fields.at(1)) : 0;
            steps.append(step);
        }
    }
    if (refusal.isEmpty())
        return steps;
    logger.log(WARNING, QStringLiteral("Macro file %1 is not read: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), refusal)
                            .toUtf8()
                            .toStdString());
    if (problem)
        *problem = refusal;
    else
        emit MacroNotices::instance().fileRefused(name, refusal);
    return {};
}

QList<MacroStep> loadMacro(const QString &name)
{
    return loadMacro(name, nullptr);
}
