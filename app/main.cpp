/*
 * Starts the application: registers E_ANALYSIS_TYPE with the meta-type system, installs font
 * fallbacks and the Qt Russian translation when it loads, and shows the main window maximized.
 */
#include "FontFallbacks.h"
#include "MainWindow.h"
#include "Types.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    qRegisterMetaType<E_ANALYSIS_TYPE>("E_ANALYSIS_TYPE");
    QApplication app(argc, argv);
    installFontFallbacks();

    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);

    MainWindow window;
    window.showMaximized();
    return app.exec();
}
