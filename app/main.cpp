#include "FontFallbacks.h"
#include "Logger.h"
#include "Settings.h"
#include "Types.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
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

    Settings::instance();
    logger.log(INFO, "Start Programm");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ardentix"));
    window.showMaximized();
    const int result = app.exec();
    logger.log(INFO, "End programm");
    return result;
}
