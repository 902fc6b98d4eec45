// Any bytes as a macro file: the reader must neither crash nor hang, must read at most one
// step per line, only finite values and nothing of a file that is no macro, and what it read must read back the same once it
// has been saved and read again.
#include "FuzzEnvironment.h"
#include "MacroFiles.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>

using FuzzEnvironment::require;

namespace {

bool sameSteps(const QList<MacroStep> &a, const QList<MacroStep> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].value != b[i].value)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool folderReady = QDir().mkpath(macrosFolderPath());
    require(folderReady);
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(macrosFolderPath() + QStringLiteral("/input.txt"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return 0;
    }

    const QList<MacroStep> first = loadMacro(QStringLiteral("input"));
    // Either line end may end a line; there are never more steps than lines.
    require(first.size() <= content.count('\n') + content.count('\r') + 1);
    // A file that is no macro is refused whole.
    if (content.size() > maxMacroFileBytes || content.contains('\0'))
        require(first.isEmpty());
    for (const MacroStep &step : first)
        require(std::isfinite(step.value));
    // With a step limit: the same steps up to it, a refusal past it.
    QString problem;
    const QList<MacroStep> limited = loadMacro(QStringLiteral("input"), &problem, 3);
    if (first.size() > 3)
        require(limited.isEmpty() && problem == QStringLiteral("больше 3 шагов"));
    else
        require(sameSteps(limited, first));

    // Saving rounds values to six digits once; after that the file is a fixed point.
    require(saveMacro(QStringLiteral("again"), first));
    const QList<MacroStep> second = loadMacro(QStringLiteral("again"));
    require(second.size() == first.size());
    for (int i = 0; i < first.size(); ++i)
        require(second[i].type == first[i].type);
    require(saveMacro(QStringLiteral("again"), second));
    require(sameSteps(loadMacro(QStringLiteral("again")), second));
    return 0;
}
