// A profilometer is found and identified, records a known sine on the panel's Start; the
// trace is saved at once, listed with its parameters, the cut-off question answered; an
// additional trace is recorded onto it; the three kinds of report are written and read back.
#include "ProfileTrace.h"
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QMessageBox>
#include <QProcess>
#include <QtGui/private/qzipreader_p.h>

namespace {

// The simulated profile: a sine of 80 µm wavelength (80 samples at 1000 samples per mm),
// 60 periods (4.8 mm), heights of scale × sample × 1e-8 µm.
constexpr quint16 density = 1000;
constexpr int perPeriod = 80;
constexpr int periods = 60;
constexpr quint32 scale = 20000;
constexpr double amplitudeSamples = 7854; // 1.5708 µm

// Ra of the simulated profile: the sine lies far inside the filter's pass band.
double simulatedRa(const QVector<quint16> &samples)
{
    QVector<double> heights;
    for (quint16 sample : samples)
        heights << scale * sample * 1e-8;
    return sampledRa(heights, 800 * density / 1000);
}

SimulatedInstrument::ProfileTraceScript sineScript(double amplitude)
{
    SimulatedInstrument::ProfileTraceScript script;
    script.density = density;
    script.preliminary = {0x2101, 0x2202, 0x2303};
    script.scale = scale;
    script.samples = sineSamples(periods, perPeriod, amplitude);
    script.pointIntervalMs = 20;
    return script;
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {"-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("pdftotext failed (poppler-utils installed?): %s", process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Catches the files the program hands to the desktop: a written report is opened at once.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList files;

public slots:
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

class TestRoadProfilometer : public QObject
{
    Q_OBJECT

private slots:
    void recordsSavesListsAndReports();
};

void TestRoadProfilometer::recordsSavesListsAndReports()
{
    Road road(SimulatedInstrument::Profilometer);
    road.sim.setProfileTrace(sineScript(amplitudeSamples));
    Settings &settings = Settings::instance();
    settings.preferences.enabled_params_count = 2;
    settings.preferences.enabled_params = {{0, "Ra"}, {1, "Rz"}};
    settings.spinbox_filter_length_index = 3; // 0.25 mm: too short for this roughness
    settings.preferences.is_ask_before_change_filter = true;

    // Found and identified.
    QVERIFY(road.start(PROFILE));
    QCOMPARE(road.window->windowTitle(), QString("Профилометр модели 362"));
    QVERIFY(!road.window->findChild<QMenu *>(QStringLiteral("macroMenu"))->menuAction()->isVisible());
    QVERIFY(road.button("additionalTracePushButton")->isVisible());

    // Start on the panel; the question of the cut-off is answered "Да" with the mouse.
    QString question;
    ModalAnswer::onModal<QMessageBox>([&question](QMessageBox *box) {
        question = box->text();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    QVERIFY(road.record("startTraceButton"));
    QVERIFY2(question.contains("Сменить фильтр на 0.800 мм?"), qPrintable(question));
    QCOMPARE(road.profile()->traces().size(), 1);
    auto *trace = static_cast<ProfileTrace *>(road.profile()->traces().first());
    QCOMPARE(trace->type, int(PROFILE));
    QCOMPARE(trace->rawDataSnapshot()[0].size(), periods * perPeriod);
    QCOMPARE(trace->filter, 800.0);

    // Saved at once to the default folder, with the cut-off the question chose.
    const QFileInfo file(trace->filePath());
    QCOMPARE(file.absolutePath(), QFileInfo(Road::defaultFolder()).absoluteFilePath());
    QVERIFY2(file.exists(), qPrintable(trace->filePath()));
    const QByteArray saved = TestEnvironment::readFile(file.filePath());
    QVERIFY(saved.startsWith("trace_type:PROFILE"));
    QVERIFY(saved.contains("filter:800\n"));
    QVERIFY(saved.contains(QByteArray("point_count:") + QByteArray::number(periods * perPeriod)));

    // Listed with its parameters: Ra within 1 % of the simulated profile's.
    const double expectedRa = simulatedRa(sineSamples(periods, perPeriod, amplitudeSamples));
    QTRY_VERIFY_WITH_TIMEOUT(!road.listedValue("Ra").isEmpty(), 5000);
    const double ra = road.listedValue("Ra").toDouble();
    QVERIFY2(std::abs(ra - expectedRa) <= 0.01 * expectedRa,
             qPrintable(QString("Ra %1, expected %2").arg(ra).arg(expectedRa)));
    QVERIFY(!road.listedValue("Rz").isEmpty());

    // An additional trace of a 4 % larger sine: the list shows the spread of the two.
    road.sim.setProfileTrace(sineScript(amplitudeSamples * 1.04));
    QVERIFY(road.button("additionalTracePushButton")->isEnabled());
    QVERIFY(road.record("additionalTracePushButton"));
    QCOMPARE(trace->additionalTraces.size(), 1);
    QCOMPARE(trace->additionalTraces.first()->rawDataSnapshot()[0].size(), periods * perPeriod);
    // Clicked in the trace list, the main trace shows the mean and spread of the two.
    auto *list = road.profile()->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget"));
    QTreeWidgetItem *mainItem = list->topLevelItem(0);
    QVERIFY(mainItem && mainItem->childCount() == 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(mainItem).center());
    QTRY_VERIFY_WITH_TIMEOUT(road.listedValue("Ra").contains("±"), 5000);
    const QString spread = road.listedValue("Ra");
    const QString mean = spread.section(QStringLiteral("±"), 0, 0);
    QVERIFY2(std::abs(mean.toDouble() - ra * 1.02) <= 0.005 * ra, qPrintable(spread));
    // The main trace's file now holds both.
    QVERIFY(TestEnvironment::readFile(file.filePath()).contains("addittional_trace_count:1"));

    // Reports from the menu, each file named in its dialog and opened once written.
    OpenedUrls opened;
    struct Report
    {
        QString entry;
        QString path;
    };
    const QList<Report> reports{{"В формате .html", road.folder.filePath("report.html")},
                                {"В формате .pdf", road.folder.filePath("report.pdf")},
                                {"В формате .docx", road.folder.filePath("report.docx")}};
    for (const Report &report : reports) {
        FileDialogAnswers answers({report.path});
        QVERIFY(road.clickMenu({"Отчет", "Сохранить", report.entry}));
        QTRY_VERIFY_WITH_TIMEOUT(opened.files.contains(report.path), 10000);
        QCOMPARE(answers.answered, 1);
    }
    const QString html = QString::fromUtf8(TestEnvironment::readFile(reports[0].path));
    QVERIFY(html.contains("Ra"));
    QVERIFY2(html.contains(mean), qPrintable(spread));
    const QString pdf = pdfText(reports[1].path);
    QVERIFY2(pdf.contains("Ra") && pdf.contains(mean), qPrintable(pdf));
    QZipReader docx(reports[2].path);
    QVERIFY(docx.isReadable());
    const QString document = QString::fromUtf8(docx.fileData(QStringLiteral("word/document.xml")));
    QVERIFY(document.contains("Ra"));
    QVERIFY2(document.contains(mean), qPrintable(spread));
}

ARDENTIX_TEST_MAIN(TestRoadProfilometer)
#include "tst_road_profilometer.moc"
