/*
 * Grades a sensor against six roughness reference specimens. A trace's Ra arrives from the
 * parameter calculator as text and is parsed back into a number. That number goes into the first
 * row whose tolerance contains it; a value that no row accepts is written, marked out of
 * tolerance, into the row of the nearest reference. After each grading, the count of rows in
 * tolerance sets the category. Each row keeps its reference, its tolerance and its in-tolerance
 * flag as UserRole data in columns 0, 1 and 2, and every step reads them from there.
 */
#include "TestSensorWidget.h"

#include "ProfileTrace.h"
#include "Settings.h"
#include "ui_TestSensorWidget.h"

#include <QStyle>

#include <cmath>

namespace {

// Placeholder shown in the measured column until a row gets a value.
const QString noValue = QStringLiteral("—");

} // namespace

TestSensorWidget::TestSensorWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_TestSensorWidget)
{
    ui->setupUi(this);
    initTable();
    connect(ui->sensorNumberSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TestSensorWidget::onSensorNumberChanged);
    connect(ui->resetButton, &QPushButton::released, this, &TestSensorWidget::resetValues);
}

TestSensorWidget::~TestSensorWidget()
{
    delete ui;
}

void TestSensorWidget::initTable()
{
    QTreeWidget *table = ui->raStandardTreeWidget;
    table->setHeaderLabels({QStringLiteral("Эталон"), QStringLiteral("Измеренное значение"),
                            QStringLiteral("Вход в допуск")});
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->header()->setDefaultAlignment(Qt::AlignCenter);
    // This runs before the constructor connects valueChanged, so loading the stored number does
    // not save it again.
    ui->sensorNumberSpinBox->setValue(Settings::instance().sensor_number);

    // References in µm, largest first. The order decides ties in markNearestRow and the order of
    // the report lists.
    const double references[] = {4.19, 1.08, 0.297, 0.07, 0.016, 0};
    for (double reference : references) {
        auto *item = new QTreeWidgetItem(table);
        item->setText(0, QString::number(reference, 'g', 6));
        item->setData(0, Qt::UserRole, reference);
        item->setText(1, noValue);
        // The tolerance is 5 % of the reference plus 0.002 µm, so 4.19 gets 0.2115 and 0.016 gets
        // 0.0028. The zero reference gets a fixed 0.012.
        item->setData(1, Qt::UserRole, reference == 0 ? 0.012 : 0.05 * reference + 0.002);
        item->setIcon(2, style()->standardIcon(QStyle::SP_DialogCancelButton));
        item->setData(2, Qt::UserRole, false);
        for (int column = 0; column < 3; ++column)
            item->setTextAlignment(column, Qt::AlignCenter);
    }
}

bool TestSensorWidget::raFromText(const QString &text, double *ra)
{
    // Several traces give "mean±deviation(relative%)": the mean is graded.
    const QString number = text.section(QStringLiteral("±"), 0, 0).trimmed();
    bool ok = false;
    // The C locale reads a dot as the decimal point, whatever the system locale is.
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    *ra = value;
    return true;
}

void TestSensorWidget::checkTrace(ProfileTrace *trace)
{
    if (!trace)
        return;
    const QString text = m_calculator.calculateParam(trace, QStringLiteral("Ra"));
    double ra = 0;
    if (text == TraceParamsCalculator::tooShortText || !raFromText(text, &ra))
        return;
    checkRa(ra);
}

void TestSensorWidget::checkRa(double ra)
{
    QTreeWidget *table = ui->raStandardTreeWidget;
    bool placed = false;
    for (int row = 0; row < table->topLevelItemCount() && !placed; ++row) {
        const QTreeWidgetItem *item = table->topLevelItem(row);
        const double reference = item->data(0, Qt::UserRole).toDouble();
        const double tolerance = item->data(1, Qt::UserRole).toDouble();
        // The comparison is strict, so an Ra exactly at a tolerance edge is out. For example, 1.1
        // lies 0.02 from 1.08, inside its 0.056, and lands in that row.
        if (tolerance > std::abs(ra - reference)) {
            setMeasured(row, ra, true);
            placed = true;
        }
    }
    // An Ra outside every tolerance still overwrites the nearest row and clears its flag. For
    // example, 1.2 replaces whatever the 1.08 row held, even a result that was in tolerance.
    if (!placed)
        markNearestRow(ra);
    updateCategory();
}

void TestSensorWidget::markNearestRow(double ra)
{
    QTreeWidget *table = ui->raStandardTreeWidget;
    int best = -1;
    double bestDistance = 0;
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        const double distance = std::abs(ra - table->topLevelItem(row)->data(0, Qt::UserRole).toDouble());
        // On equal distances the later (smaller) reference takes it.
        if (best < 0 || distance <= bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    if (best >= 0)
        setMeasured(best, ra, false);
}

void TestSensorWidget::setMeasured(int row, double ra, bool inTolerance)
{
    QTreeWidgetItem *item = ui->raStandardTreeWidget->topLevelItem(row);
    item->setText(1, QString::number(ra, 'g', 6));
    item->setIcon(2, style()->standardIcon(inTolerance ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
    item->setData(2, Qt::UserRole, inTolerance);
}

void TestSensorWidget::updateCategory()
{
    int n = 0;
    QTreeWidget *table = ui->raStandardTreeWidget;
    for (int row = 0; row < table->topLevelItemCount(); ++row)
        n += table->topLevelItem(row)->data(2, Qt::UserRole).toBool() ? 1 : 0;
    // Five or six rows in tolerance give category 2, three or four give 3, and fewer give 4.
    m_category = n >= 5 ? 2 : (n < 3 ? 4 : 3);
    ui->categorLabel->setText(QStringLiteral("Разряд ") + QString::number(m_category));
}

// Clears the values and flags but leaves m_category and its label as they were; they change only
// at the next grading.
void TestSensorWidget::resetValues()
{
    QTreeWidget *table = ui->raStandardTreeWidget;
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = table->topLevelItem(row);
        item->setText(1, noValue);
        item->setIcon(2, style()->standardIcon(QStyle::SP_DialogCancelButton));
        item->setData(2, Qt::UserRole, false);
    }
}

int TestSensorWidget::sensorNumber() const
{
    return ui->sensorNumberSpinBox->value();
}

void TestSensorWidget::incrementSensorNumber()
{
    ui->sensorNumberSpinBox->setValue(ui->sensorNumberSpinBox->value() + 1);
}

void TestSensorWidget::onSensorNumberChanged(int value)
{
    // Every change is saved at once, including the one made by incrementSensorNumber.
    Settings::instance().sensor_number = value;
    Settings::instance().save();
}

// Each list ends with a comma, so the six references give "4.19,1.08,0.297,0.07,0.016,0,".
QMap<QString, QString> TestSensorWidget::reportData() const
{
    QString references;
    QString measured;
    QString inTolerance;
    const QTreeWidget *table = ui->raStandardTreeWidget;
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = table->topLevelItem(row);
        references += item->text(0) + QLatin1Char(',');
        measured += item->text(1) + QLatin1Char(',');
        inTolerance += (item->data(2, Qt::UserRole).toBool() ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(',');
    }
    // execution_grade is the combo box index plus one, so the first entry reports 1.
    return {
        {QStringLiteral("reference_values"), references},
        {QStringLiteral("measured_values"), measured},
        {QStringLiteral("in_tolerance"), inTolerance},
        {QStringLiteral("sensor_number"), QString::number(Settings::instance().sensor_number)},
        {QStringLiteral("execution_grade"), QString::number(ui->executionsComboBox->currentIndex() + 1)},
        {QStringLiteral("category"), QString::number(m_category)},
    };
}
