#include "FontFallbacks.h"

#include <QFont>
#include <QStringList>

void installFontFallbacks()
{
    // insertSubstitutions skips names already in the list, so repeated calls change nothing.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
    QFont::insertSubstitutions(QStringLiteral("Helvetica"), sans);
    // The dialog font of Windows is Tahoma; no free font matches it exactly.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"),
                               QStringList{QStringLiteral("Tahoma")} + sans);
}
